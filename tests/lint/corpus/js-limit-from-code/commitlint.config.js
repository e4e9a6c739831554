const limit = Math.max(72, 80);
module.exports = {
  extends: ['@commitlint/config-conventional'],
  rules: {
    'header-max-length': [2, 'always', limit],
    'body-max-line-length': [2, 'always', 200],
  },
};

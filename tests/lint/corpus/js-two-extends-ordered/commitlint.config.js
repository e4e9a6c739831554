module.exports = {
  extends: ['@commitlint/config-angular', '@commitlint/config-conventional'],
  rules: { 'scope-case': [0] },
};

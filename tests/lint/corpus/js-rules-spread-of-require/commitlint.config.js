module.exports = {
  extends: ['@commitlint/config-conventional'],
  rules: {
    ...require('./rules.json'),
    'subject-empty': [2, 'never'],
  },
};

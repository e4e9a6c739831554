// Conventional commits, with our own types.
module.exports = {
  extends: ['@commitlint/config-conventional'],
  rules: {
    /* the team's types */
    'type-enum': [
      2,
      'always',
      ['feat', 'fix', 'docs', 'style', 'refactor', 'perf', 'test', 'build', 'ci', 'chore', 'revert', 'release'],
    ],
    'header-max-length': [2, 'always', 72], // GitHub's width
    'subject-case': [2, 'never', ['start-case', 'pascal-case', 'upper-case']],
  },
};

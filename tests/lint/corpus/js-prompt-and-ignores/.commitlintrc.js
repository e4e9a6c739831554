module.exports = {
  extends: ['@commitlint/config-conventional'],
  ignores: [(commit) => commit.startsWith('WIP')],
  defaultIgnores: true,
  rules: { 'header-max-length': [2, 'always', 80] },
  prompt: {
    settings: { enableMultipleScopes: true, scopeEnumSeparator: ',' },
    messages: { skip: ':skip', max: 'upper %d chars' },
  },
};

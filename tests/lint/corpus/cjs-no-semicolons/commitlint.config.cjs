const types = ['feat', 'fix', 'chore', 'docs']
module.exports = {
  extends: ['@commitlint/config-conventional'],
  rules: {
    'type-enum': [2, 'always', types],
    'scope-enum': [2, 'always', ['core', 'cli', 'deps']]
  }
}

const base = ['feat', 'fix', 'docs'];
const shared = { 'header-max-length': [2, 'always', 64] };
module.exports = {
  extends: ['@commitlint/config-conventional'],
  rules: { ...shared, 'type-enum': [2, 'always', [...base, 'wip']] },
};

const config = { extends: ['@commitlint/config-conventional'], rules: {} };
config.rules['header-max-length'] = [2, 'always', 72];
module.exports = config;

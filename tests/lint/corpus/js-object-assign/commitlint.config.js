const base = require('@commitlint/config-conventional');
module.exports = Object.assign({}, base.default, {
  rules: { 'header-max-length': [2, 'always', 72] },
});

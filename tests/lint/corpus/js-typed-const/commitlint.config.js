/** @type {import('@commitlint/types').UserConfig} */
const Configuration = {
  extends: ['@commitlint/config-conventional'],
  rules: {
    'body-leading-blank': [2, 'always'],
    'footer-leading-blank': [2, 'always'],
  },
  helpUrl: 'https://example.org/commits',
};

module.exports = Configuration;

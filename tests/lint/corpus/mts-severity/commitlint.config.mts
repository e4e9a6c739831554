import { RuleConfigSeverity, type UserConfig } from '@commitlint/types';

const config: UserConfig = {
  extends: ['@commitlint/config-conventional'],
  rules: {
    'footer-max-line-length': [RuleConfigSeverity.Warning, 'always', 150],
  },
};

export default config;

import type { UserConfig } from '@commitlint/types';
import { RuleConfigSeverity } from '@commitlint/types';

const Configuration: UserConfig = {
  extends: ['@commitlint/config-conventional'],
  rules: {
    'type-enum': [RuleConfigSeverity.Error, 'always', ['feat', 'fix', 'chore', 'docs', 'test']],
    'header-max-length': [RuleConfigSeverity.Warning, 'always', 72],
  },
};

export default Configuration;

import { RuleConfigSeverity } from "@commitlint/types";

export default {
  extends: ["@commitlint/config-conventional"],
  rules: {
    "scope-case": [RuleConfigSeverity.Error, "always", "lower-case"],
    "body-max-line-length": [RuleConfigSeverity.Disabled, "always"],
  },
};

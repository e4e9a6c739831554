#include "commit/advice.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

LintRule Rule(RuleLevel level, bool always, std::vector<std::string> words = {}) {
  LintRule rule;
  rule.Level = level;
  rule.Always = always;
  rule.Words = std::move(words);
  return rule;
}

LintRule Limit(RuleLevel level, long long number) {
  LintRule rule;
  rule.Level = level;
  rule.Number = number;
  return rule;
}

TEST(InCase, DecidesAsTheLintersCaseCheck) {
  struct Case {
    const char* text;
    const char* target;
    std::optional<bool> in;
  };
  const Case kCases[] = {
      {"add feature", "lower-case", true},
      {"Add feature", "lower-case", false},
      {"Add feature", "lowercase", false},
      {"ADD FEATURE", "upper-case", true},
      {"ADD feature", "uppercase", false},
      {"Add feature", "sentence-case", true},
      {"Add Feature", "sentence-case", true},  // only the first letter counts
      {"add feature", "sentence-case", false},
      {"Add Feature", "start-case", true},
      {"Add feature", "start-case", false},
      {"URL Parser", "start-case", true},  // the rest of a word is left as it is
      {"AddFeature", "pascal-case", true},
      {"XMLHttpRequest", "pascal-case", false},  // words XML, Http, Request: XmlHttpRequest
      {"addFeature", "camel-case", true},
      {"add feature", "camel-case", false},
      {"a1b", "camel-case", false},  // digits are words of their own: a1B
      {"add-feature", "kebab-case", true},
      {"addFeature", "kebab-case", false},
      {"v2", "kebab-case", false},  // v-2
      {"add_feature", "snake-case", true},
      {"add-feature", "snake-case", false},
      // Latin letters with marks are made plain before the words are joined.
      {"café", "kebab-case", false},
      {"café", "lower-case", true},
      {"Éclair Tart", "start-case", false},
      {"Über", "sentence-case", true},
      {"über", "sentence-case", false},
      // Case beyond ASCII, and JavaScript's ß to SS.
      {"Привет", "lower-case", false},
      {"Привет", "sentence-case", true},
      {"ß", "upper-case", false},
      {"ß", "lower-case", true},
      // Text without case is in every case.
      {"修复解析", "upper-case", true},
      {"修复解析", "lower-case", true},
      // Quoted parts are left out; nothing left, or a digit first, passes.
      {"fix `Eslint` config", "lower-case", true},
      {"fix \"Eslint\" config", "lower-case", true},
      {"`Eslint`", "upper-case", true},
      {"1st Thing", "lower-case", true},
      {"  Add  ", "sentence-case", true},
      {"add", "title-case", std::nullopt},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(InCase(c.text, c.target), c.in) << c.text << " " << c.target;
  }
}

TEST(LengthLimit, FollowsTheConfiguredLimitsAndNoneWhenOff) {
  EXPECT_EQ(LengthLimit(nullptr, Field::kScope), 100U);
  EXPECT_EQ(LengthLimit(nullptr, Field::kBody), 100U);
  EXPECT_EQ(LengthLimit(nullptr, Field::kCloses), 100U);

  Conventions conventions;
  conventions.Rules["header-max-length"] = Limit(RuleLevel::kError, 72);
  conventions.Rules["body-max-line-length"] = Limit(RuleLevel::kOff, 100);
  conventions.Rules["footer-max-line-length"] = Limit(RuleLevel::kWarning, 80);
  EXPECT_EQ(LengthLimit(&conventions, Field::kScope), 72U);
  EXPECT_EQ(LengthLimit(&conventions, Field::kSubject), 72U);
  EXPECT_EQ(LengthLimit(&conventions, Field::kBody), std::nullopt);
  EXPECT_EQ(LengthLimit(&conventions, Field::kBreakingChange), 80U);
  EXPECT_EQ(LengthLimit(&conventions, Field::kCloses), 80U);

  // Absent: the linter checks nothing, unless a file was left unread.
  conventions.Rules.erase("footer-max-line-length");
  EXPECT_EQ(LengthLimit(&conventions, Field::kCloses), std::nullopt);
  conventions.Unread.push_back("commitlint.config.js");
  EXPECT_EQ(LengthLimit(&conventions, Field::kCloses), 100U);
}

AnswerTexts Given(const char* type, const char* scope) {
  AnswerTexts given;
  given[Field::kType] = type;
  if (scope != nullptr) {
    given[Field::kScope] = scope;
  }
  return given;
}

TEST(AdviceNotes, NotesWhatEachRuleObjectsToAtItsLevel) {
  const std::vector<std::string> kConventionalCase = {"sentence-case", "start-case", "pascal-case",
                                                      "upper-case"};
  struct Case {
    const char* rule;
    LintRule value;
    Field field;
    const char* answer;
    const char* note;  // nullptr: none
  };
  const Case kCases[] = {
      {"type-enum", Rule(RuleLevel::kError, true, {"feat", "fix"}), Field::kType, "feat", nullptr},
      {"type-enum", Rule(RuleLevel::kError, true, {"feat", "fix"}), Field::kType, "chore",
       "错误: 本仓库的提交规则只接受类型 feat, fix (type-enum)"},
      {"type-enum", Rule(RuleLevel::kWarning, true, {"feat", "fix"}), Field::kType, "chore",
       "警告: 本仓库的提交规则只接受类型 feat, fix (type-enum)"},
      {"type-enum", Rule(RuleLevel::kError, false, {"chore"}), Field::kType, "chore",
       "错误: 本仓库的提交规则不接受类型 chore (type-enum)"},
      {"type-enum", Rule(RuleLevel::kError, false, {"chore"}), Field::kType, "fix", nullptr},
      {"type-enum", Rule(RuleLevel::kOff, true, {"feat"}), Field::kType, "chore", nullptr},

      {"scope-enum", Rule(RuleLevel::kError, true, {"api", "web"}), Field::kScope, "api", nullptr},
      {"scope-enum", Rule(RuleLevel::kError, true, {"api", "web"}), Field::kScope, "api,web",
       nullptr},
      {"scope-enum", Rule(RuleLevel::kError, true, {"api", "web"}), Field::kScope, "api, web",
       nullptr},
      {"scope-enum", Rule(RuleLevel::kError, true, {"api", "web"}), Field::kScope, "web/api",
       nullptr},
      {"scope-enum", Rule(RuleLevel::kError, true, {"api", "web"}), Field::kScope, "cli",
       "错误: 范围应为 api, web 之一 (scope-enum)"},
      {"scope-enum", Rule(RuleLevel::kWarning, true, {"api", "web"}), Field::kScope, "api,cli",
       "警告: 范围应为 api, web 之一 (scope-enum)"},
      // A listed scope that holds a delimiter is one scope.
      {"scope-enum", Rule(RuleLevel::kError, true, {"a/b"}), Field::kScope, "a/b", nullptr},
      {"scope-enum", Rule(RuleLevel::kError, false, {"api"}), Field::kScope, "api",
       "错误: 范围不应为 api 之一 (scope-enum)"},
      {"scope-enum", Rule(RuleLevel::kError, false, {"api"}), Field::kScope, "web,api",
       "错误: 范围不应为 api 之一 (scope-enum)"},
      {"scope-enum", Rule(RuleLevel::kError, false, {"api"}), Field::kScope, "web", nullptr},

      {"scope-case", Rule(RuleLevel::kError, true, {"lower-case"}), Field::kScope, "api", nullptr},
      {"scope-case", Rule(RuleLevel::kError, true, {"lower-case"}), Field::kScope, "API",
       "错误: 范围应为 lower-case (scope-case)"},
      {"scope-case", Rule(RuleLevel::kError, true, {"lower-case"}), Field::kScope, "api/Web",
       "错误: 范围应为 lower-case (scope-case)"},
      {"scope-case", Rule(RuleLevel::kError, true, {"kebab-case"}), Field::kScope, "my-pkg,web",
       nullptr},
      {"scope-case", Rule(RuleLevel::kWarning, true, {"kebab-case"}), Field::kScope, "myPkg",
       "警告: 范围应为 kebab-case (scope-case)"},
      {"scope-case", Rule(RuleLevel::kError, true, {"camel-case", "kebab-case"}), Field::kScope,
       "myPkg", nullptr},
      {"scope-case", Rule(RuleLevel::kError, false, {"upper-case"}), Field::kScope, "API",
       "错误: 范围不应为 upper-case (scope-case)"},

      {"subject-case", Rule(RuleLevel::kError, false, kConventionalCase), Field::kSubject,
       "add the parser", nullptr},
      {"subject-case", Rule(RuleLevel::kError, false, kConventionalCase), Field::kSubject,
       "Add the parser",
       "错误: 描述不应为 sentence-case, start-case, pascal-case, upper-case (subject-case)"},
      {"subject-case", Rule(RuleLevel::kError, false, kConventionalCase), Field::kSubject, "ADD",
       "错误: 描述不应为 sentence-case, start-case, pascal-case, upper-case (subject-case)"},
      // Only a subject that starts with an ASCII letter is checked.
      {"subject-case", Rule(RuleLevel::kError, false, kConventionalCase), Field::kSubject, "Éclair",
       nullptr},
      {"subject-case", Rule(RuleLevel::kError, false, kConventionalCase), Field::kSubject,
       "修复 Parser", nullptr},
      {"subject-case", Rule(RuleLevel::kWarning, true, {"lower-case"}), Field::kSubject,
       "add Parser", "警告: 描述应为 lower-case (subject-case)"},

      {"subject-full-stop", Rule(RuleLevel::kError, false, {"."}), Field::kSubject, "add parser",
       nullptr},
      {"subject-full-stop", Rule(RuleLevel::kError, false, {"."}), Field::kSubject, "add parser.",
       "错误: 描述不应以 \".\" 结尾 (subject-full-stop)"},
      {"subject-full-stop", Rule(RuleLevel::kError, false, {"."}), Field::kSubject, "add parser...",
       nullptr},
      {"subject-full-stop", Rule(RuleLevel::kError, false, {}), Field::kSubject, "add parser.",
       "错误: 描述不应以 \".\" 结尾 (subject-full-stop)"},
      {"subject-full-stop", Rule(RuleLevel::kWarning, false, {"。"}), Field::kSubject, "修复解析。",
       "警告: 描述不应以 \"。\" 结尾 (subject-full-stop)"},
      {"subject-full-stop", Rule(RuleLevel::kError, true, {"."}), Field::kSubject, "add parser",
       "错误: 描述应以 \".\" 结尾 (subject-full-stop)"},

      {"header-full-stop", Rule(RuleLevel::kError, false, {"."}), Field::kSubject, "add parser.",
       "错误: 标题不应以 \".\" 结尾 (header-full-stop)"},
      {"header-full-stop", Rule(RuleLevel::kError, false, {"."}), Field::kSubject, "add parser...",
       "错误: 标题不应以 \".\" 结尾 (header-full-stop)"},
      {"header-full-stop", Rule(RuleLevel::kError, false, {"."}), Field::kSubject, "add parser",
       nullptr},

      {"subject-empty", Rule(RuleLevel::kError, true), Field::kSubject, "add",
       "错误: 描述应为空 (subject-empty)"},
      {"subject-empty", Rule(RuleLevel::kError, false), Field::kSubject, "add", nullptr},
      {"subject-empty", Rule(RuleLevel::kError, false), Field::kSubject, "", nullptr},

      // A rule of another question says nothing here.
      {"scope-case", Rule(RuleLevel::kError, true, {"lower-case"}), Field::kSubject, "ADD",
       nullptr},
      {"subject-case", Rule(RuleLevel::kError, true, {"lower-case"}), Field::kBody, "ADD", nullptr},
  };
  for (const Case& c : kCases) {
    Conventions conventions;
    conventions.Rules[c.rule] = c.value;
    std::vector<std::string> notes =
        AdviceNotes(conventions, c.field, Given("feat", "api"), c.answer);
    std::vector<std::string> expected;
    if (c.note != nullptr) {
      expected.push_back(c.note);
    }
    EXPECT_EQ(notes, expected) << c.rule << " " << c.answer;
  }
}

TEST(AdviceNotes, GivesEveryRuleThatObjectsInOrder) {
  Conventions conventions;
  conventions.Rules["subject-case"] = Rule(RuleLevel::kWarning, false, {"sentence-case"});
  conventions.Rules["subject-full-stop"] = Rule(RuleLevel::kError, false, {"."});
  conventions.Rules["header-full-stop"] = Rule(RuleLevel::kWarning, false, {"."});
  std::vector<std::string> notes =
      AdviceNotes(conventions, Field::kSubject, Given("fix", nullptr), "Add parser.");
  ASSERT_EQ(notes.size(), 3U);
  EXPECT_EQ(notes[0], "警告: 描述不应为 sentence-case (subject-case)");
  EXPECT_EQ(notes[1], "错误: 描述不应以 \".\" 结尾 (subject-full-stop)");
  EXPECT_EQ(notes[2], "警告: 标题不应以 \".\" 结尾 (header-full-stop)");
  EXPECT_TRUE(
      AdviceNotes(conventions, Field::kSubject, Given("fix", nullptr), "add parser").empty());
}

}  // namespace

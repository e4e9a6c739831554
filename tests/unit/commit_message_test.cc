#include "commit/commit.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "dialogue/choice.h"

using namespace std::string_literals;

namespace {

struct Case {
  const char* type;
  std::string scope, subject;
  std::optional<std::string> body, breakingChange, closes;
  std::string want;
};

TEST(GenerateCommit, Layout) {
  const std::nullopt_t kNone = std::nullopt;
  const Case kCases[] = {
      {"feat", "ui", "add dark mode", kNone, kNone, kNone, "feat(ui): add dark mode\n\n"},
      {"feat", "ui", "add dark mode", "themes follow the system", kNone, kNone,
       "feat(ui): add dark mode\n\nthemes follow the system\n\n"},
      {"perf", "io", "batch writes", kNone, "flush is gone", kNone,
       "perf(io): batch writes\n\nBREAKING CHANGE: flush is gone\n\n"},
      {"fix", "parser", "reject empty input", kNone, kNone, "#7",
       "fix(parser): reject empty input\n\nCloses fix #7"},
      {"refactor", "core", "split the reader", "buffering moves out", "Reader is gone", "#1, #2",
       "refactor(core): split the reader\n\nbuffering moves out\n\n"
       "BREAKING CHANGE: Reader is gone\n\nCloses fix #1, #2"},
      {"docs", "readme", "fix typos", "two of them", kNone, "#3",
       "docs(readme): fix typos\n\ntwo of them\n\nCloses fix #3"},
      {"chore", "构建", "升级编译器", "改用 C++20", kNone, kNone,
       "chore(构建): 升级编译器\n\n改用 C++20\n\n"},
      // Answers are never a format.
      {"test", "%s", "100% %n done", "%d%%", "%x", "%s%s",
       "test(%s): 100% %n done\n\n%d%%\n\nBREAKING CHANGE: %x\n\nCloses fix %s%s"},
      // Nor C strings.
      {"style", "a\0b"s, "c\0"s, "\0"s, kNone, "d\0e"s,
       "style(a\0b): c\0\n\n\0\n\nCloses fix d\0e"s},
  };
  for (const Case& c : kCases) {
    CommitDetails details;
    details.Type = ChooseType(c.type);
    ASSERT_NE(details.Type, nullptr) << c.type;
    details.Scope = c.scope;
    details.Subject = c.subject;
    details.Body = c.body;
    details.BreakingChange = c.breakingChange;
    details.Closes = c.closes;
    EXPECT_EQ(GenerateCommit(details), c.want);
  }
}

}  // namespace

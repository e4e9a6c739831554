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

// The details a parsed message gives back; nothing when a required field is
// missing or the type is not in the catalogue.
std::optional<CommitDetails> ToDetails(const ParsedMessage& parsed) {
  if (!parsed.Answers[Field::kType] || !parsed.Answers[Field::kScope] ||
      !parsed.Answers[Field::kSubject]) {
    return std::nullopt;
  }
  CommitDetails details;
  details.Type = ChooseType(*parsed.Answers[Field::kType]);
  if (details.Type == nullptr || details.Type->Name != *parsed.Answers[Field::kType]) {
    return std::nullopt;
  }
  details.Scope = *parsed.Answers[Field::kScope];
  details.Subject = *parsed.Answers[Field::kSubject];
  details.Body = parsed.Answers[Field::kBody];
  details.BreakingChange = parsed.Answers[Field::kBreakingChange];
  details.Closes = parsed.Answers[Field::kCloses];
  return details;
}

bool operator==(const CommitDetails& a, const CommitDetails& b) {
  return a.Type == b.Type && a.Scope == b.Scope && a.Subject == b.Subject && a.Body == b.Body &&
         a.BreakingChange == b.BreakingChange && a.Closes == b.Closes;
}

TEST(ParseMessage, ReadsBackWhatGenerateCommitWrites) {
  const std::nullopt_t kNone = std::nullopt;
  struct Details {
    const char* type;
    std::string scope, subject;
    std::optional<std::string> body, breakingChange, closes;
  };
  const Details kCases[] = {
      {"feat", "ui", "add dark mode", kNone, kNone, kNone},
      {"fix", "parser", "reject empty input", "an empty line was taken", kNone, kNone},
      {"perf", "io", "batch writes", kNone, "flush is gone", kNone},
      {"fix", "parser", "reject empty input", kNone, kNone, "#7"},
      {"refactor", "core", "split the reader", "buffering moves out", "Reader is gone", "#1, #2"},
      {"docs", "readme", "fix typos", "two of them", kNone, "#3"},
      {"chore", "ci", "pin the compiler", kNone, "needs g++ 12", "#4"},
      {"chore", "构建", "升级编译器", "改用 C++20", "旧的不再支持", "#5"},
      // Text that looks like part of the layout, inside a field.
      {"style", "a(b)", "c): d", "e): f", kNone, kNone},
      {"test", "x", "Closes fix #1", "BREAKING CHANGE:", "Closes fix #2", "BREAKING CHANGE: #3"},
      {"perf", "x", "y", "Closes fix", kNone, kNone},
      {"fix", "x", "y", kNone, "Closes fix #1", kNone},
      {"docs", "%s", "100% %n", "\0"s, kNone, "a\0b"s},
  };
  for (const Details& c : kCases) {
    CommitDetails details;
    details.Type = ChooseType(c.type);
    ASSERT_NE(details.Type, nullptr) << c.type;
    details.Scope = c.scope;
    details.Subject = c.subject;
    details.Body = c.body;
    details.BreakingChange = c.breakingChange;
    details.Closes = c.closes;
    std::string message = GenerateCommit(details);
    // As generated, and as git stores it: with a single final line feed.
    std::string stored = message;
    while (!stored.empty() && stored.back() == '\n') {
      stored.pop_back();
    }
    for (const std::string& text : {message, stored + "\n"}) {
      ParsedMessage parsed = ParseMessage(text);
      EXPECT_TRUE(parsed.Whole) << text;
      std::optional<CommitDetails> back = ToDetails(parsed);
      ASSERT_TRUE(back.has_value()) << text;
      EXPECT_TRUE(*back == details) << text;
    }
  }
}

TEST(ParseMessage, TakesWhatParsesOfOtherMessages) {
  const std::nullopt_t kNone = std::nullopt;
  using Text = std::optional<std::string>;
  struct Foreign {
    std::string message;
    Text type, scope, subject, body, breakingChange, closes;
  };
  const Foreign kCases[] = {
      // A body of several paragraphs: not the body of the layout.
      {"feat(ui): dark mode\n\nfirst part\n\nsecond part\n", "feat", "ui", "dark mode", kNone,
       kNone, kNone},
      {"feat(ui): dark mode\n\nfirst part\n\nsecond part\n\nBREAKING CHANGE: x\n\nCloses fix #1\n",
       "feat", "ui", "dark mode", kNone, "x", "#1"},
      // A body of several lines.
      {"fix(io): a\n\nline one\nline two\n", "fix", "io", "a", kNone, kNone, kNone},
      // Trailers added after the layout: the rest still reads.
      {"fix(io): a\n\nthe body\n\nCloses fix #2\n\nSigned-off-by: A <a@b.c>\n"
       "Change-Id: I12\n",
       "fix", "io", "a", "the body", kNone, "#2"},
      // No header of the form: no type, scope or subject.
      {"Merge branch 'topic'\n", kNone, kNone, kNone, kNone, kNone, kNone},
      {"feat: no scope\n\nbody\n", kNone, kNone, kNone, "body", kNone, kNone},
      {"feat(): empty scope\n", kNone, kNone, kNone, kNone, kNone, kNone},
      {"feat(ui):\n", kNone, kNone, kNone, kNone, kNone, kNone},
      {"feat(ui) : spaced\n", kNone, kNone, kNone, kNone, kNone, kNone},
      {"fe-at(ui): dash\n", kNone, kNone, kNone, kNone, kNone, kNone},
      {"(ui): no type\n", kNone, kNone, kNone, kNone, kNone, kNone},
      // A header that runs on to a second line.
      {"feat(ui): dark\nmode\n", "feat", "ui", "dark", kNone, kNone, kNone},
      // Footers out of order, or twice.
      {"feat(ui): a\n\nCloses fix #1\n\nBREAKING CHANGE: x\n\nthe body\n", "feat", "ui", "a", kNone,
       "x", "#1"},
      {"feat(ui): a\n\nBREAKING CHANGE: x\n\nBREAKING CHANGE: y\n\nCloses fix #1\n\nCloses fix "
       "#2\n",
       "feat", "ui", "a", kNone, kNone, kNone},
      // The body after a footer.
      {"feat(ui): a\n\nBREAKING CHANGE: x\n\nthe body\n", "feat", "ui", "a", kNone, "x", kNone},
      // More than one empty line between paragraphs.
      {"feat(ui): a\n\n\nthe body\n", "feat", "ui", "a", kNone, kNone, kNone},
      {"", kNone, kNone, kNone, kNone, kNone, kNone},
      {"\n\n", kNone, kNone, kNone, kNone, kNone, kNone},
  };
  for (const Foreign& c : kCases) {
    ParsedMessage parsed = ParseMessage(c.message);
    EXPECT_FALSE(parsed.Whole) << c.message;
    EXPECT_EQ(parsed.Answers[Field::kType], c.type) << c.message;
    EXPECT_EQ(parsed.Answers[Field::kScope], c.scope) << c.message;
    EXPECT_EQ(parsed.Answers[Field::kSubject], c.subject) << c.message;
    EXPECT_EQ(parsed.Answers[Field::kBody], c.body) << c.message;
    EXPECT_EQ(parsed.Answers[Field::kBreakingChange], c.breakingChange) << c.message;
    EXPECT_EQ(parsed.Answers[Field::kCloses], c.closes) << c.message;
  }
}

TEST(ParseMessage, WholeReadings) {
  // Any word of letters is a type here; the catalogue is the caller's.
  ParsedMessage parsed = ParseMessage("wip(ui): later\n");
  EXPECT_TRUE(parsed.Whole);
  EXPECT_EQ(parsed.Answers[Field::kType], "wip");
  EXPECT_EQ(parsed.Answers[Field::kScope], "ui");
  EXPECT_EQ(parsed.Answers[Field::kSubject], "later");

  // Text that could be a body or a footer is read as the footer.
  parsed = ParseMessage("fix(io): a\n\nBREAKING CHANGE: x\n\nCloses fix #1\n");
  EXPECT_TRUE(parsed.Whole);
  EXPECT_EQ(parsed.Answers[Field::kBody], std::nullopt);
  EXPECT_EQ(parsed.Answers[Field::kBreakingChange], "x");
  EXPECT_EQ(parsed.Answers[Field::kCloses], "#1");
  // Where the order allows only a body, it is the body.
  parsed = ParseMessage("fix(io): a\n\nCloses fix #1\n\nBREAKING CHANGE: x\n");
  EXPECT_TRUE(parsed.Whole);
  EXPECT_EQ(parsed.Answers[Field::kBody], "Closes fix #1");
  EXPECT_EQ(parsed.Answers[Field::kBreakingChange], "x");
  EXPECT_EQ(parsed.Answers[Field::kCloses], std::nullopt);
}

}  // namespace

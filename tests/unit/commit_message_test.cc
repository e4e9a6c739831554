/*
 * Checks the two directions between commit answers and commit text: GenerateCommit writes a
 * CommitDetails as a message, and ParseMessage splits a message into optional answers, kept
 * trailers and a Whole flag. The first two tests compare the written text with literals. The
 * parsing tests then go round: a message is parsed, ToDetails turns the answers back into a
 * CommitDetails, and writing and parsing again must change nothing. Each test walks a table of its
 * own and builds fresh details for each row, so rows and tests do not depend on each other's
 * order.
 */
#include "commit/commit.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "dialogue/choice.h"

using namespace std::string_literals;

namespace {

// Rows fill the members by position, so a member added or moved here shifts the columns of the
// table below. The texts are std::string because one row holds NUL bytes, which a plain character
// pointer would cut short.
struct Case {
  const char* type;
  std::string scope, subject;
  // An absent value leaves out its whole paragraph, label and following empty line included.
  std::optional<std::string> body, breakingChange, closes;
  // The exact text, ending included: two line feeds when the message stops after the subject, body
  // or breaking change, none when it stops after the closed issues.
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
    // The type is a pointer into what ChooseType knows. A null one ends the test here, before
    // GenerateCommit is given it.
    ASSERT_NE(details.Type, nullptr) << c.type;
    details.Scope = c.scope;
    details.Subject = c.subject;
    details.Body = c.body;
    details.BreakingChange = c.breakingChange;
    details.Closes = c.closes;
    // Both sides are std::string, so the lengths count too: a NUL dropped from the scope "a\0b",
    // or text cut at it, fails the comparison.
    EXPECT_EQ(GenerateCommit(details), c.want);
  }
}

// Answers of several lines (the line editor's) and the trailers an amend
// keeps.
TEST(GenerateCommit, LinesAndKeptTrailers) {
  const std::nullopt_t kNone = std::nullopt;
  // Type, scope and subject are the same for all rows, so each expected text starts with "fix(io):
  // keep" and an empty line; only what follows varies.
  struct Lines {
    std::optional<std::string> body, breakingChange, closes;
    std::string kept, want;
  };
  // In the first row the escaped bytes are UTF-8 for U+3000 and U+00A0, so trimming has to know
  // white space beyond ASCII. The body loses its first two lines and its last two, "first  "
  // becomes "first", and "  second" keeps its two leading spaces but not its tab.
  const Lines kCases[] = {
      // Each line's trailing white space and the blank lines at either end
      // go; a line's indentation and the empty lines inside stay.
      {"\n \t\nfirst  \n\n  second\t\n\xe3\x80\x80\n\n", "one\xc2\xa0\ntwo", kNone, "",
       "fix(io): keep\n\nfirst\n\n  second\n\nBREAKING CHANGE: one\ntwo\n\n"},
      {"line", kNone, kNone, "", "fix(io): keep\n\nline\n\n"},
      // Kept trailers after the footers, an empty line apart.
      {kNone, kNone, "#5", "Signed-off-by: A <a@b.c>",
       "fix(io): keep\n\nCloses fix #5\n\nSigned-off-by: A <a@b.c>"},
      {"body", "x", kNone, "Change-Id: I1\nSigned-off-by: A <a@b.c>",
       "fix(io): keep\n\nbody\n\nBREAKING CHANGE: x\n\nChange-Id: I1\nSigned-off-by: A <a@b.c>"},
      {kNone, kNone, kNone, "Signed-off-by: A <a@b.c>",
       "fix(io): keep\n\nSigned-off-by: A <a@b.c>"},
  };
  for (const Lines& c : kCases) {
    CommitDetails details;
    details.Type = ChooseType("fix");
    details.Scope = "io";
    details.Subject = "keep";
    details.Body = c.body;
    details.BreakingChange = c.breakingChange;
    details.Closes = c.closes;
    // An empty string means no trailers and adds nothing, as the row with the body "line" shows.
    // Otherwise the text is put last, with no line feed after it. Exactly one empty line goes
    // before it, whether the part above ends with its own line feeds (a breaking change) or
    // without (closed issues).
    details.Kept = c.kept;
    EXPECT_EQ(GenerateCommit(details), c.want);
  }
}

// The details a parsed message gives back; nothing when a required field is
// missing or the type is not in the catalogue.
std::optional<CommitDetails> ToDetails(const ParsedMessage& parsed) {
  // These three are plain values in CommitDetails, so an absent answer has no form there and must
  // not be dereferenced below. "feat!: drop v1" has no scope, for example, and yields nothing.
  if (!parsed.Answers[Field::kType] || !parsed.Answers[Field::kScope] ||
      !parsed.Answers[Field::kSubject]) {
    return std::nullopt;
  }
  CommitDetails details;
  details.Type = ChooseType(*parsed.Answers[Field::kType]);
  // The null test has to come first, as the second one reads through the pointer. Comparing the
  // names accepts a choice only when it is spelled exactly as in the message.
  if (details.Type == nullptr || details.Type->Name != *parsed.Answers[Field::kType]) {
    return std::nullopt;
  }
  details.Scope = *parsed.Answers[Field::kScope];
  details.Subject = *parsed.Answers[Field::kSubject];
  // The last three stay optional, so an absent answer remains different from an empty one.
  details.Body = parsed.Answers[Field::kBody];
  details.BreakingChange = parsed.Answers[Field::kBreakingChange];
  details.Closes = parsed.Answers[Field::kCloses];
  // The trailers in parsed.Kept are not carried over; a caller that writes the message again must
  // set Kept itself.
  return details;
}

// Type is compared by address, which relies on ChooseType giving the same pointer for the same
// name. Kept is left out of the comparison, so a difference in trailers has to be checked
// separately.
bool operator==(const CommitDetails& a, const CommitDetails& b) {
  return a.Type == b.Type && a.Scope == b.Scope && a.Subject == b.Subject && a.Body == b.Body &&
         a.BreakingChange == b.BreakingChange && a.Closes == b.Closes;
}

TEST(ParseMessage, ReadsBackWhatGenerateCommitWrites) {
  const std::nullopt_t kNone = std::nullopt;
  // There is no column for the expected result: the details that go in are what must come back.
  struct Details {
    const char* type;
    std::string scope, subject;
    std::optional<std::string> body, breakingChange, closes;
  };
  // The row with scope "a(b)" and subject "c): d" is written as "style(a(b)): c): d". The first
  // "): " ends the scope, and the later one belongs to the subject.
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
    // Generated text ends with two line feeds or with none, depending on its last part. Dropping
    // them all and adding one below gives the same ending in both cases. The emptiness test keeps
    // back() from being called on an empty string.
    while (!stored.empty() && stored.back() == '\n') {
      stored.pop_back();
    }
    for (const std::string& text : {message, stored + "\n"}) {
      ParsedMessage parsed = ParseMessage(text);
      EXPECT_TRUE(parsed.Whole) << text;
      std::optional<CommitDetails> back = ToDetails(parsed);
      // Stops before the dereference below when a required answer was lost.
      ASSERT_TRUE(back.has_value()) << text;
      // EXPECT_EQ would not find the operator== above: it looks in the namespace of CommitDetails,
      // not in the unnamed one. Calling it here, inside that namespace, does.
      EXPECT_TRUE(*back == details) << text;
    }
  }
}

// What an amend starts from, for the forms messages come in: every part
// pre-filled or kept. Enter through every question writes a message that
// reads back to the same answers.
TEST(ParseMessage, KeepsEveryFormPeopleWrite) {
  const std::nullopt_t kNone = std::nullopt;
  using Text = std::optional<std::string>;
  struct Form {
    std::string message;
    Text type, scope, subject, body, breakingChange, closes;
    std::string kept;
    // True in the rows whose text already has the layout GenerateCommit writes, final line feeds
    // aside; false where a part is missing or would be written differently, such as "Closes #5",
    // which becomes "Closes fix #5".
    bool whole;
  };
  // A "!" without a breaking footer makes the subject the breaking change as well, so "feat!: drop
  // v1" gives "drop v1" twice; with a footer, the footer's text is used. Footers count only as an
  // ordered run at the end: in "BREAKING CHANGE: x", "BREAKING CHANGE: y", "Closes fix #1",
  // "Closes fix #2", the two closings join into "#1, #2", y is the breaking change, and x is left
  // to the body.
  const Form kCases[] = {
      // The header: "!", no scope, an empty one, another form, two lines.
      {"feat(ui)!: drop the old theme\n\nBREAKING CHANGE: the old theme is gone\n", "feat", "ui",
       "drop the old theme", kNone, "the old theme is gone", kNone, "", false},
      {"feat(api)!: drop v1\n\nBREAKING-CHANGE: v1 is gone\n", "feat", "api", "drop v1", kNone,
       "v1 is gone", kNone, "", false},
      {"feat!: drop v1\n", "feat", kNone, "drop v1", kNone, "drop v1", kNone, "", false},
      {"fix: no scope\n\nbody\n", "fix", kNone, "no scope", "body", kNone, kNone, "", false},
      {"feat(): empty scope\n", "feat", kNone, "empty scope", kNone, kNone, kNone, "", false},
      {"feat(ui):\n", "feat", "ui", kNone, kNone, kNone, kNone, "", false},
      {"Merge branch 'topic'\n", kNone, kNone, "Merge branch 'topic'", kNone, kNone, kNone, "",
       false},
      {"feat(ui) : spaced\n", kNone, kNone, "feat(ui) : spaced", kNone, kNone, kNone, "", false},
      {"(ui): no type\n", kNone, kNone, "(ui): no type", kNone, kNone, kNone, "", false},
      {"feat(ui): dark\nmode\n", "feat", "ui", "dark mode", kNone, kNone, kNone, "", false},
      {"style(a(b)): c): d\n", "style", "a(b)", "c): d", kNone, kNone, kNone, "", true},
      {"wip(ui): later\n", "wip", "ui", "later", kNone, kNone, kNone, "", true},
      // The body, whole: paragraphs, lines, more than one empty line.
      {"feat(ui): dark mode\n\nfirst part\n\nsecond part\n", "feat", "ui", "dark mode",
       "first part\n\nsecond part", kNone, kNone, "", true},
      {"feat(ui): dark mode\n\nfirst part\n\nsecond part\n\nBREAKING CHANGE: x\n\nCloses fix #1\n",
       "feat", "ui", "dark mode", "first part\n\nsecond part", "x", "#1", "", true},
      {"fix(io): a\n\nline one\nline two\n", "fix", "io", "a", "line one\nline two", kNone, kNone,
       "", true},
      {"feat(ui): a\n\n\nthe body\n", "feat", "ui", "a", "the body", kNone, kNone, "", false},
      {"Update things\n\nMore lines\nhere\n", kNone, kNone, "Update things", "More lines\nhere",
       kNone, kNone, "", false},
      // Closed issues as they are written.
      {"fix(io): a\n\nCloses #5\n", "fix", "io", "a", kNone, kNone, "#5", "", false},
      {"fix(io): a\n\nFixes #5\n", "fix", "io", "a", kNone, kNone, "#5", "", false},
      {"fix(io): a\n\nCloses fix #5\n", "fix", "io", "a", kNone, kNone, "#5", "", true},
      {"fix(io): a\n\nCloses #5, #6\n", "fix", "io", "a", kNone, kNone, "#5, #6", "", false},
      {"fix(io): a\n\nCloses #5\nfixed: #6\n", "fix", "io", "a", kNone, kNone, "#5, #6", "", false},
      {"fix(io): a\n\nResolves owner/repo#7 JIRA-3 https://example.org/i/8\n", "fix", "io", "a",
       kNone, kNone, "owner/repo#7, JIRA-3, https://example.org/i/8", "", false},
      {"fix(io): a\n\nBREAKING CHANGE: x\n\nCloses #1\n\nFixes #2\n", "fix", "io", "a", kNone, "x",
       "#1, #2", "", false},
      // Prose that starts like a closing footer is the body.
      {"fix(io): a\n\nFixes the crash on start\n", "fix", "io", "a", "Fixes the crash on start",
       kNone, kNone, "", true},
      {"fix(io): a\n\nCloses fix\n", "fix", "io", "a", "Closes fix", kNone, kNone, "", true},
      // git's trailers, kept in their order.
      {"fix(io): a\n\nthe body\n\nSigned-off-by: A <a@b.c>\n", "fix", "io", "a", "the body", kNone,
       kNone, "Signed-off-by: A <a@b.c>", true},
      {"fix(io): a\n\nthe body\n\nCloses fix #2\n\nSigned-off-by: A <a@b.c>\nChange-Id: I12\n",
       "fix", "io", "a", "the body", kNone, "#2", "Signed-off-by: A <a@b.c>\nChange-Id: I12", true},
      {"fix(io): a\n\nFixes #5\nSigned-off-by: A <a@b.c>\nCo-authored-by: B <b@c.d>\n", "fix", "io",
       "a", kNone, kNone, "#5", "Signed-off-by: A <a@b.c>\nCo-authored-by: B <b@c.d>", false},
      {"feat(x): y\n\nReviewed-by: A\n  and B\nRefs #12\n", "feat", "x", "y", kNone, kNone, kNone,
       "Reviewed-by: A\n  and B\nRefs #12", true},
      // A breaking change of several lines, up to the next footer.
      {"feat(x): y\n\nBREAKING CHANGE: first line\nsecond line\nCloses #5\n", "feat", "x", "y",
       kNone, "first line\nsecond line", "#5", "", false},
      // Trailers alone before another paragraph: part of the body.
      {"feat(x): y\n\nNote: keep this\n\nCloses #3\n", "feat", "x", "y", "Note: keep this", kNone,
       "#3", "", false},
      // Footers out of order or twice: the first of them starts the body.
      {"feat(ui): a\n\nCloses fix #1\n\nBREAKING CHANGE: x\n\nthe body\n", "feat", "ui", "a",
       "Closes fix #1\n\nBREAKING CHANGE: x\n\nthe body", kNone, kNone, "", true},
      {"feat(ui): a\n\nBREAKING CHANGE: x\n\nBREAKING CHANGE: y\n\nCloses fix #1\n\nCloses fix "
       "#2\n",
       "feat", "ui", "a", "BREAKING CHANGE: x", "y", "#1, #2", "", false},
      {"feat(ui): a\n\nBREAKING CHANGE: x\n\nthe body\n", "feat", "ui", "a",
       "BREAKING CHANGE: x\n\nthe body", kNone, kNone, "", true},
      {"", kNone, kNone, kNone, kNone, kNone, kNone, "", false},
      {"\n\n", kNone, kNone, kNone, kNone, kNone, kNone, "", false},
  };
  for (const Form& c : kCases) {
    ParsedMessage parsed = ParseMessage(c.message);
    EXPECT_EQ(parsed.Whole, c.whole) << c.message;
    // The expected values are optionals, so an empty string in place of an absent answer fails
    // here.
    EXPECT_EQ(parsed.Answers[Field::kType], c.type) << c.message;
    EXPECT_EQ(parsed.Answers[Field::kScope], c.scope) << c.message;
    EXPECT_EQ(parsed.Answers[Field::kSubject], c.subject) << c.message;
    EXPECT_EQ(parsed.Answers[Field::kBody], c.body) << c.message;
    EXPECT_EQ(parsed.Answers[Field::kBreakingChange], c.breakingChange) << c.message;
    EXPECT_EQ(parsed.Answers[Field::kCloses], c.closes) << c.message;
    EXPECT_EQ(parsed.Kept, c.kept) << c.message;

    // Enter at every question: what is written reads back the same.
    std::optional<CommitDetails> details = ToDetails(parsed);
    // Messages lacking a type, scope or subject end here, since they cannot be written again
    // without a new answer.
    if (details) {
      // Without this the rows with trailers would lose them in the rewrite and fail the last
      // check.
      details->Kept = parsed.Kept;
      std::string message = GenerateCommit(*details);
      ParsedMessage again = ParseMessage(message);
      // Holds even for rows whose own text was not whole, because the rewrite puts every part in
      // the standard layout. That is why the answers are compared below and not the two texts.
      EXPECT_TRUE(again.Whole) << message;
      // Going by index up to kFieldCount covers each answer without naming it.
      for (size_t i = 0; i < kFieldCount; ++i) {
        EXPECT_EQ(again.Answers.Texts[i], parsed.Answers.Texts[i]) << message;
      }
      EXPECT_EQ(again.Kept, parsed.Kept) << message;
    }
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
  // Reading both paragraphs as a body would write the same text again, so Whole alone cannot tell
  // the two readings apart; the separate answers have to be checked.
  EXPECT_EQ(parsed.Answers[Field::kBody], std::nullopt);
  EXPECT_EQ(parsed.Answers[Field::kBreakingChange], "x");
  EXPECT_EQ(parsed.Answers[Field::kCloses], "#1");
  // Where the order allows only a body, it is the body.
  parsed = ParseMessage("fix(io): a\n\nCloses fix #1\n\nBREAKING CHANGE: x\n");
  EXPECT_TRUE(parsed.Whole);
  // The closed issues come after the breaking change in the layout, so a closing line above it
  // cannot be a footer. The breaking change still is one, being last.
  EXPECT_EQ(parsed.Answers[Field::kBody], "Closes fix #1");
  EXPECT_EQ(parsed.Answers[Field::kBreakingChange], "x");
  EXPECT_EQ(parsed.Answers[Field::kCloses], std::nullopt);
}

}  // namespace

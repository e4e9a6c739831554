#include "commit/commit.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/text.h"
#include "cli/hints.h"
#include "dialogue/choice.h"
#include "terminal/line_edit.h"
#include "terminal_utf8_fixture.h"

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
      {"docs", "%s", "100% %n", "%d", kNone, "a%sb"},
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
    bool whole;
  };
  const Form kCases[] = {
      // The header: "!", no scope, an empty one, another form, two lines.
      {"feat(ui)!: drop the old theme\n\nBREAKING CHANGE: the old theme is gone\n", "feat", "ui",
       "drop the old theme", kNone, "the old theme is gone", kNone, "", false},
      {"feat(api)!: drop v1\n\nBREAKING-CHANGE: v1 is gone\n", "feat", "api", "drop v1", kNone,
       "v1 is gone", kNone, "", false},
      // A word before the colon that is not a type is the scope; a type in
      // another case is the type.
      {"bpf: fix a few typos\n", kNone, "bpf", "fix a few typos", kNone, kNone, kNone, "", false},
      {"net/sched: fix\n", kNone, "net/sched", "fix", kNone, kNone, kNone, "", false},
      {"Fix(ui): crash\n", "fix", "ui", "crash", kNone, kNone, kNone, "", false},
      {"Docs: typo\n", "docs", kNone, "typo", kNone, kNone, kNone, "", false},
      {"Revert \"bpf: x\"\n", kNone, kNone, "Revert \"bpf: x\"", kNone, kNone, kNone, "", false},
      {"Merge https://example.org/x\n", kNone, kNone, "Merge https://example.org/x", kNone, kNone,
       kNone, "", false},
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
      {"fix(io): a\n\nCloses #5\nfixed #6\n", "fix", "io", "a", kNone, kNone, "#5, #6", "", false},
      // With a colon it is a trailer of git's, kept in its place.
      {"fix(io): a\n\nCloses: #894995\nFixes: golang/go#73109\n", "fix", "io", "a", kNone, kNone,
       kNone, "Closes: #894995\nFixes: golang/go#73109", true},
      {"fix(io): a\n\nFixes #5\nCloses: https://example.org/i/8\n", "fix", "io", "a", kNone, kNone,
       "#5", "Closes: https://example.org/i/8", false},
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
    EXPECT_EQ(parsed.Answers[Field::kType], c.type) << c.message;
    EXPECT_EQ(parsed.Answers[Field::kScope], c.scope) << c.message;
    EXPECT_EQ(parsed.Answers[Field::kSubject], c.subject) << c.message;
    EXPECT_EQ(parsed.Answers[Field::kBody], c.body) << c.message;
    EXPECT_EQ(parsed.Answers[Field::kBreakingChange], c.breakingChange) << c.message;
    EXPECT_EQ(parsed.Answers[Field::kCloses], c.closes) << c.message;
    EXPECT_EQ(parsed.Kept, c.kept) << c.message;

    // Enter at every question: what is written reads back the same.
    std::optional<CommitDetails> details = ToDetails(parsed);
    if (details) {
      details->Kept = parsed.Kept;
      std::string message = GenerateCommit(*details);
      ParsedMessage again = ParseMessage(message);
      EXPECT_TRUE(again.Whole) << message;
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

// An amend, with Enter at every question but those the message gives no
// answer to (given here): the answers as they start, then the composition.
// Every answer must start as the line editor shows it and gives it back
// untouched, and as the dialogue takes it, but for the first line's
// indentation, which it keeps when the line is still there.
class Amend : public Utf8Test {
 protected:
  struct Answers {
    const char* type;  // when the message names none of ours
    const char* scope;
  };
  std::string EnterThrough(std::string_view message, Answers given = {nullptr, nullptr},
                           void (*edit)(CommitDetails*) = nullptr) {
    StartingPoint start = StartFrom(ParseMessage(message), true);
    for (const FieldSpec& spec : kFields) {
      const std::optional<std::string>& initial = start.Answers[spec.Id];
      if (!initial) {
        continue;
      }
      std::string typed = Narrow(Shown(AsTyped(Widen(*initial), spec.Lines), spec.Lines));
      EXPECT_EQ(typed, *initial) << "the editor changes it: " << message;
      std::string taken = typed;
      if (spec.Lines) {
        TrimLinesInPlace(taken);
      }
      TrimInPlace(taken);
      std::string_view first = std::string_view(typed).substr(0, typed.find('\n'));
      EXPECT_EQ(taken, typed.substr(first.size() - Trim(first).size()))
          << "the dialogue changes it: " << message;
    }
    CommitDetails details;
    const std::optional<std::string>& type = start.Answers[Field::kType];
    details.Type = ChooseType(type ? type->c_str() : given.type != nullptr ? given.type : "");
    EXPECT_NE(details.Type, nullptr) << message;
    const std::optional<std::string>& scope = start.Answers[Field::kScope];
    details.Scope = scope ? *scope : given.scope != nullptr ? given.scope : "";
    details.Subject = start.Answers[Field::kSubject].value_or("");
    details.Body = start.Answers[Field::kBody];
    details.BreakingChange = start.Answers[Field::kBreakingChange];
    details.Closes = start.Answers[Field::kCloses];
    details.Kept = start.Kept;
    details.Amended = start.Amended;
    if (edit != nullptr) {
      edit(&details);
    }
    return details.Type == nullptr ? "" : GenerateCommit(details);
  }
};

// The forms projects write, each kept byte for byte: tabs in code, tables
// and conflict lists, indentation, trailers wherever git reads them, closing
// lines as they were written, control characters, bytes that are not UTF-8.
TEST_F(Amend, EnterThroughKeepsEveryByte) {
  const char* kMessages[] = {
      "fix(sched): fix a use after free in the queue\n\nThe queue was freed before the last "
      "reader let go of it:\n\n\tq = rcu_dereference(dev->queue);\n\tif (q)\n\t\t"
      "q->ops->peek(q);\n\nFixes: 1a2b3c4d5e6f (\"net/sched: add a queue\")\nReported-by: Ann "
      "<ann@example.org>\nSigned-off-by: Bob <bob@example.org>\n",
      "feat(ui): add a dark theme (#412)\n\n* add the palette\n\n* follow the system setting\n\n"
      "Co-authored-by: Cy <cy@example.org>\n",
      "fix(解析): 修复空输入时的崩溃\n\n\xe3\x80\x80\xe3\x80\x80输入为空时没有检查长度。\n\nCloses "
      "#58\n",
      "fix(deb): install the manual page\n\nCloses: #894995\nCloses: "
      "https://bugs.example.org/show_bug.cgi?id=77\nFixes: example/tool#73109\n",
      "perf(io): batch small writes\n\nname\told\tnew\tdelta\nwrite-4k\t12.1ms\t3.2ms\t-73%\n",
      "docs(notes): keep  \n\n    indented first line\nsecond\t\n\n\nthird \n",
      "feat(api)!: drop v1\n\nBREAKING-CHANGE: v1 is gone\n",
      "feat(api)!: drop v1\n",
      "fix(io): a\n\nFixes #5\nSigned-off-by: A <a@b.c>\n",
      "fix(io): a\n\nFixes #5\n\nResolves #6, #7",
      "refactor(core): split\n\nbody\n\nBREAKING CHANGE: Reader is gone\nand Writer\n\nCloses fix "
      "#1, #2",
      "fix(io): handle \x1b[1m bold\r\n\nlatin-1 caf\xe9 and \x01 in the body\x7f\n",
      "fix(io): a\n\nbody\n\nSigned-off-by: A <a@b.c>\n\n# Conflicts:\n#\tsrc/io.c\n",
      "feat(x): y\n\nNote: not a trailer here\n\nReviewed-by: A\n  and B\nRefs #12\n",
      "\n\nfix(x): leading blank lines\n\n\n\nfour apart\n\n",
  };
  for (std::string_view message : kMessages) {
    EXPECT_EQ(EnterThrough(message, {"fix", "x"}), message);
  }
  const std::string nul = "fix(x): a NUL \0 byte\n\nand\0 another\n"s;
  EXPECT_EQ(EnterThrough(nul), nul);
  // A message of 40 KB.
  std::string large = "perf(io): large\n\n";
  for (int i = 0; i < 2000; ++i) {
    large += "\tline " + std::to_string(i) + "\twith a tab\n";
  }
  large += "\nSigned-off-by: A <a@b.c>\n";
  ASSERT_GT(large.size(), 40000u);
  EXPECT_EQ(EnterThrough(large), large);
}

// A message whose header has no type of ours, or no scope: those are asked;
// everything else is kept.
TEST_F(Amend, OnlyTheHeaderTakesWhatIsAsked) {
  struct Asked {
    std::string message;
    Answers given;
    std::string want;
  };
  const Asked kCases[] = {
      {"net/sched: fix a use after free\n\n\tq->ops->peek(q);\n\nFixes: 1a2b3c4d5e6f (\"x\")\n"
       "Signed-off-by: A <a@b.c>\n",
       {"fix", nullptr},
       "fix(net/sched): fix a use after free\n\n\tq->ops->peek(q);\n\nFixes: 1a2b3c4d5e6f "
       "(\"x\")\nSigned-off-by: A <a@b.c>\n"},
      {"Make the cache bounded\n\nIt grew.\n\nBug: 12345\nChange-Id: I8f1c2d3e\n",
       {"perf", "cache"},
       "perf(cache): Make the cache bounded\n\nIt grew.\n\nBug: 12345\nChange-Id: I8f1c2d3e\n"},
      {"\xe2\x9c\xa8 add CSV export\n",
       {"feat", "export"},
       "feat(export): \xe2\x9c\xa8 add CSV export\n"},
      {"Merge branch 'maint'\n\nConflicts:\n\tREADME\n\tsrc/io.c\n",
       {"chore", "merge"},
       "chore(merge): Merge branch 'maint'\n\nConflicts:\n\tREADME\n\tsrc/io.c\n"},
      {"wip(ui):   spaced\tsubject \n\nbody\n",
       {"feat", nullptr},
       "feat(ui):   spaced\tsubject \n\nbody\n"},
      {"fix: two\nlines\n", {nullptr, "x"}, "fix(x): two\nlines\n"},
  };
  for (const Asked& c : kCases) {
    EXPECT_EQ(EnterThrough(c.message, c.given), c.want) << c.message;
  }
}

// What the user edits changes alone; lines of an answer left as they were
// keep their bytes; a new footer goes ahead of git's trailers, never into or
// after them.
TEST_F(Amend, EditsChangeOnlyTheirPart) {
  struct Edit {
    std::string message;
    void (*edit)(CommitDetails*);
    std::string want;
  };
  const Edit kCases[] = {
      {"fix(io): a\n\nFixes #5\nSigned-off-by: A <a@b.c>\n",
       [](CommitDetails* d) { d->Closes = "#5, #6"s; },
       "fix(io): a\n\nFixes #5, #6\nSigned-off-by: A <a@b.c>\n"},
      {"fix(io): a\n\nCloses: #894995\nSigned-off-by: A <a@b.c>\n",
       [](CommitDetails* d) { d->Closes = "#7"s; },
       "fix(io): a\n\nCloses fix #7\n\nCloses: #894995\nSigned-off-by: A <a@b.c>\n"},
      {"fix(io): a\n\nbody\n\nSigned-off-by: A <a@b.c>\n",
       [](CommitDetails* d) { d->Body.reset(); }, "fix(io): a\n\nSigned-off-by: A <a@b.c>\n"},
      {"fix(io): a\n\nSigned-off-by: A <a@b.c>\n", [](CommitDetails* d) { d->Body = "new"s; },
       "fix(io): a\n\nnew\n\nSigned-off-by: A <a@b.c>\n"},
      // The table's first line edited: the others keep their tabs.
      {"perf(io): b\n\nname\told\tnew\nw-4k\t12ms\t3ms\n",
       [](CommitDetails* d) { d->Body->replace(0, d->Body->find('\n'), "title"); },
       "perf(io): b\n\ntitle\nw-4k\t12ms\t3ms\n"},
      {"fix(io): a\n\n  indented\n\tcode\n", [](CommitDetails* d) { d->Subject = "b"s; },
       "fix(io): b\n\n  indented\n\tcode\n"},
      {"feat(api)!: drop v1\n\nBREAKING-CHANGE: v1 is gone\n",
       [](CommitDetails* d) { d->BreakingChange = "v1 and v2 are gone"s; },
       "feat(api)!: drop v1\n\nBREAKING-CHANGE: v1 and v2 are gone\n"},
      {"feat(x): y\n\nBREAKING-CHANGE: a\nSigned-off-by: A\n",
       [](CommitDetails* d) { d->BreakingChange = "a\nb"s; },
       "feat(x): y\n\nBREAKING CHANGE: a\nb\n\nSigned-off-by: A\n"},
      {"feat(api)!: drop v1\n", [](CommitDetails* d) { d->Subject = "remove v1"s; },
       "feat(api)!: remove v1\n"},
      {"feat(api)!: drop v1\n", [](CommitDetails* d) { d->BreakingChange.reset(); },
       "feat(api): drop v1\n"},
      {"feat(api)!: drop v1\n", [](CommitDetails* d) { d->BreakingChange = "v1 is gone"s; },
       "feat(api)!: drop v1\n\nBREAKING CHANGE: v1 is gone\n"},
      {"fix(io): a\n\nFixes #5\n\nResolves #6\n", [](CommitDetails* d) { d->Closes = "#8"s; },
       "fix(io): a\n\nFixes #8\n"},
      {"fix(io): a\n\nbody\n", [](CommitDetails* d) { d->Closes = "#8"s; },
       "fix(io): a\n\nbody\n\nCloses fix #8\n"},
      {"fix(io): a\n\nbody\n\nCloses fix #1\n", [](CommitDetails* d) { d->BreakingChange = "x"s; },
       "fix(io): a\n\nbody\n\nBREAKING CHANGE: x\n\nCloses fix #1\n"},
      // Where git's other trailers need an answer's lines (a conflicts list
      // git passes over at the end of the message, so that git would read
      // them nowhere or in the body; a line that would go on with the
      // trailer before; a trailer git counts against the lines that are
      // none), the answer is not one and stays as it was.
      {"chore(merge): x\n\nConflicts:\n\tREADME\nBREAKING-CHANGE: a\n",
       [](CommitDetails* d) { d->BreakingChange.reset(); },
       "chore(merge): x\n\nConflicts:\n\tREADME\nBREAKING-CHANGE: a\n"},
      {"fix(io): a\n\nConflicts:\n\tREADME\nNote: x\n\nConflicts:\n\tREADME\nBREAKING-CHANGE: a\n",
       [](CommitDetails* d) {
         d->Body.reset();
         d->BreakingChange.reset();
       },
       "fix(io): a\n\nConflicts:\n\tREADME\nBREAKING-CHANGE: a\n"},
      {"fix(io): a\n\nSigned-off-by: A\nConflicts:\n\tREADME\nFixes #5\n",
       [](CommitDetails* d) { d->Closes.reset(); },
       "fix(io): a\n\nSigned-off-by: A\nConflicts:\n\tREADME\nFixes #5\n"},
      {"fix(io): a\n\nSigned-off-by: A\nFixes #5\n\tREADME\n",
       [](CommitDetails* d) { d->Closes.reset(); },
       "fix(io): a\n\nSigned-off-by: A\nFixes #5\n\tREADME\n"},
      {"fix(io): a\n\nSigned-off-by: A\n#\n\tx\n\tx\n\tx\n\tx\nBREAKING-CHANGE: y\n",
       [](CommitDetails* d) { d->BreakingChange.reset(); },
       "fix(io): a\n\nSigned-off-by: A\n#\n\tx\n\tx\n\tx\n\tx\nBREAKING-CHANGE: y\n"},
      // Trailers the record keeps that the message does not hold: after its
      // trailers.
      {"fix(io): a\n\nChange-Id: I1\n",
       [](CommitDetails* d) { d->Kept += "\nSigned-off-by: A <a@b.c>"s; },
       "fix(io): a\n\nChange-Id: I1\nSigned-off-by: A <a@b.c>\n"},
  };
  for (const Edit& c : kCases) {
    EXPECT_EQ(EnterThrough(c.message, {nullptr, nullptr}, c.edit), c.want) << c.message;
  }
}

// What cannot be typed is shown readably, and taken back as it was.
TEST(ParseMessage, ShowsWhatCannotBeTyped) {
  ParsedMessage parsed =
      ParseMessage("fix(io): a\tb \x1b[1m\n\n\tcode\tx\ncaf\xe9\xc2\x85\n\x7f\n");
  EXPECT_EQ(parsed.Answers[Field::kSubject], "a       b \xe2\x90\x9b[1m");
  EXPECT_EQ(parsed.Answers[Field::kBody],
            "        code    x\ncaf\xef\xbf\xbd\xef\xbf\xbd\n\xe2\x90\xa1");
}

}  // namespace

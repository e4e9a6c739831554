// The dialogue through a pipe: exact bytes on stdout, what each answer turns
// into in the message git reads, and how the run ends when input runs out.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogue_texts.h"
#include "fake_git_sandbox.h"
#include "harness.h"

namespace ui_e2e {
namespace {

std::string Report() { return std::string(kFakeGitReport) + "\n"; }

// Bytes with invisible characters made readable, for failure traces.
std::string Shown(const std::string& bytes) {
  std::string shown;
  // The bytes are read as unsigned: a signed 0xe3 would be negative, fall below 0x20 and be
  // escaped, where UTF-8 text should pass through unchanged.
  for (unsigned char c : bytes) {
    if (c == '\n') {
      shown += "\\n";
    } else if (c < 0x20 || c == 0x7f) {
      shown += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown.size() > 200 ? shown.substr(0, 200) + "..." : shown;
}

TEST(Dialogue, TypicalRunShowsEachPromptAndGitsReport) {
  FakeGitSandbox box;
  RunResult r = box.Run({.Stdin = std::string(kTypicalAnswers)});
  EXPECT_EQ(r.Out, TypeTurn() + LaterTurns() + Report());
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.ExitCode, 0);
  ExpectGitArgs(box, {});
  EXPECT_EQ(box.Message(), kTypicalMessage);
}

TEST(Dialogue, TypeAnswers) {
  struct Case {
    std::string answer;
    std::string name;  // empty when the answer is refused
  };
  // A number is taken from 1 to 8, with leading zeros and a plus sign allowed, so "+0000000003" is
  // docs. A name must match in full and in lower case. White space around the answer is dropped
  // first, including the ideographic space, but not inside it, so "2 fix" is refused.
  const Case kCases[] = {
      {"1", "feat"},
      {"8", "chore"},
      {"+5", "refactor"},
      {"05", "refactor"},
      {"0000000003", "docs"},
      {"+0000000003", "docs"},
      {"00000000000000000000000007", "test"},
      {"fix", "fix"},
      {"chore", "chore"},
      {" \t6\t ", "perf"},
      {"\xe3\x80\x80style\r", "style"},
      {"0", ""},
      {"9", ""},
      {"-1", ""},
      {"-0", ""},
      {"+", ""},
      {"Fix", ""},
      {"FIX", ""},
      {"2.0", ""},
      {"0x2", ""},
      {"2 fix", ""},
      {"fix:", ""},
      {"\xef\xbc\x92", ""},  // a full-width digit two
      {"\xef\xbb\xbf"
       "1",
       ""},  // byte order mark, not white space
      {"", ""},
      {std::string("1\0", 2), ""},
      {"12345678901234567890", ""},
      {"18446744073709551617", ""},   // 2^64 + 1, a wrapped 1
      {"4294967298", ""},             // 2^32 + 2, a wrapped 2
      {"-18446744073709551615", ""},  // -(2^64 - 1), a wrapped 1
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("answer \"" + Shown(c.answer) + "\"");
    FakeGitSandbox box;
    bool refused = c.name.empty();
    // A refused answer is followed by "1", so that the run still ends in a commit, as feat. For
    // "9" the lines are 9, 1, ui, add and three blank ones for the optional questions.
    std::string input = c.answer + "\n" + (refused ? "1\n" : "") + "ui\nadd\n\n\n\n";
    RunResult r = box.Run({.Stdin = input});
    // A refusal shows the list and the prompt again, with no error text.
    std::string turns = refused ? TypeTurn() + TypeTurn() : TypeTurn();
    EXPECT_EQ(r.Out, turns + LaterTurns() + Report());
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(box.Message(), (refused ? "feat" : c.name) + "(ui): add\n\n");
  }
}

TEST(Dialogue, AnswersAreTrimmedAndOtherwiseKept) {
  struct Case {
    std::string scope;  // the answer line, without its line feed
    std::string want;
  };
  // White space goes from both ends only, and covers Unicode kinds encoded in UTF-8, such as
  // U+0085, U+00A0 and U+2028; inside the answer it stays as typed. The NUL row gives its lengths,
  // since a string made from a plain literal would stop at the first NUL.
  const Case kCases[] = {
      {"  core\t\r", "core"},
      {"\xe3\x80\x80核心 模块\xe3\x80\x80", "核心 模块"},
      {"\xc2\x85\xc2\xa0\xe2\x80\xa8x\xe2\x80\x8a\xe2\x80\xaf\xe2\x81\x9f\v\f", "x"},
      {"\xe2\x80\x8b", "\xe2\x80\x8b"},    // zero width space is text
      {"\xef\xbb\xbfx", "\xef\xbb\xbfx"},  // so is the byte order mark
      {"\xa0x\x85", "\xa0x\x85"},          // lone bytes are not white space
      {"a\rb", "a\rb"},
      {"a \t b", "a \t b"},
      {"%s %n 100%", "%s %n 100%"},
      {std::string(" a\0b\0 ", 6), std::string("a\0b\0", 4)},  // bytes, not C strings
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("scope \"" + Shown(c.scope) + "\"");
    FakeGitSandbox box;
    RunResult r = box.Run({.Stdin = "1\n" + c.scope + "\nadd\n\n\n\n"});
    EXPECT_EQ(r.Out, TypeTurn() + LaterTurns() + Report());
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(box.Message(), "feat(" + c.want + "): add\n\n");
  }
}

TEST(Dialogue, BlankRequiredAnswersAreAskedAgain) {
  FakeGitSandbox box;
  // The scope gets two blank lines before core and the subject one before add, so their prompts
  // show three times and twice. Only the open question is repeated; the type is not asked again.
  RunResult r = box.Run({.Stdin = "1\n \t\xe3\x80\x80\r\n\ncore\n\xc2\xa0\nadd\n\n\n\n"});
  EXPECT_EQ(r.Out, TypeTurn() + Turn(kScopePrompt) + Turn(kScopePrompt) + Turn(kScopePrompt) +
                       Turn(kSubjectPrompt) + Turn(kSubjectPrompt) + Turn(kBodyPrompt) +
                       Turn(kBreakingPrompt) + Turn(kClosesPrompt) + Report());
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(box.Message(), "feat(core): add\n\n");
}

TEST(Dialogue, OptionalAnswersMakeTheMessage) {
  struct Case {
    std::string answers;  // body, breaking change and closes lines
    std::string tail;     // the message after the header line's two line feeds
  };
  // Body and breaking change each end in two line feeds, the closes part in none. A blank answer
  // leaves its part out together with the label, so "\n\n#1, #2\n" adds just "Closes fix #1, #2".
  const Case kCases[] = {
      {"\n\n\n", ""},
      {" \t\n\xe3\x80\x80\n\r\n", ""},
      {"why\n\n\n", "why\n\n"},
      {"\nold API gone\n\n", "BREAKING CHANGE: old API gone\n\n"},
      {"\n\n#1, #2\n", "Closes fix #1, #2"},
      {" why \n gone \n #3 \n", "why\n\nBREAKING CHANGE: gone\n\nCloses fix #3"},
      {"\n\n#9", "Closes fix #9"},  // the last answer needs no line feed
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("answers \"" + Shown(c.answers) + "\"");
    FakeGitSandbox box;
    RunResult r = box.Run({.Stdin = "2\nparser\nfix it\n" + c.answers});
    EXPECT_EQ(r.Out, TypeTurn() + LaterTurns() + Report());
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(box.Message(), "fix(parser): fix it\n\n" + c.tail);
  }
}

TEST(Dialogue, LinesLongerThanTheReadBufferAreTakenWhole) {
  // Varied bytes, so a lost or repeated stretch cannot pass unseen.
  std::string body;
  for (int i = 0; body.size() < 10000; ++i) {
    body += std::to_string(i) + ",";
  }
  // The numbers already add up to exactly 10000 bytes (20 + 270 + 3600 + 6110), so this cuts
  // nothing; it holds the length if the loop's text changes.
  body.resize(10000);
  // The different last byte shows that the end of the line arrived, where equal bytes alone would
  // show only their number.
  std::string scope(5000, 's');
  scope.back() = 'e';
  FakeGitSandbox box;
  RunResult r = box.Run({.Stdin = "1\n" + scope + "\nadd\n" + body + "\nbreak\n#1\n"});
  EXPECT_EQ(r.Out, TypeTurn() + LaterTurns() + Report());
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(box.Message(),
            "feat(" + scope + "): add\n\n" + body + "\n\nBREAKING CHANGE: break\n\nCloses fix #1");
}

TEST(EndOfInput, AtARequiredQuestionEndsTheRunUncommitted) {
  struct Case {
    std::string input;
    std::string out;  // before the closing text
  };
  const std::string kScope = Turn(kScopePrompt);
  const std::string kSubject = Turn(kSubjectPrompt);
  // The question that meets the end of input shows twice before the run gives up, and each blank
  // or refused answer to it adds one more. So "1\n" shows the scope prompt twice and "1\n \n"
  // three times. A last line without a line feed is still an answer: "x" is refused and counts as
  // one.
  const Case kCases[] = {
      {"", TypeTurn() + TypeTurn()},
      {"x", TypeTurn() + TypeTurn() + TypeTurn()},
      {"9\n", TypeTurn() + TypeTurn() + TypeTurn()},
      {"1\n", TypeTurn() + kScope + kScope},
      {"1\n \n", TypeTurn() + kScope + kScope + kScope},
      {"1\n  \t", TypeTurn() + kScope + kScope + kScope},
      {"1\nui\n", TypeTurn() + kScope + kSubject + kSubject},
      {"1\nui\n\n", TypeTurn() + kScope + kSubject + kSubject + kSubject},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("input \"" + Shown(c.input) + "\"");
    FakeGitSandbox box;
    RunResult r = box.Run({.Stdin = c.input});
    EXPECT_EQ(r.Out, c.out + std::string(kInputEnded));
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_FALSE(box.GitRan());
  }
}

TEST(EndOfInput, AtAnOptionalQuestionStillCommits) {
  struct Case {
    std::string input;
    std::string message;
  };
  // Here the end of input counts as a blank answer to each optional question left, and each is
  // still shown, but only once. "why" without a line feed is taken as the body.
  const Case kCases[] = {
      {"1\nui\nadd", "feat(ui): add\n\n"},
      {"1\nui\nadd\n", "feat(ui): add\n\n"},
      {"1\nui\nadd\nwhy", "feat(ui): add\n\nwhy\n\n"},
      {"1\nui\nadd\n\ngone\n", "feat(ui): add\n\nBREAKING CHANGE: gone\n\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("input \"" + Shown(c.input) + "\"");
    FakeGitSandbox box;
    RunResult r = box.Run({.Stdin = c.input});
    EXPECT_EQ(r.Out, TypeTurn() + LaterTurns() + Report());
    EXPECT_EQ(r.ExitCode, 0);
    ExpectGitArgs(box, {});
    EXPECT_EQ(box.Message(), c.message);
  }
}

}  // namespace
}  // namespace ui_e2e

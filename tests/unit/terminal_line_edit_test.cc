#include "terminal/line_edit.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/text.h"
#include "terminal/locale.h"
#include "terminal_utf8_fixture.h"

namespace {

// A line written with its cursor as "|": "ab|c".
struct Line {
  std::wstring text;
  size_t cursor = 0;
};

Line Parse(std::wstring_view marked) {
  size_t bar = marked.find(L'|');
  Line line{std::wstring(marked), bar};
  line.text.erase(bar, 1);
  return line;
}

std::string Show(const Line& line) {
  std::wstring marked = line.text;
  marked.insert(line.cursor, 1, L'|');
  std::string out;
  AppendNarrow(marked, &out);
  return out;
}

void Apply(const LineChange& change, Line* line) {
  ASSERT_LE(change.From, change.To);
  ASSERT_LE(change.To, line->text.size());
  line->text.replace(change.From, change.To - change.From, change.Insert);
  ASSERT_LE(change.Cursor, line->text.size());
  line->cursor = change.Cursor;
}

class LineEditTest : public Utf8Test {};

TEST_F(LineEditTest, MovesAndErasesWholeCharacters) {
  struct Case {
    LineCommand command;
    const wchar_t* before;
    const wchar_t* after;  // nullptr: nothing to do
  } const kCases[] = {
      {LineCommand::kLeft, L"ab|c", L"a|bc"},
      {LineCommand::kLeft, L"|abc", nullptr},
      {LineCommand::kLeft, L"\u6838\u5fc3|", L"\u6838|\u5fc3"},
      // A combining mark goes with the character before it.
      {LineCommand::kLeft, L"xe\u0301|", L"x|e\u0301"},
      {LineCommand::kLeft, L"e\u0301\u0302|x", L"|e\u0301\u0302x"},
      {LineCommand::kRight, L"|e\u0301x", L"e\u0301|x"},
      {LineCommand::kRight, L"ab|", nullptr},
      // Marks with no character of their own are passed over first.
      {LineCommand::kRight, L"|\u0301\u0301ab", L"\u0301\u0301a|b"},
      {LineCommand::kErasePrevious, L"ae\u0301|x", L"a|x"},
      {LineCommand::kErasePrevious, L"|a", nullptr},
      {LineCommand::kDeleteNext, L"a|e\u0301x", L"a|x"},
      {LineCommand::kDeleteNext, L"\u6838|\u5fc3", L"\u6838|"},
      {LineCommand::kDeleteNext, L"a|", nullptr},
      // Each character the user sees is one: a flag, a family joined by
      // zero width joiners, a skin tone, a variation selector, jamo.
      {LineCommand::kLeft, L"\u524d\U0001F1E8\U0001F1F3\u540e|",
       L"\u524d\U0001F1E8\U0001F1F3|\u540e"},
      {LineCommand::kLeft, L"\u524d\U0001F1E8\U0001F1F3|\u540e",
       L"\u524d|\U0001F1E8\U0001F1F3\u540e"},
      {LineCommand::kErasePrevious, L"\u524d\U0001F1E8\U0001F1F3|\u540e", L"\u524d|\u540e"},
      {LineCommand::kErasePrevious, L"\u5bb6\U0001F468\u200d\U0001F469\u200d\U0001F467|",
       L"\u5bb6|"},
      {LineCommand::kLeft, L"a\U0001F44D\U0001F3FD|", L"a|\U0001F44D\U0001F3FD"},
      {LineCommand::kRight, L"|\U0001F44D\U0001F3FDb", L"\U0001F44D\U0001F3FD|b"},
      {LineCommand::kDeleteNext, L"|\u267b\ufe0f\u26a1\ufe0f", L"|\u26a1\ufe0f"},
      {LineCommand::kRight, L"|\u1112\u1161\u11ab\u1100", L"\u1112\u1161\u11ab|\u1100"},
      // Typed before a flag, a regional indicator makes a new pair: from
      // inside a character the keys go to its edges.
      {LineCommand::kRight, L"\U0001F1EF|\U0001F1E8\U0001F1F3", L"\U0001F1EF\U0001F1E8|\U0001F1F3"},
      {LineCommand::kLeft, L"\U0001F1EF|\U0001F1E8\U0001F1F3", L"|\U0001F1EF\U0001F1E8\U0001F1F3"},
  };
  for (const Case& c : kCases) {
    Line line = Parse(c.before);
    std::optional<LineChange> change = Edit({line.text, line.cursor}, c.command);
    if (c.after == nullptr) {
      EXPECT_FALSE(change) << Show(line);
      continue;
    }
    ASSERT_TRUE(change) << Show(line);
    Apply(*change, &line);
    EXPECT_EQ(Show(line), Show(Parse(c.after))) << Show(Parse(c.before));
  }
}

// Keys as the shells' emacs bindings have them, fed to the kill ring the way
// keys.cc does: every key read first goes on the trail.
class Keys {
 public:
  explicit Keys(std::wstring_view marked, SpaceTest isSpace = nullptr)
      : line_(Parse(marked)), isSpace_(isSpace) {}

  void Press(std::string_view key) {
    if (key.starts_with("=")) {
      for (wchar_t c : Widen(key.substr(1))) {
        trail_.Read(c);
        Apply({line_.cursor, line_.cursor, std::wstring(1, c), line_.cursor + 1}, &line_);
      }
      return;
    }
    struct Binding {
      std::string_view name;
      std::wstring_view bytes;
      int kill;  // a KillCommand, -1 for the other keys
    } const kBindings[] = {
        {"C-w", L"\x17", static_cast<int>(KillCommand::kSpaceWord)},
        {"M-BSpace", L"\x1b\x7f", static_cast<int>(KillCommand::kWordBack)},
        {"M-d",
         L"\x1b"
         L"d",
         static_cast<int>(KillCommand::kWordForward)},
        {"C-k", L"\x0b", static_cast<int>(KillCommand::kToEnd)},
        {"C-u", L"\x15", static_cast<int>(KillCommand::kToStart)},
        {"C-y", L"\x19", -1},
        {"C-a", L"\x01", -1},
        {"Left", L"\x1b[D", -1},
    };
    for (const Binding& b : kBindings) {
      if (b.name != key) {
        continue;
      }
      for (wchar_t c : b.bytes) {
        trail_.Read(c);
      }
      LineView view{line_.text, line_.cursor};
      std::optional<LineChange> change;
      if (b.kill >= 0) {
        std::vector<std::wstring> killKeys;
        for (const Binding& k : kBindings) {
          if (k.kill >= 0) {
            killKeys.emplace_back(k.bytes);
          }
        }
        change = kills_.Kill(view, static_cast<KillCommand>(b.kill), isSpace_, &trail_, killKeys);
      } else if (key == "C-y") {
        change = kills_.Yank(view);
      } else if (key == "C-a") {
        change = LineChange{line_.cursor, line_.cursor, {}, 0};
      } else {
        change = Edit(view, LineCommand::kLeft);
      }
      if (change) {
        Apply(*change, &line_);
      }
      return;
    }
    FAIL() << "no key " << key;
  }

  std::string Shown() const { return Show(line_); }

 private:
  Line line_;
  SpaceTest isSpace_;
  KeyTrail trail_;
  KillRing kills_;
};

TEST_F(LineEditTest, KillsInARowMakeOneKillThatCtrlYPutsBack) {
  struct Case {
    const wchar_t* start;
    std::vector<std::string_view> keys;
    const wchar_t* end;
  } const kCases[] = {
      {L"abc def|", {"C-w"}, L"abc |"},
      {L"src/main.cc|", {"C-w", "=X"}, L"X|"},
      {L"abc def|", {"C-w", "C-y"}, L"abc def|"},
      {L"abc d|ef", {"C-u"}, L"|ef"},
      {L"abc d|ef", {"C-k"}, L"abc d|"},
      // Back kills go before what was killed, forward ones after.
      {L"ab cd ef|", {"C-w", "C-w", "C-y"}, L"ab cd ef|"},
      {L"ab cd |ef", {"C-k", "C-w", "C-y"}, L"ab cd ef|"},
      {L"|foo bar", {"M-d", "M-d", "C-y"}, L"foo bar|"},
      {L"foo.bar baz|", {"M-BSpace", "M-BSpace", "C-y"}, L"foo.bar baz|"},
      {L"foo.bar baz|", {"M-BSpace", "M-BSpace"}, L"foo.|"},
      // Alt-D and Alt-Backspace take a character with its marks.
      {L"|e\u0301x y", {"M-d"}, L"| y"},
      {L"a e\u0301|", {"M-BSpace"}, L"a |"},
      // Kills end at whole characters the user sees.
      {L"a \U0001F1E8\U0001F1F3\u540e|", {"C-w"}, L"a |"},
      // A space with a mark on it ends a word as the space alone does.
      {L"x \u0301y|", {"C-w"}, L"x \u0301|"},
      {L"ab \U0001F468\u200d\U0001F469\u200d\U0001F467|", {"M-BSpace"}, L"|"},
      {L"|\U0001F44D\U0001F3FD ok", {"M-d"}, L"|"},
      {L"\u5bb6\U0001F468\u200d\U0001F469\u200d\U0001F467|x",
       {"C-u", "C-y"},
       L"\u5bb6\U0001F468\u200d\U0001F469\u200d\U0001F467|x"},
      // Anything between two kills starts a new kill.
      {L"abc def|", {"C-a", "C-k", "=xy ", "C-y"}, L"xy abc def|"},
      {L"ab cd|", {"C-w", "C-y", "C-y"}, L"ab cdcd|"},
      {L"abc|", {"C-u", "=x", "C-u", "C-y", "= ", "C-y"}, L"x x|"},
      {L"ab cd|", {"C-w", "Left", "C-w", "C-y"}, L"ab| "},
      // A kill that takes nothing ends the run of kills too.
      {L"ab cd|", {"C-w", "C-k", "C-w", "C-y"}, L"ab |"},
      // Nothing killed yet: Ctrl-Y puts nothing.
      {L"ab|", {"C-y"}, L"ab|"},
  };
  for (const Case& c : kCases) {
    Keys keys(c.start);
    for (std::string_view key : c.keys) {
      keys.Press(key);
    }
    EXPECT_EQ(keys.Shown(), Show(Parse(c.end))) << Show(Parse(c.start));
  }
  // Ctrl-W ends words at the white space the question names.
  Keys ideographic(L"\u6838\u5fc3\u3000\u6a21\u5757|", IsWhiteSpace);
  ideographic.Press("C-w");
  EXPECT_EQ(ideographic.Shown(), Show(Parse(L"\u6838\u5fc3\u3000|")));
}

TEST_F(LineEditTest, CompletesToTheLongestSharedBeginning) {
  const std::vector<std::string> kTypes = {"feat", "fix", "docs", "refactor"};
  struct Case {
    const wchar_t* line;
    std::vector<std::string> candidates;
    Completion::Outcome result;
    const wchar_t* insert;
    size_t matches;
  } const kCases[] = {
      {L"re|", kTypes, Completion::kCompleted, L"factor", 1},
      {L"fe|", kTypes, Completion::kCompleted, L"at", 1},
      {L"  fe|", kTypes, Completion::kCompleted, L"at", 1},  // white space before the word
      {L"f|", kTypes, Completion::kChoice, L"", 2},
      {L"feat|", kTypes, Completion::kComplete, L"", 1},
      {L"zz|", kTypes, Completion::kNoMatch, L"", 0},
      {L"x |", kTypes, Completion::kNoWord, L"", 0},
      {L"|", {"#12"}, Completion::kCompleted, L"#12", 1},
      // Candidates that differ inside a character's bytes share only whole
      // characters: 心 and 对 both begin with the byte E5.
      {L"|", {"\u6838\u5fc3", "\u6838\u5bf9"}, Completion::kCompleted, L"\u6838", 2},
      {L"\u6838|", {"\u6838\u5fc3", "\u6838\u5bf9"}, Completion::kChoice, L"", 2},
  };
  for (const Case& c : kCases) {
    Line line = Parse(c.line);
    Completion got = Complete({line.text, line.cursor}, c.candidates, IsWhiteSpace);
    EXPECT_EQ(got.Result, c.result) << Show(line);
    EXPECT_EQ(got.Insert, c.insert) << Show(line);
    EXPECT_EQ(got.Matches.size(), c.matches) << Show(line);
  }
}

TEST_F(LineEditTest, CompletesTheLastPartOfAList) {
  const std::vector<std::string> kScopes = {"api", "web", "docs", "deps"};
  struct Case {
    const wchar_t* line;
    Completion::Outcome result;
    const wchar_t* insert;
    size_t matches;
  } const kCases[] = {
      {L"api,we|", Completion::kCompleted, L"b", 1},
      {L"api, we|", Completion::kCompleted, L"b", 1},
      {L"api/d|", Completion::kChoice, L"", 2},         // docs, deps
      {L"web,api,|", Completion::kCompleted, L"d", 2},  // the parts named are not offered again
      {L"api,web,deps,d|", Completion::kCompleted, L"ocs", 1},
      {L"api,x |", Completion::kNoWord, L"", 0},
      {L"we|,api", Completion::kCompleted, L"b", 1},  // only what is before the cursor counts
  };
  for (const Case& c : kCases) {
    Line line = Parse(c.line);
    Completion got = Complete({line.text, line.cursor}, kScopes, IsWhiteSpace, L",/");
    EXPECT_EQ(got.Result, c.result) << Show(line);
    EXPECT_EQ(got.Insert, c.insert) << Show(line);
    EXPECT_EQ(got.Matches.size(), c.matches) << Show(line);
  }
  // Without separators a list is one word.
  Line line = Parse(L"api,we|");
  EXPECT_EQ(Complete({line.text, line.cursor}, kScopes, IsWhiteSpace).Result, Completion::kNoMatch);
}

TEST_F(LineEditTest, UpAndDownGoThroughEarlierAnswersAndBackToTheLineAsTyped) {
  AnswerBrowser browser({L"a", L"b"}, L"s");
  EXPECT_EQ(browser.Next(), std::nullopt);
  EXPECT_EQ(browser.Previous(L"typed"), L"s");
  EXPECT_EQ(browser.Previous(L"s"), L"b");
  EXPECT_EQ(browser.Previous(L"b"), L"a");
  EXPECT_EQ(browser.Previous(L"a"), std::nullopt);
  EXPECT_EQ(browser.Next(), L"b");
  EXPECT_EQ(browser.Next(), L"s");
  EXPECT_EQ(browser.Next(), L"typed");
  EXPECT_EQ(browser.Next(), std::nullopt);
  // Back up again: the line as typed now is kept anew.
  EXPECT_EQ(browser.Previous(L"typed again"), L"s");
  EXPECT_EQ(browser.Next(), L"typed again");

  // The recalled answer is not shown twice when it was the last one given.
  AnswerBrowser same({L"a", L"s"}, L"s");
  EXPECT_EQ(same.Previous(L""), L"s");
  EXPECT_EQ(same.Previous(L"s"), L"a");
  AnswerBrowser none({}, std::nullopt);
  EXPECT_EQ(none.Previous(L"x"), std::nullopt);
}

TEST_F(LineEditTest, TextFromElsewhereIsTypedWithoutControlCharacters) {
  struct Case {
    const wchar_t* text;
    const wchar_t* multiline;  // where the answer may have several lines
    const wchar_t* single;     // elsewhere
  } const kCases[] = {
      // CR LF, LF and CR are one line break each.
      {L"a\r\nb\nc\rd", L"a\uFDD0b\uFDD0c\uFDD0d", L"a b c d"},
      {L"a\n\r\nb", L"a\uFDD0\uFDD0b", L"a  b"},
      {L"a\tb", L"a b", L"a b"},
      // Other control characters go: C0, DEL and C1; and a line break's own
      // character, which only the keys put in.
      {L"a\x01\x1b[31mb\x7f\x85\x9b\uFDD0c", L"a[31mbc", L"a[31mbc"},
      {L"\u6838\u5fc3 e\u0301", L"\u6838\u5fc3 e\u0301", L"\u6838\u5fc3 e\u0301"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(AsTyped(c.text, true), c.multiline);
    EXPECT_EQ(AsTyped(c.text, false), c.single);
  }
  EXPECT_EQ(Shown(L"a\uFDD0b\uFDD0", true), L"a\nb\n");
  EXPECT_EQ(Shown(L"a\uFDD0b", false), L"a b");
  // A line break ends a word for Ctrl-W.
  Keys keys(L"ab\uFDD0cd|");
  keys.Press("C-w");
  EXPECT_EQ(keys.Shown(), Show(Parse(L"ab\uFDD0|")));
}

}  // namespace

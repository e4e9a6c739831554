#include "terminal/editor.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/pty.h"

namespace {

// The editor on a pseudo-terminal: the keys typed ahead on its input, and
// standard output on it too, read away after each answer, and nothing
// answering where the cursor is. The checks come after Restore, so that
// what they print goes to the real standard output.
class EditorOnPty : public Pty {
 public:
  EditorOnPty() {
    const char* term = std::getenv("TERM");
    if (term != nullptr) {
      term_ = term;
    }
    setenv("TERM", "screen", 1);
  }
  ~EditorOnPty() { Restore(); }

  // Reads away what the editor drew, so that the terminal never fills up.
  void Drain() { Written(); }

  void Restore() {
    if (restored_) {
      return;
    }
    restored_ = true;
    stdout_.Restore();
    if (term_) {
      setenv("TERM", term_->c_str(), 1);
    } else {
      unsetenv("TERM");
    }
  }

 private:
  // Keys typed ahead pass the terminal as they are, none taken as the end of
  // a line or a signal before the editor reads them.
  static int Raw(Pty& pty) {
    termios raw = pty.Settings();
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    pty.Set(raw);
    return pty.Slave();
  }
  StdoutOn stdout_{Raw(*this)};
  std::optional<std::string> term_;
  bool restored_ = false;
};

// The keys' table: what is typed (then Enter) and the answer taken. Kills in
// a row make one kill, which Ctrl-Y puts back whole.
TEST(LineEditorTest, KeysEditTheLineAsTheirNamesSay) {
  struct Row {
    const char* keys;
    const char* answer;
  } const kRows[] = {
      {"abc\033[D\033[DX", "aXbc"},               // Left
      {"abc\033[H\033[C\033[CX", "abXc"},         // Home, Right
      {"abc\x02\x02\x06X", "abXc"},               // Ctrl-B, Ctrl-F
      {"abc\x01X", "Xabc"},                       // Ctrl-A
      {"abc\x01\x05X", "abcX"},                   // Ctrl-E
      {"abc\x7f", "ab"},                          // Backspace
      {"abc\x08", "ab"},                          // Ctrl-H
      {"abc\x01\033[3~", "bc"},                   // Delete
      {"abc\x01\x04", "bc"},                      // Ctrl-D
      {"abc def\033[D\033[D\033[D\x15", "def"},   // Ctrl-U
      {"abc def\033[D\033[D\033[D\x0b", "abc "},  // Ctrl-K
      {"abc def\x17X", "abc X"},                  // Ctrl-W
      {"\xe6\xa0\xb8\xe5\xbf\x83 \xe6\xa8\xa1\xe5\x9d\x97\x17X", "\xe6\xa0\xb8\xe5\xbf\x83 X"},
      {"e\xcc\x81x\033[D\x7f"
       "a",
       "ax"},                                // a mark goes with its character
      {"ab cd ef\x17\x17\x19", "ab cd ef"},  // Ctrl-W twice, Ctrl-Y
      {"ab cd ef\033[D\033[D\x0b\x17\x19", "ab cd ef"},
      {"abc def\x01\x0bxy \x19", "xy abc def"},
      {"foo.bar baz\033\x7f\033\x7f\x19", "foo.bar baz"},  // Alt-Backspace
      {"ab cd\x17\x19\x19", "ab cdcd"},
      {"abc\x15x\x15\x19 \x19", "x x"},  // a kill after a key is a new one
  };
  EditorOnPty pty;
  std::unique_ptr<LineEditor> editor = LineEditor::Open(pty.Slave());
  std::vector<std::string> answers;
  std::vector<EditEnd> ends;
  if (editor != nullptr) {
    for (const Row& row : kRows) {
      pty.Type(row.keys);
      pty.Type("\r");
      EditRequest request{.Prompt = "> "};
      std::string line;
      ends.push_back(editor->Read(request, &line));
      answers.push_back(line);
      pty.Drain();
    }
  }
  editor.reset();
  pty.Restore();
  ASSERT_EQ(answers.size(), std::size(kRows)) << "the editor did not open";
  for (size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(ends[i], EditEnd::kNewline) << kRows[i].answer;
    EXPECT_EQ(answers[i], std::string(kRows[i].answer) + "\n") << "row " << i;
  }
}

}  // namespace

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The line editor that reads answers on a terminal: libedit reads the keys
// and keeps the line, and the line is drawn here, so that the screen shows
// exactly the line that will be taken after every key, for characters of any
// width. It is used only when the input descriptor and standard output are
// both terminals, TERM names a terminal the editor can drive (set, not
// "dumb"), the terminal's attributes can be read and set, libedit can be
// loaded and a UTF-8 character type exists; otherwise every answer is read as
// a plain line by the caller.
//
// Once opened the editor stays open until it is destroyed. The terminal is in
// the editor's mode, and marks pastes (bracketed paste), only while an answer
// is read, and only then are signal handlers installed: an interrupt or quit
// restores the terminal and ends the program by the same signal, a
// suspension restores it and redraws the line on continuing, and a change of
// window size redraws the line once the size has settled. A paste is text: it
// never ends the answer.
//
// The terminal is asked where its cursor is (ESC [ 6 n) at a question's first
// drawing and after a change of size, which tells its width and where the
// prompt went, and the first time a character is shown whose width terminals
// disagree on; its replies are read out of the input while awaited, never as
// keys (probe.h). No drawing waits for a terminal that has not answered yet,
// and one that does not answer in time is not asked again.

// What one question asks of the editor. Every callback is optional and is
// called only when the user asks for what it gives.
struct EditRequest {
  std::string_view Prompt;
  // Already on the line when the question starts, the cursor after it.
  std::string Initial;
  // Tab: the words the text before the cursor may be completed to, in the
  // order they are offered; asked on the first Tab. Without it Tab is typed.
  std::function<std::vector<std::string>()> Candidates;
  // In a list of words parted by these characters (scopes: "api,web"), Tab
  // completes the word after the last of them.
  std::wstring_view Separators;
  // Up and Down: the texts this question offers, in the order Down goes
  // through them, the first Up taking the last; asked on the first Up.
  // Without it Up offers nothing.
  std::function<std::vector<std::string>()> Recalled;
  // Lines drawn under the answer, a row for each line of the text, and
  // updated at every key (nothing when empty), given the answer as typed
  // and, within it, the line the cursor is on (all of it for an answer of one
  // line).
  std::function<std::string(std::string_view answer, std::string_view cursorLine)> Guidance;
  // The characters that end a word for Ctrl-W.
  bool (*IsSpace)(char32_t) = nullptr;
  // Whether the answer may have several lines: Alt-Enter, or Ctrl-V then
  // Ctrl-J, puts a line break in, and so does one in a paste. Elsewhere a
  // line break pasted or recalled becomes a space.
  bool Multiline = false;
};

// How an edited line ended.
enum class EditEnd {
  kNewline,     // Enter; the line holds a final line feed (and those of its
                // line breaks, when the answer may have several lines)
  kEndOfInput,  // the terminal hung up after some characters
  kNothing,     // the end-of-file key on an empty line, or a failed read
};

struct Editor;

// The editor, open on one terminal until it is destroyed.
class LineEditor {
 public:
  // Opens the editor for fd when it can be used there (see above); nullptr
  // otherwise.
  static std::unique_ptr<LineEditor> Open(int fd);

  // Gives the terminal back with the settings it had before the editor
  // opened, without discarding typed-ahead input, and frees the editor and
  // what it remembered for Ctrl-R.
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // Reads one answer, showing the prompt itself; the line goes into *line.
  EditEnd Read(const EditRequest& request, std::string* line);

 private:
  explicit LineEditor(std::unique_ptr<Editor> editor);
  std::unique_ptr<Editor> editor_;
};

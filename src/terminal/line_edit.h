#pragma once

// What the editor's own keys do to the line, the cursor and the kill text,
// apart from libedit: each command is a function of the line as it is, so that
// it can be tried without a terminal. keys.cc gives libedit's line what they
// return. Characters are measured in the current character type (CtypeScope).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The line as the keys see it: its characters and the cursor, an index into
// them (Text.size() at the end).
struct LineView {
  std::wstring_view Text;
  size_t Cursor = 0;
};

// What a command does to the line: the characters [From, To) replaced by
// Insert, then the cursor at Cursor. A move of the cursor replaces nothing.
struct LineChange {
  size_t From = 0;
  size_t To = 0;
  std::wstring Insert;
  size_t Cursor = 0;
  bool operator==(const LineChange&) const = default;
};

// The characters that end a word for Ctrl-W and that completion skips; when
// nullptr, the space and the tab. A line break always does.
using SpaceTest = bool (*)(char32_t);

// A line break in an answer of several lines, as the line holds it: a
// noncharacter, which no key and no paste puts there, because libedit's
// incremental search writes a line feed and a line of its own after the line.
inline constexpr wchar_t kLineBreak = 0xFDD0;

// Whether c is a control character (C0, DEL or C1).
bool IsControl(wchar_t c);

// Text put on the line from elsewhere (a paste, an answer to start with or
// recalled) as it is to be typed: a line break (CR, LF or CR LF) becomes
// kLineBreak where the answer may have several lines, else a space; a tab
// becomes a space; other control characters and kLineBreak itself are dropped.
std::wstring AsTyped(std::wstring_view text, bool multiline);

// The line as it is shown and taken: each kLineBreak a line feed where the
// answer may have several lines, else a space (one recalled by Ctrl-R).
std::wstring Shown(std::wstring_view line, bool multiline);

// A character here is one the user sees, a cluster of graphemes.h: a letter
// with its combining marks, a flag, an emoji with its skin tone or joined to
// others, a Hangul syllable in jamo. The cursor moves over, and erasing
// takes, all of it together.

// The characters from at back to the start of the character before it; from
// inside one (typing can join characters), back to its start. 0 at the start.
size_t CharacterBefore(std::wstring_view text, size_t at);

// The characters from at to the end of the character under it: marks without
// a character of their own are passed over first, as the shells do. 0 at the
// end.
size_t CharacterUnder(std::wstring_view text, size_t at);

// The commands that change only the line: nothing when there is nothing to
// do, which the terminal answers with a beep.
enum class LineCommand {
  kLeft,           // Left, Ctrl-B
  kRight,          // Right, Ctrl-F
  kErasePrevious,  // Backspace
  kDeleteNext,     // Delete, and Ctrl-D on a line that is not empty
};
std::optional<LineChange> Edit(LineView line, LineCommand command);

// Which keys came since the last command that looks back at the keys before
// it (a kill, Tab), and which one that was.
class KeyTrail {
 public:
  enum Command { kOther, kKill, kTab };

  // A key read; only the last few are kept.
  void Read(wchar_t key);
  // A command of this kind ran: the keys start again from here.
  void Mark(Command command);
  // Whether the last such command was of this kind and the keys read since
  // are exactly one of the given key sequences: nothing else came between.
  bool Follows(Command command, const std::vector<std::wstring>& keys) const;

 private:
  std::wstring recent_;
  Command last_ = kOther;
};

// The kills and Ctrl-Y.
enum class KillCommand {
  kSpaceWord,    // Ctrl-W: white space back, then back to the previous white space
  kWordBack,     // Alt-Backspace: back over what is not a word, then the word
  kWordForward,  // Alt-D: the same forward
  kToEnd,        // Ctrl-K
  kToStart,      // Ctrl-U
};

// What the kills took, for Ctrl-Y. Kills that follow each other make one
// kill, as in the shells: what a kill back takes goes before it, what a kill
// forward takes after it.
class KillRing {
 public:
  // The change the kill makes; nothing when it takes nothing, and then the
  // next kill starts afresh. trail says whether it follows another kill:
  // whether only one of killKeys, the keys bound to kills, came since.
  std::optional<LineChange> Kill(LineView line, KillCommand command, SpaceTest isSpace,
                                 KeyTrail* trail, const std::vector<std::wstring>& killKeys);
  // Ctrl-Y: what the last kills took, put in at the cursor.
  std::optional<LineChange> Yank(LineView line) const;

 private:
  std::wstring killed_;
};

// Tab: the word before the cursor (from the line's first character that is
// not white space, or from after the last of separators before the cursor
// and the white space after it) completed to the longest beginning the
// candidates it begins share; in a list, a candidate already named before
// the word is not offered again.
struct Completion {
  enum Outcome {
    kNoWord,     // white space just before the cursor
    kNoMatch,    // no candidate begins with the word
    kCompleted,  // Insert is added; Matches holds more than one when a choice is left
    kComplete,   // the word is the one candidate's beginning already, nothing to add
    kChoice,     // nothing to add and more than one candidate: Matches lists them
  };
  Outcome Result = kNoMatch;
  std::wstring Insert;
  std::vector<std::string> Matches;  // in the candidates' order
};
Completion Complete(LineView line, const std::vector<std::string>& candidates, SpaceTest isSpace,
                    std::wstring_view separators = {});

// Up and Down: earlier answers, oldest first, and the line as typed while an
// earlier one is shown.
class AnswerBrowser {
 public:
  // The answers to go through: those given earlier, then the one recalled
  // when there is one and it is not the same as the last.
  AnswerBrowser(std::vector<std::wstring> earlier, std::optional<std::wstring> recalled);
  // Up: the answer before the one shown, the line as typed kept on the first
  // step; nothing at the oldest.
  std::optional<std::wstring> Previous(std::wstring_view line);
  // Down: the answer after, and after the newest the line as typed.
  std::optional<std::wstring> Next();

 private:
  std::vector<std::wstring> answers_;
  size_t at_ = 0;
  std::wstring typed_;
};

#pragma once

// The open editor's parts, shared by editor.cc (opening, reading, drawing)
// and keys.cc (the editor's own key commands). libedit's callbacks are given
// only the EditLine*; they reach the editor through libedit's client data
// (EditorOf).

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <termios.h>

#include "base/fd.h"
#include "terminal/editor.h"
#include "terminal/input.h"
#include "terminal/library.h"
#include "terminal/line_edit.h"
#include "terminal/locale.h"
#include "terminal/probe.h"
#include "terminal/screen.h"

// A stream into memory, closed and freed with its owner: libedit draws into
// it, unseen.
class MemoryStream {
 public:
  MemoryStream() : file_(open_memstream(&buffer_, &size_)) {}
  ~MemoryStream();
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  FILE* File() const { return file_; }
  // What was written since the last Rewind, flushed.
  std::string_view Contents();
  void Rewind() { std::rewind(file_); }

 private:
  char* buffer_ = nullptr;
  size_t size_ = 0;
  FILE* file_;
};

// libedit's handle and its own duplicate of the terminal's descriptor, which
// is closed first: el_end sets the terminal with TCSAFLUSH, which would
// discard what was typed ahead, and with its descriptor closed that setting
// fails, harmlessly.
class EditLineHandle {
 public:
  EditLineHandle(const EditLibrary& lib, locale_t ctype) : lib_(lib), ctype_(ctype) {}
  ~EditLineHandle();
  EditLineHandle(const EditLineHandle&) = delete;
  EditLineHandle& operator=(const EditLineHandle&) = delete;

  // Takes a duplicate of fd; whether it could.
  bool Duplicate(int fd);
  // el_init on the duplicate, drawing into out; whether it opened.
  bool Open(FILE* out);
  EditLine* Get() const { return el_; }

 private:
  const EditLibrary& lib_;
  locale_t ctype_;
  UniqueFd fd_;
  EditLine* el_ = nullptr;
};

// The history Ctrl-R searches, ended with its owner.
class HistoryHandle {
 public:
  explicit HistoryHandle(const EditLibrary& lib) : lib_(lib), history_(lib.historyInit()) {}
  ~HistoryHandle();
  HistoryHandle(const HistoryHandle&) = delete;
  HistoryHandle& operator=(const HistoryHandle&) = delete;

  HistoryW* Get() const { return history_; }

 private:
  const EditLibrary& lib_;
  HistoryW* history_;
};

// Gives the terminal the settings saved, once armed, when its owner ends.
class SettingsRestore {
 public:
  SettingsRestore() = default;
  ~SettingsRestore();
  SettingsRestore(const SettingsRestore&) = delete;
  SettingsRestore& operator=(const SettingsRestore&) = delete;

  void Arm(int fd, const termios& settings) {
    fd_ = fd;
    settings_ = settings;
  }

 private:
  int fd_ = -1;
  termios settings_{};
};

// Sets the terminal, again after an interruption.
void SetTerminal(int fd, const termios& settings);

// What lives while one question is read; the next question starts from a
// new one.
struct Question {
  const EditRequest* Request = nullptr;
  std::wstring Prompt;
  bool Started = false;              // the initial text is on the line
  bool ClearScreen = false;          // Ctrl-L: the screen is cleared before the next drawing
  std::vector<std::string> Listing;  // the choices Tab listed, under the line
  KeyTrail Trail;
  std::optional<std::vector<std::string>> Candidates;  // asked on the first Tab
  std::optional<AnswerBrowser> Browser;                // made on the first Up
};

// libedit on the terminal: the library, the character type it runs in, the
// stream its own drawing goes to (unseen), the history Ctrl-R searches and
// its handle. Its members end in the reverse order: libedit first, then its
// history and the stream, then the character type is freed.
struct Libedit {
  Libedit(const EditLibrary& library, OwnedCtype utf8)
      : lib(library), ctype(std::move(utf8)), history(library), el(library, ctype.Get()) {}

  const EditLibrary& lib;
  const OwnedCtype ctype;
  MemoryStream sink;
  HistoryHandle history;
  EditLineHandle el;

  const LineInfoW* Line() const { return lib.line(el.Get()); }
  // The line as the keys see it.
  LineView View() const;
  // Gives libedit's line the change.
  void Apply(const LineChange& change);
  // Puts text in at the cursor.
  void Insert(const std::wstring& text) const;
};

// The open editor. Its members end in the reverse order of their
// declaration: libedit first, then the terminal's settings are given back.
struct Editor {
  Editor(const EditLibrary& library, int terminal, const termios& settings, OwnedCtype utf8)
      : fd(terminal),
        original(settings),
        edit(library, std::move(utf8)),
        probe(terminal, StandardLink(), 80) {}

  const int fd;             // the terminal it reads
  const termios original;   // its settings before, and between answers
  SettingsRestore restore;  // gives them back when the editor ends
  Libedit edit;             // the line, its keys and its history
  Screen screen{Moves{}};   // what is drawn of the question
  Probe probe;              // the terminal: its keys, its answers, its size
  KillRing kills;           // the kill text, which Ctrl-Y puts back in any question
  Question question;        // the question being read
};

// libedit's input (EL_GETCFN), also read by the commands that take the key
// after them: 1 and a key in *out, 0 when the terminal hung up, -1 when the
// read failed.
int ReadCharacter(EditLine* el, wchar_t* out);

// Carriage returns and line feeds as the terminal sent them: libedit's edit
// mode has the terminal swap the two (ICRNL and INLCR), so that Enter reads
// as a line feed and Ctrl-J as a carriage return. Typed-ahead lines left for
// the shell stay ended by line feeds that way.
class LineEnds {
 public:
  // The terminal's settings now.
  explicit LineEnds(int fd);
  template <typename Char>
  Char AsSent(Char c) const {
    if (swapped_ && (c == '\r' || c == '\n')) {
      return c == '\r' ? '\n' : '\r';
    }
    return c;
  }

 private:
  bool swapped_ = false;
};

// The rest of a bracketed paste, up to the terminal's mark of its end, as the
// terminal sent it; false when the terminal hung up first.
bool ReadPaste(Editor& editor, std::string* bytes);

// The editor whose line libedit passes to a callback.
Editor& EditorOf(EditLine* el);

// Binds the keys and adds the editor's own commands (keys.cc).
void ConfigureKeys(Editor& editor);

#pragma once

// What the editor's parts share while it is open. One editor at most exists.

#include <cstdio>
#include <string>
#include <vector>

#include <termios.h>

#include "terminal/editor.h"
#include "terminal/library.h"
#include "terminal/locale.h"
#include "terminal/screen.h"

struct Session {
  bool open = false;
  const EditLibrary* lib = nullptr;
  int fd = -1;        // the input descriptor it reads, a terminal
  int editFd = -1;    // libedit's own duplicate of fd; see EndEditing
  int declined = -1;  // a descriptor found unfit, so not examined again
  locale_t ctype = locale_t{};
  EditLine* el = nullptr;
  HistoryW* history = nullptr;  // for Ctrl-R
  termios original{};
  FILE* sink = nullptr;  // where libedit's own drawing goes, unseen
  char* sinkBuffer = nullptr;
  size_t sinkSize = 0;
  Screen screen{Moves{}};

  // The question being read.
  const EditRequest* request = nullptr;
  std::wstring prompt;
  bool started = false;  // the initial text is on the line
  bool clearScreen = false;
  std::vector<std::string> listing;  // the choices Tab listed, under the line

  // Keys read since the last command that looks back at the keys before it
  // (a kill, Tab), and which one that was.
  std::wstring recent;
  int lastCommand = 0;

  // Kills and yanks.
  std::wstring killed;

  // Up and Down: what the question offers, and where Up has got to.
  std::vector<std::wstring> browse;
  size_t browseAt = 0;
  std::wstring edited;  // the line as typed, while Up shows another
  bool recallAsked = false;

  std::vector<std::string> candidates;
  bool candidatesAsked = false;
};

extern Session session;

// Binds the keys and adds the editor's own commands (keys.cc).
void ConfigureKeys(EditLine* el);

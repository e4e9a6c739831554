#pragma once

#include <cstdio>

#include <histedit.h>

// The calls the editor makes into libedit (and the terminal library it
// brings). A shared build loads libedit only when the editor is first opened,
// so that a run without a terminal maps no more than before; a static build
// has it linked in.
struct EditLibrary {
  EditLine* (*init)(const char*, FILE*, FILE*, FILE*, int, int, int);
  void (*end)(EditLine*);
  const wchar_t* (*gets)(EditLine*, int*);
  int (*set)(EditLine*, int, ...);
  int (*get)(EditLine*, int, ...);
  const LineInfoW* (*line)(EditLine*);
  int (*cursor)(EditLine*, int);
  int (*insert)(EditLine*, const wchar_t*);
  void (*erase)(EditLine*, int);
  HistoryW* (*historyInit)();
  int (*history)(HistoryW*, HistEventW*, int, ...);
  void (*historyEnd)(HistoryW*);
  int (*termEntry)(char*, const char*);  // tgetent
};

// The library, loaded on the first call; nullptr when it cannot be had, and
// then the answers are read as plain lines.
const EditLibrary* LoadEditLibrary();

#include "terminal/signals.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "base/io.h"

// The only mutable state at namespace scope in the editor, here because a
// signal handler must reach it: what the handlers set, and below, what they
// need, set before they are installed.
volatile sig_atomic_t windowResized = 0;
volatile sig_atomic_t programResumed = 0;

namespace {

int signalFd = -1;
termios signalOriginal{};
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t pasteMarked = 0;  // bracketed paste is asked for
// What an ending signal writes first, prepared beforehand (SetEndingNote).
char endingNote[256];
size_t endingNoteSize = 0;

constexpr char kPasteOn[] = "\033[?2004h";
constexpr char kPasteOff[] = "\033[?2004l";

// Written from a handler, where only write itself may be called.
void WriteRaw(const char* text, size_t size) {
  while (size > 0) {
    ssize_t n = write(1, text, size);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;
    }
    text += n;
    size -= static_cast<size_t>(n);
  }
}

int wakeRead = -1;
int wakeWrite = -1;

// Written from a handler: the byte that wakes the wait (SignalWake).
void Wake() {
  if (wakeWrite >= 0) {
    int savedErrno = errno;
    char byte = 1;
    (void)!write(wakeWrite, &byte, 1);  // a full pipe is awake already
    errno = savedErrno;
  }
}

void OnEndingSignal(int sig);
void OnSuspend(int sig);
void OnResize(int) {
  windowResized = 1;
  Wake();
}
void OnContinue(int) { continued = 1; }

struct Handled {
  int sig;
  void (*handler)(int);
  struct sigaction saved;
  bool installed;
};
Handled handled[] = {
    {SIGINT, OnEndingSignal, {}, false},  {SIGQUIT, OnEndingSignal, {}, false},
    {SIGTERM, OnEndingSignal, {}, false}, {SIGHUP, OnEndingSignal, {}, false},
    {SIGTSTP, OnSuspend, {}, false},      {SIGWINCH, OnResize, {}, false},
    {SIGCONT, OnContinue, {}, false},
};

const struct sigaction* Saved(int sig) {
  for (const Handled& h : handled) {
    if (h.sig == sig) {
      return &h.saved;
    }
  }
  return nullptr;
}

// Sets the terminal even from the background. Run as "git cmsg", git (our
// parent, in our process group) stops at the same key as we do, and the shell,
// which waits only for git, may take the terminal back before this runs;
// setting it would then stop us by SIGTTOU right here, and the continue of
// "fg" would run on into the stop below, leaving us stopped after fg.
void SetFromAnywhere(const termios& settings) {
  sigset_t ttou;
  sigset_t before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &before);
  tcsetattr(signalFd, TCSADRAIN, &settings);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void OnEndingSignal(int sig) {
  if (endingNoteSize > 0) {
    WriteRaw(endingNote, endingNoteSize);
  }
  if (pasteMarked) {
    WriteRaw(kPasteOff, sizeof kPasteOff - 1);
  }
  SetFromAnywhere(signalOriginal);
  sigaction(sig, Saved(sig), nullptr);
  raise(sig);  // blocked until this handler returns, then acted on
}

void OnSuspend(int sig) {
  int savedErrno = errno;
  continued = 0;
  termios editing;
  bool haveEditing = tcgetattr(signalFd, &editing) == 0;
  if (pasteMarked) {
    WriteRaw(kPasteOff, sizeof kPasteOff - 1);
  }
  SetFromAnywhere(signalOriginal);
  struct sigaction ours;
  sigaction(sig, Saved(sig), &ours);
  raise(sig);  // pending: blocked while this handler runs
  // Continued already ("fg" came before this program stopped, as git's stop
  // let the shell go on): the pending stop is dropped, or it would stop
  // after fg.
  if (continued) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(sig, &ignore, nullptr);
  }
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigset_t before;
  sigprocmask(SIG_UNBLOCK, &only, &before);  // stops here until continued
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(sig, &ours, nullptr);
  if (haveEditing) {
    // Continued in the background, this stops by SIGTTOU until "fg".
    tcsetattr(signalFd, TCSADRAIN, &editing);
  }
  if (pasteMarked) {
    WriteRaw(kPasteOn, sizeof kPasteOn - 1);
  }
  programResumed = 1;
  Wake();
  errno = savedErrno;
}

// The handlers while a count is drawn below the cursor, and what they
// replaced.
struct Clearing {
  int sig;
  struct sigaction saved;
  bool installed;
};
Clearing clearing[] = {
    {SIGINT, {}, false}, {SIGQUIT, {}, false}, {SIGTERM, {}, false}, {SIGHUP, {}, false}};

void OnEndingWhileCounting(int sig) {
  constexpr char kClear[] = "\033[J";
  WriteRaw(kClear, sizeof kClear - 1);
  for (Clearing& c : clearing) {
    if (c.sig == sig) {
      sigaction(sig, &c.saved, nullptr);
    }
  }
  raise(sig);  // blocked until this handler returns, then acted on
}

}  // namespace

void ClearBelowOnEndingSignal(bool on) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  for (const Clearing& c : clearing) {
    sigaddset(&action.sa_mask, c.sig);
  }
  action.sa_handler = OnEndingWhileCounting;
  action.sa_flags = SA_RESTART;  // the wait for git goes on as before
  for (Clearing& c : clearing) {
    if (on && !c.installed) {
      c.installed = sigaction(c.sig, nullptr, &c.saved) == 0 && c.saved.sa_handler != SIG_IGN &&
                    sigaction(c.sig, &action, nullptr) == 0;
    } else if (!on && c.installed) {
      sigaction(c.sig, &c.saved, nullptr);
      c.installed = false;
    }
  }
}

int SignalWake() {
  if (wakeRead < 0) {
    int ends[2];
    if (pipe(ends) != 0) {
      return -1;
    }
    for (int end : ends) {
      fcntl(end, F_SETFD, FD_CLOEXEC);
      fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    wakeRead = ends[0];
    wakeWrite = ends[1];
  }
  return wakeRead;
}

void InstallHandlers(int fd, const termios& original) {
  signalFd = fd;
  signalOriginal = original;
  windowResized = 0;
  programResumed = 0;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  for (const Handled& h : handled) {
    // One handler at a time; but a continue must reach OnSuspend.
    if (h.sig != SIGCONT) {
      sigaddset(&action.sa_mask, h.sig);
    }
  }
  action.sa_flags = 0;  // no SA_RESTART: the read is interrupted, to redraw
  for (Handled& h : handled) {
    h.installed = false;
    if (sigaction(h.sig, nullptr, &h.saved) != 0 || h.saved.sa_handler == SIG_IGN) {
      continue;
    }
    action.sa_handler = h.handler;
    h.installed = sigaction(h.sig, &action, nullptr) == 0;
  }
}

void RemoveHandlers() {
  for (Handled& h : handled) {
    if (h.installed) {
      sigaction(h.sig, &h.saved, nullptr);
      h.installed = false;
    }
  }
}

void SetEndingNote(std::string_view note) {
  // What is under the cursor goes (the guidance, a listing), and the note
  // stands on the next row, ended for a terminal whose output is raw.
  constexpr std::string_view kClear = "\033[J\r\n";
  endingNoteSize = 0;
  if (note.ends_with('\n')) {
    note.remove_suffix(1);
  }
  if (kClear.size() + note.size() + 2 <= sizeof endingNote) {
    std::string_view parts[] = {kClear, note, "\r\n"};
    for (std::string_view part : parts) {
      part.copy(endingNote + endingNoteSize, part.size());
      endingNoteSize += part.size();
    }
  }
}

void BracketedPaste(bool on) {
  // The flag is set before it is turned on and cleared before it is turned
  // off, so that a handler running in between never leaves it on for the
  // shell.
  pasteMarked = on ? 1 : 0;
  WriteOut(on ? kPasteOn : kPasteOff);
}

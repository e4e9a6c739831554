/*
 * Turns errno values and signal numbers into short phrases that fit inside a one-line message.
 * SystemFailure puts the operation and path in front of what ErrnoText returns. SignalText only
 * picks the source text and leaves the choice of words to SignalWording, which falls back from the
 * system's text to the table and last to the bare number.
 */
#include "base/failure.h"

#include <string.h>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// The platform's description with its first letter made lower case, unless
// the word is an abbreviation ("CPU time limit exceeded" stays).
std::string LowerFirst(std::string_view text) {
  std::string s(text);
  if (s.size() >= 2 && s[0] >= 'A' && s[0] <= 'Z' && s[1] >= 'a' && s[1] <= 'z') {
    s[0] = static_cast<char>(s[0] - 'A' + 'a');
  }
  return s;
}

bool StartsWith(const char* text, std::string_view prefix) {
  // substr clamps to the length of text, so a text shorter than prefix compares unequal instead of
  // throwing.
  return text != nullptr && std::string_view(text).substr(0, prefix.size()) == prefix;
}

// The standard signals in the words strsignal uses on glibc, for systems whose
// own texts have another form or are missing. The XSI ones may be absent.
struct SignalName {
  int Sig;
  const char* Text;
};
// Searched linearly by number, so order does not matter; texts keep their capital because
// LowerFirst is applied on the way out.
const SignalName kSignalNames[] = {
    {SIGHUP, "Hangup"},
    {SIGINT, "Interrupt"},
    {SIGQUIT, "Quit"},
    {SIGILL, "Illegal instruction"},
#ifdef SIGTRAP
    {SIGTRAP, "Trace/breakpoint trap"},
#endif
    {SIGABRT, "Aborted"},
    {SIGBUS, "Bus error"},
    {SIGFPE, "Floating point exception"},
    {SIGKILL, "Killed"},
    {SIGUSR1, "User defined signal 1"},
    {SIGSEGV, "Segmentation fault"},
    {SIGUSR2, "User defined signal 2"},
    {SIGPIPE, "Broken pipe"},
    {SIGALRM, "Alarm clock"},
    {SIGTERM, "Terminated"},
    {SIGCHLD, "Child exited"},
    {SIGCONT, "Continued"},
    {SIGSTOP, "Stopped (signal)"},
    {SIGTSTP, "Stopped"},
    {SIGTTIN, "Stopped (tty input)"},
    {SIGTTOU, "Stopped (tty output)"},
    {SIGURG, "Urgent I/O condition"},
#ifdef SIGXCPU
    {SIGXCPU, "CPU time limit exceeded"},
#endif
#ifdef SIGXFSZ
    {SIGXFSZ, "File size limit exceeded"},
#endif
#ifdef SIGVTALRM
    {SIGVTALRM, "Virtual timer expired"},
#endif
#ifdef SIGPROF
    {SIGPROF, "Profiling timer expired"},
#endif
#ifdef SIGSYS
    {SIGSYS, "Bad system call"},
#endif
};

}  // namespace

std::string ErrnoText(int err) {
  // Overwrites the caller's errno, so code that still needs it must save it first.
  errno = 0;
  const char* text = std::strerror(err);
  if (text == nullptr || *text == '\0' || StartsWith(text, "Unknown error")) {
    return "errno " + std::to_string(err);
  }
  return LowerFirst(text);
}

Failure SystemFailure(std::string_view op, std::string_view path, int err) {
  std::string text(op);
  if (!path.empty()) {
    text.append(" ").append(path);
  }
  return Failure{text.append(": ").append(ErrnoText(err))};
}

std::string SignalWording(int sig, const char* text) {
  // Replacing null here matters because a string_view cannot be built from a null pointer.
  if (text == nullptr || StartsWith(text, "Unknown signal")) {
    text = "";
  }
  std::string_view own(text);
  const std::string number = ": " + std::to_string(sig);
  // The strict size test means a text of just ": 9" does not count, so the cut below always leaves
  // a name. For signal 9, "Killed: 9" is numbered and the table supplies "killed".
  bool numbered = own.size() > number.size() && own.ends_with(number);
  if (!own.empty() && !numbered) {
    return LowerFirst(own);
  }
  for (const SignalName& name : kSignalNames) {
    if (name.Sig == sig) {
      return LowerFirst(name.Text);
    }
  }
  if (numbered) {
    return LowerFirst(own.substr(0, own.size() - number.size()));
  }
  return "signal " + std::to_string(sig);
}

std::string SignalText(int sig) {
  return SignalWording(sig, USE_STRSIGNAL_TEXTS ? strsignal(sig) : nullptr);
}

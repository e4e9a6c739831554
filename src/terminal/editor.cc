#include "terminal/editor.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "base/io.h"
#include "terminal/session.h"
#include "terminal/signals.h"

Session session;

namespace {

void SetTerminal(int fd, const termios& settings) {
  while (tcsetattr(fd, TCSADRAIN, &settings) != 0 && errno == EINTR) {
  }
}

const char* Capability(EditLine* el, const char* name) {
  char* value = nullptr;
  session.lib->get(el, EL_GETTC, name, &value, nullptr);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// The terminal's own sequences where its description has them.
Moves TerminalMoves(EditLine* el) {
  Moves moves;
  if (const char* up = Capability(el, "up")) {
    moves.Up = up;
  }
  if (const char* right = Capability(el, "nd")) {
    moves.Right = right;
  }
  if (const char* clear = Capability(el, "cd")) {
    moves.ClearDown = clear;
  }
  if (const char* clear = Capability(el, "cl")) {
    moves.ClearScreen = clear;
  }
  return moves;
}

int Columns() {
  winsize size{};
  if (ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  int columns = 0;
  session.lib->get(session.el, EL_GETTC, "co", &columns, nullptr);
  return columns > 0 ? columns : 80;
}

// Whether more input is already waiting: then what is on the screen can wait
// too, and a paste is drawn once, not once per key.
bool InputWaiting() {
  pollfd ready = {.fd = session.fd, .events = POLLIN};
  return poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0;
}

// libedit draws into a memory stream nobody sees; its beeps are passed on.
void PassOnBeeps() {
  std::fflush(session.sink);
  if (session.sinkSize > 0 && std::memchr(session.sinkBuffer, '\a', session.sinkSize) != nullptr) {
    WriteOut("\a");
  }
  std::rewind(session.sink);
}

// The choices Tab listed, as rows under the line.
void AddListing(int width, std::vector<std::string>* below) {
  constexpr size_t kMaxRows = 5;
  std::string row;
  for (size_t i = 0; i < session.listing.size(); ++i) {
    std::string next = row.empty() ? session.listing[i] : row + "  " + session.listing[i];
    if (!row.empty() && FitColumns(next, width - 1).size() < next.size()) {
      if (below->size() + 1 == kMaxRows + (below->empty() ? 0 : 1)) {
        below->push_back(row + "  …");
        return;
      }
      below->push_back(row);
      next = session.listing[i];
    }
    row = std::move(next);
  }
  if (!row.empty()) {
    below->push_back(row);
  }
}

void Render() {
  PassOnBeeps();
  if (session.clearScreen) {
    session.clearScreen = false;
    WriteOut(session.screen.Clear());
  }
  const LineInfoW* info = session.lib->line(session.el);
  std::wstring_view line(info->buffer, static_cast<size_t>(info->lastchar - info->buffer));
  int width = Columns();
  Frame frame = LayOut(session.prompt, line, width);
  std::vector<std::string> below;
  // An incremental search shows its own line under the answer.
  if (session.request->Guidance && line.find(L'\n') == std::wstring_view::npos) {
    std::string text;
    AppendNarrow(line, &text);
    std::string guidance = session.request->Guidance(text);
    if (!guidance.empty()) {
      below.push_back(std::move(guidance));
    }
  }
  if (!session.listing.empty()) {
    AddListing(width, &below);
  }
  WriteOut(session.screen.Draw(frame, below, static_cast<size_t>(info->cursor - info->buffer)));
}

// libedit's input: one byte per read() from the terminal, so nothing typed
// ahead is taken from the descriptor before the line that needs it, decoded
// as UTF-8. A bad byte is dropped: it could not be shown. Before it waits for
// a key, the line is drawn as it now is.
int ReadCharacter(EditLine* el, wchar_t* out) {
  if (!session.started) {
    session.started = true;
    std::wstring initial = Widen(session.request->Initial);
    if (!initial.empty()) {
      session.lib->insert(el, initial.c_str());
    }
  }
  std::mbstate_t state{};
  bool partial = false;
  for (;;) {
    if (programResumed) {
      programResumed = 0;
      session.screen.Forget();  // the shell wrote its lines meanwhile
    }
    // A change of window size needs no more than drawing again: the width
    // the line is drawn at tells the screen what the terminal did.
    windowResized = 0;
    if (!partial && !InputWaiting()) {
      Render();
    }
    char byte = 0;
    ssize_t n = read(session.fd, &byte, 1);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {  // a non-blocking descriptor
        pollfd wait = {.fd = session.fd, .events = POLLIN};
        poll(&wait, 1, -1);
        continue;
      }
      return -1;
    }
    if (n == 0) {
      return 0;  // the terminal hung up
    }
    wchar_t c = 0;
    size_t got = std::mbrtowc(&c, &byte, 1, &state);
    if (got == static_cast<size_t>(-2)) {
      partial = true;
      continue;
    }
    if (got == static_cast<size_t>(-1)) {
      state = std::mbstate_t{};
      // A sequence cut short: this byte may begin the next character.
      if (partial) {
        partial = false;
        got = std::mbrtowc(&c, &byte, 1, &state);
        if (got == static_cast<size_t>(-2)) {
          partial = true;
          continue;
        }
      }
      if (got == static_cast<size_t>(-1)) {
        state = std::mbstate_t{};
        continue;
      }
    }
    if (c != L'\t') {
      session.listing.clear();
    }
    if (session.recent.size() >= 8) {
      session.recent.erase(0, 1);
    }
    session.recent.push_back(c);
    *out = c;
    return 1;
  }
}

// libedit's own drawing is not seen, so its prompt need not be the real one.
wchar_t* NoPrompt(EditLine*) {
  static wchar_t empty[] = L"";
  return empty;
}

void Configure(EditLine* el) {
  const EditLibrary& lib = *session.lib;
  lib.set(el, EL_EDITOR, L"emacs");
  lib.set(el, EL_SIGNAL, 0);  // handled here instead, restoring the exact settings
  lib.set(el, EL_GETCFN, ReadCharacter);
  lib.set(el, EL_PROMPT, NoPrompt);
  if (session.history != nullptr) {
    lib.set(el, EL_HIST, lib.history, session.history);
  }
  ConfigureKeys(el);
}

void Close(EditLine* el, int editFd) {
  close(editFd);  // first, so el_end cannot flush typed-ahead input
  if (el != nullptr) {
    session.lib->end(el);
  }
}

bool Open(int fd) {
  if (fd == session.declined) {
    return false;
  }
  session.declined = fd;
  if (!isatty(fd) || !isatty(1)) {
    return false;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) {
    return false;
  }
  termios original;
  if (tcgetattr(fd, &original) != 0 || tcsetattr(fd, TCSADRAIN, &original) != 0) {
    return false;
  }
  const EditLibrary* lib = LoadEditLibrary();
  if (lib == nullptr) {
    return false;
  }
  session.lib = lib;
  char entry[4096];  // the size BSD termcap asks for; ncurses ignores it
  if (lib->termEntry(entry, term) != 1) {
    return false;
  }
  locale_t ctype = OpenUtf8Ctype();
  if (ctype == locale_t{}) {
    return false;
  }
  int editFd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  FILE* sink = open_memstream(&session.sinkBuffer, &session.sinkSize);
  if (editFd < 0 || sink == nullptr) {
    if (editFd >= 0) {
      close(editFd);
    }
    if (sink != nullptr) {
      std::fclose(sink);
    }
    std::free(session.sinkBuffer);
    session.sinkBuffer = nullptr;
    freelocale(ctype);
    return false;
  }

  CtypeScope scope(ctype);
  EditLine* el = lib->init("git-cmsg", stdin, sink, stderr, editFd, 1, 2);
  // el_init sets the terminal to libedit's idea of its normal mode; between
  // answers it keeps exactly the user's.
  SetTerminal(fd, original);
  int editing = 0;
  if (el == nullptr || lib->get(el, EL_EDITMODE, &editing) != 0 || editing == 0) {
    Close(el, editFd);
    SetTerminal(fd, original);
    std::fclose(sink);
    std::free(session.sinkBuffer);
    session.sinkBuffer = nullptr;
    freelocale(ctype);
    return false;
  }
  session.open = true;
  session.fd = fd;
  session.editFd = editFd;
  session.ctype = ctype;
  session.el = el;
  session.sink = sink;
  session.original = original;
  session.screen = Screen(TerminalMoves(el));
  session.history = lib->historyInit();
  if (session.history != nullptr) {
    HistEventW event;
    lib->history(session.history, &event, H_SETSIZE, 100);
    lib->history(session.history, &event, H_SETUNIQUE, 1);
  }
  Configure(el);
  return true;
}

// The answer is remembered for Ctrl-R; Up and Down offer what the question
// gives (EditRequest::Recalled).
void Remember(std::wstring_view answer, bool blank) {
  if (blank) {
    return;
  }
  if (session.history != nullptr) {
    HistEventW event;
    std::wstring text(answer);
    session.lib->history(session.history, &event, H_ENTER, text.c_str());
  }
}

bool Blank(std::wstring_view text) {
  for (wchar_t c : text) {
    bool space = session.request->IsSpace != nullptr
                     ? session.request->IsSpace(static_cast<char32_t>(c))
                     : c == L' ' || c == L'\t';
    if (!space) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool OpenEditor(int fd) { return session.open ? session.fd == fd : Open(fd); }

bool ReadEdited(int fd, const EditRequest& request, std::string* line, EditEnd* end) {
  if (!OpenEditor(fd)) {
    return false;
  }
  line->clear();
  CtypeScope scope(session.ctype);
  session.request = &request;
  session.prompt = Widen(request.Prompt);
  session.started = false;
  session.clearScreen = false;
  session.listing.clear();
  session.recent.clear();
  session.lastCommand = 0;
  session.recallAsked = false;
  session.browse.clear();
  session.candidatesAsked = false;
  session.candidates.clear();

  InstallHandlers(session.fd, session.original);
  int count = 0;
  const wchar_t* got = session.lib->gets(session.el, &count);
  size_t n = got == nullptr || count <= 0 ? 0 : static_cast<size_t>(count);
  bool newline = n > 0 && got[n - 1] == L'\n';
  std::wstring_view taken(got == nullptr ? L"" : got, newline ? n - 1 : n);
  // The line as taken, with nothing under it, and the cursor on the next row.
  WriteOut(session.screen.Finish(LayOut(session.prompt, taken, Columns())));
  SetTerminal(session.fd, session.original);
  RemoveHandlers();

  AppendNarrow(taken, line);
  if (newline) {
    line->push_back('\n');
  }
  *end = n == 0 ? EditEnd::kNothing : newline ? EditEnd::kNewline : EditEnd::kEndOfInput;
  Remember(taken, Blank(taken));
  session.request = nullptr;
  return true;
}

void EndEditing() {
  session.declined = -1;
  if (!session.open) {
    return;
  }
  {
    CtypeScope scope(session.ctype);
    // el_end sets the terminal with TCSAFLUSH, which would discard what was
    // typed ahead; with its descriptor closed that setting fails, harmlessly,
    // and the terminal is given back here without a flush.
    Close(session.el, session.editFd);
    if (session.history != nullptr) {
      session.lib->historyEnd(session.history);
    }
  }
  std::fclose(session.sink);
  std::free(session.sinkBuffer);
  SetTerminal(session.fd, session.original);
  freelocale(session.ctype);
  const EditLibrary* lib = session.lib;
  session = Session{};
  session.lib = lib;
}

#include "dialogue/editor.h"

#include "dialogue/console.h"
#include "dialogue/text.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include <fcntl.h>
#include <histedit.h>
#include <locale.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// The termcap entry point of the terminal library libedit itself uses (ncurses'
// libtinfo here, the base system's elsewhere): 1 when TERM has an entry.
extern "C" int tgetent(char* buffer, const char* name);

namespace {

// Everything the open editor holds. One editor at most exists at a time.
struct Editor {
  bool open = false;
  int fd = -1;        // the input descriptor it reads, a terminal
  int editFd = -1;    // libedit's own duplicate of fd; see EndEditing
  int declined = -1;  // a descriptor found unfit, so not examined again
  locale_t ctype = locale_t{};
  EditLine* el = nullptr;
  HistoryW* history = nullptr;
  termios original{};
  std::wstring prompt;
  std::span<const std::string_view> completions;
};

Editor editor;

// What the signal handlers share with the reading code. They are installed
// only while an answer is read, after these are set.
int signalFd = -1;
termios signalOriginal{};
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;
volatile sig_atomic_t continued = 0;

// Makes the UTF-8 character type current for the editor's calls: libedit
// decodes, measures and encodes characters with the thread's locale.
class CtypeScope {
 public:
  explicit CtypeScope(locale_t ctype) : previous_(uselocale(ctype)) {}
  ~CtypeScope() { uselocale(previous_); }
  CtypeScope(const CtypeScope&) = delete;
  CtypeScope& operator=(const CtypeScope&) = delete;

 private:
  locale_t previous_;
};

// Whether a character type decodes UTF-8 to Unicode: asked of the type itself,
// since a static glibc names every codeset "ANSI_X3.4-1968" yet decodes right.
bool DecodesUtf8(locale_t ctype) {
  locale_t previous = uselocale(ctype);
  wchar_t c = 0;
  std::mbstate_t state{};
  size_t n = std::mbrtowc(&c, "\xe6\xa0\xb8", 3, &state);  // U+6838
  uselocale(previous);
  return n == 3 && c == 0x6838;
}

// A character type that decodes UTF-8, whatever the user's locale: the
// program's texts are always UTF-8. The user's own comes first when it is
// UTF-8; then the usual names of UTF-8 locales (C.UTF-8 on glibc, musl and
// FreeBSD, UTF-8 on macOS). Nothing else of the program's locale changes.
locale_t OpenUtf8Ctype() {
  static const char* const kNames[] = {"",      "C.UTF-8",     "C.utf8",
                                       "UTF-8", "en_US.UTF-8", "en_US.utf8"};
  for (const char* name : kNames) {
    locale_t ctype = newlocale(LC_CTYPE_MASK, name, locale_t{});
    if (ctype == locale_t{}) {
      continue;
    }
    if (DecodesUtf8(ctype)) {
      return ctype;
    }
    freelocale(ctype);
  }
  return locale_t{};
}

// The program's UTF-8 text as wide characters, in the editor's character type.
std::wstring Widen(std::string_view text) {
  std::wstring wide;
  std::mbstate_t state{};
  while (!text.empty()) {
    wchar_t c = 0;
    size_t n = std::mbrtowc(&c, text.data(), text.size(), &state);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
      state = std::mbstate_t{};
      n = 1;  // never in the program's own texts; skipped
    } else {
      wide.push_back(c);
      if (n == 0) {
        n = 1;
      }
    }
    text.remove_prefix(n);
  }
  return wide;
}

void AppendNarrow(const wchar_t* text, size_t count, std::string* out) {
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (size_t i = 0; i < count; ++i) {
    size_t n = std::wcrtomb(bytes, text[i], &state);
    if (n == static_cast<size_t>(-1)) {
      state = std::mbstate_t{};
      continue;
    }
    out->append(bytes, n);
  }
}

void SetTerminal(int fd, const termios& settings) {
  while (tcsetattr(fd, TCSADRAIN, &settings) != 0 && errno == EINTR) {
  }
}

// ---- Signals, while an answer is read ----

void OnEndingSignal(int sig);
void OnSuspend(int sig);
void OnContinue(int sig);
void OnResize(int sig);

// The signals handled while an answer is read, and what they had before.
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

// Gives the terminal the user's settings back from a signal handler, even
// from the background. Run as `git cmsg`, git is in the same process group and
// stops at once, and the shell may take the terminal back while this program
// is still in its handler; setting the terminal then would stop the program on
// SIGTTOU, so that it stops again after fg. Blocked, SIGTTOU lets it through
// (not every shell sets the terminal back itself).
void RestoreFromHandler() {
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &ttou, &before);
  tcsetattr(signalFd, TCSADRAIN, &signalOriginal);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

// An interrupt, quit, termination or hang-up: the terminal gets its settings
// back, and the signal ends the program as it would have without the editor.
void OnEndingSignal(int sig) {
  RestoreFromHandler();
  sigaction(sig, Saved(sig), nullptr);
  raise(sig);  // blocked until this handler returns, then acted on
}

// A suspension: the terminal gets its settings back while the program is
// stopped, and the editor's again when it continues; the line is then redrawn.
void OnSuspend(int sig) {
  int savedErrno = errno;
  continued = 0;
  termios editing;
  bool haveEditing = tcgetattr(signalFd, &editing) == 0;
  RestoreFromHandler();
  struct sigaction ours;
  sigaction(sig, Saved(sig), &ours);
  raise(sig);  // pending: blocked while this handler runs
  // Continued already (fg came before this program stopped, as git's stop
  // let it): the pending stop is dropped, or it would stop after fg.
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
    tcsetattr(signalFd, TCSADRAIN, &editing);
  }
  resumed = 1;
  errno = savedErrno;
}

void OnContinue(int) { continued = 1; }

void OnResize(int) { resized = 1; }

void InstallHandlers(int fd, const termios& original) {
  signalFd = fd;
  signalOriginal = original;
  resized = 0;
  resumed = 0;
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
    // A signal ignored when the program started stays ignored.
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

// ---- Redrawing after a change of window size ----

int Columns(EditLine* el) {
  int columns = 0;
  el_wget(el, EL_GETTC, "co", &columns, nullptr);
  return columns > 0 ? columns : 80;
}

const char* Capability(EditLine* el, const char* name) {
  char* value = nullptr;
  el_wget(el, EL_GETTC, name, &value, nullptr);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// Where libedit's layout (refresh.c) of the prompt and the line up to the
// cursor puts the cursor, on a screen a number of columns wide: the rows, each
// the display widths of the characters in it. A full row runs into the margin
// and the terminal wraps it; a row that ends early, because the next
// character is wide and does not fit, ends in a line feed. A terminal that
// rewraps lines to a new width (as most now do) joins the first kind again
// and keeps the second apart.
class Layout {
 public:
  explicit Layout(int columns) : columns_(columns), rows_(1) {}

  void Character(wchar_t c, bool inLine) {
    if (inLine && c == L'\t') {
      do {
        Put(1);
      } while (column_ % 8 != 0);
    } else if (inLine && c < 0x100 && std::iswcntrl(static_cast<wint_t>(c))) {
      Put(1);  // ^X
      Put(1);
    } else if (!inLine || std::iswprint(static_cast<wint_t>(c))) {
      int width = wcwidth(c);
      Put(width < 0 ? 0 : width);
    } else {
      for (int i = 0; i < (c > 0xffff ? 8 : 7); ++i) {  // \U+XXXX
        Put(1);
      }
    }
  }

  // The rows between the prompt's first and the cursor once a terminal has
  // rewrapped the lines to a new width.
  int RowsAfterRewrap(int columns) const {
    int rows = 0;
    std::vector<int> line;
    for (size_t i = 0; i < rows_.size(); ++i) {
      line.insert(line.end(), rows_[i].begin(), rows_[i].end());
      if (i + 1 < rows_.size() && !full_[i]) {
        rows += Rewrapped(line, columns);
        line.clear();
      }
    }
    return rows + Rewrapped(line, columns) - 1;
  }

 private:
  void Put(int width) {
    if (column_ + width > columns_) {
      NextRow(false);  // a wide character that does not fit starts the next row
    }
    rows_.back().push_back(width);
    column_ += width;
    if (column_ >= columns_) {
      NextRow(true);
    }
  }

  void NextRow(bool full) {
    full_.push_back(full);
    rows_.emplace_back();
    column_ = 0;
  }

  static int Rewrapped(const std::vector<int>& row, int columns) {
    int rows = 1;
    int column = 0;
    for (int width : row) {
      if (column + width > columns) {
        ++rows;
        column = 0;
      }
      column += width;
    }
    return rows;
  }

  int columns_;
  int column_ = 0;
  std::vector<std::vector<int>> rows_;
  std::vector<bool> full_;  // for each row but the last: whether it ran into the margin
};

// The terminal has rewrapped what libedit drew: back to the row where the
// prompt now starts, clear from there down, and draw prompt and line anew.
void RedrawResized(EditLine* el) {
  Layout drawn(Columns(el));
  for (wchar_t c : editor.prompt) {
    drawn.Character(c, false);
  }
  const LineInfoW* line = el_wline(el);
  for (const wchar_t* p = line->buffer; p < line->cursor; ++p) {
    drawn.Character(*p, true);
  }
  el_resize(el);
  int rows = drawn.RowsAfterRewrap(Columns(el));
  std::string moves = "\r";
  if (const char* up = Capability(el, "up")) {
    for (int i = 0; i < rows; ++i) {
      moves += up;
    }
  }
  if (const char* clear = Capability(el, "cd")) {
    moves += clear;
  }
  WriteAll(1, moves);
  el_wset(el, EL_REFRESH);
}

// ---- Reading ----

// libedit's input: one byte per read() from the terminal, so nothing typed
// ahead is taken from the descriptor before the line that needs it, decoded
// as UTF-8. A bad byte is dropped: it could not be shown.
int ReadCharacter(EditLine* el, wchar_t* out) {
  std::mbstate_t state{};
  bool partial = false;
  for (;;) {
    if (resumed) {
      resumed = 0;
      el_wset(el, EL_REFRESH);  // the question again, on the line the shell left
    }
    if (resized) {
      resized = 0;
      RedrawResized(el);
    }
    char byte = 0;
    ssize_t n = read(editor.fd, &byte, 1);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {  // a non-blocking descriptor
        pollfd wait = {.fd = editor.fd, .events = POLLIN};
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
    *out = c;
    return 1;
  }
}

wchar_t* Prompt(EditLine*) { return editor.prompt.data(); }

// ---- Keys of our own ----

// A combining mark or another character of no width belongs to the one
// before it: the cursor moves over, and erasing takes, both together.
bool Attached(wchar_t c) { return c != L'\0' && wcwidth(c) == 0; }

// The characters from the cursor back to the start of the one before it.
int Before(const LineInfoW* line) {
  const wchar_t* p = line->cursor;
  if (p == line->buffer) {
    return 0;
  }
  --p;
  while (p > line->buffer && Attached(*p)) {
    --p;
  }
  return static_cast<int>(line->cursor - p);
}

// The characters from the cursor to the end of the one under it.
int Under(const LineInfoW* line) {
  const wchar_t* p = line->cursor;
  if (p == line->lastchar) {
    return 0;
  }
  ++p;
  while (p < line->lastchar && Attached(*p)) {
    ++p;
  }
  return static_cast<int>(p - line->cursor);
}

unsigned char Left(EditLine* el, int) {
  int n = Before(el_wline(el));
  if (n == 0) {
    return CC_ERROR;
  }
  el_cursor(el, -n);
  return CC_CURSOR;
}

unsigned char Right(EditLine* el, int) {
  int n = Under(el_wline(el));
  if (n == 0) {
    return CC_ERROR;
  }
  el_cursor(el, n);
  return CC_CURSOR;
}

unsigned char ErasePrevious(EditLine* el, int) {
  int n = Before(el_wline(el));
  if (n == 0) {
    return CC_ERROR;
  }
  el_wdeletestr(el, n);
  return CC_REFRESH;
}

// Delete: the character under the cursor; never the end of input.
unsigned char DeleteNext(EditLine* el, int) {
  int n = Under(el_wline(el));
  if (n == 0) {
    return CC_ERROR;
  }
  el_cursor(el, n);
  el_wdeletestr(el, n);
  return CC_REFRESH;
}

// The end-of-file key: the end of input on an empty line, else the character
// under the cursor is deleted.
unsigned char EndOrDelete(EditLine* el, int c) {
  const LineInfoW* line = el_wline(el);
  if (line->buffer == line->lastchar) {
    return CC_EOF;
  }
  return DeleteNext(el, c);
}

// Ctrl-W: erases the white space before the cursor, then back to the previous
// white space, as the terminal's own word erase and the shells' do.
unsigned char EraseWord(EditLine* el, int) {
  const LineInfoW* line = el_wline(el);
  const wchar_t* from = line->cursor;
  while (from > line->buffer && IsWhiteSpace(static_cast<char32_t>(from[-1]))) {
    --from;
  }
  while (from > line->buffer && !IsWhiteSpace(static_cast<char32_t>(from[-1]))) {
    --from;
  }
  int count = static_cast<int>(line->cursor - from);
  if (count == 0) {
    return CC_ERROR;
  }
  el_wdeletestr(el, count);
  return CC_REFRESH;
}

// Tab: at a question with completions, completes the text before the cursor
// to the longest beginning all the words it begins share (beeping when that
// leaves a choice or there is none); elsewhere it is typed as it is.
unsigned char Complete(EditLine* el, int) {
  if (editor.completions.empty()) {
    el_winsertstr(el, L"\t");
    return CC_REFRESH;
  }
  const LineInfoW* line = el_wline(el);
  std::string typed;
  AppendNarrow(line->buffer, static_cast<size_t>(line->cursor - line->buffer), &typed);
  std::string_view word = Trim(typed);
  if (!word.empty() && word.data() + word.size() != typed.data() + typed.size()) {
    return CC_ERROR;  // white space just before the cursor: no word to complete
  }
  std::string_view common;
  size_t matches = 0;
  for (std::string_view candidate : editor.completions) {
    if (!candidate.starts_with(word)) {
      continue;
    }
    if (matches++ == 0) {
      common = candidate;
    } else {
      size_t n = 0;
      while (n < common.size() && n < candidate.size() && common[n] == candidate[n]) {
        ++n;
      }
      common = common.substr(0, n);
    }
  }
  if (matches == 0) {
    return CC_ERROR;
  }
  if (common.size() > word.size()) {
    std::wstring rest = Widen(common.substr(word.size()));
    el_winsertstr(el, rest.c_str());
  }
  return matches == 1 ? CC_REFRESH : CC_REFRESH_BEEP;
}

void Bind(const wchar_t* key, const wchar_t* command) {
  el_wset(editor.el, EL_BIND, key, command, nullptr);
}

void Configure(EditLine* el) {
  el_wset(el, EL_EDITOR, L"emacs");
  el_wset(el, EL_SIGNAL, 0);  // handled here instead, restoring the exact settings
  el_wset(el, EL_GETCFN, ReadCharacter);
  el_wset(el, EL_PROMPT, Prompt);
  el_wset(el, EL_HIST, history_w, editor.history);

  el_wset(el, EL_ADDFN, L"cmsg-end-or-delete", L"End of input on an empty line, else delete",
          EndOrDelete);
  el_wset(el, EL_ADDFN, L"cmsg-delete-next", L"Delete the character under the cursor", DeleteNext);
  el_wset(el, EL_ADDFN, L"cmsg-erase-previous", L"Erase the character before the cursor",
          ErasePrevious);
  el_wset(el, EL_ADDFN, L"cmsg-left", L"Move back a character", Left);
  el_wset(el, EL_ADDFN, L"cmsg-right", L"Move forward a character", Right);
  el_wset(el, EL_ADDFN, L"cmsg-erase-word", L"Erase back to white space", EraseWord);
  el_wset(el, EL_ADDFN, L"cmsg-complete", L"Complete a commit type", Complete);

  // Every key the manual names is bound here, whatever libedit's defaults.
  Bind(L"^A", L"ed-move-to-beg");
  Bind(L"^E", L"ed-move-to-end");
  Bind(L"^B", L"cmsg-left");
  Bind(L"^F", L"cmsg-right");
  Bind(L"^H", L"cmsg-erase-previous");
  Bind(L"^?", L"cmsg-erase-previous");
  Bind(L"^D", L"cmsg-end-or-delete");
  // The terminal's own end-of-file key too, when it is another.
  cc_t eof = editor.original.c_cc[VEOF];
  if (eof != 0 && eof != 4 && eof < 0x80) {
    const wchar_t key[] = {static_cast<wchar_t>(eof), L'\0'};
    Bind(key, L"cmsg-end-or-delete");
  }
  Bind(L"^U", L"vi-kill-line-prev");
  Bind(L"^K", L"ed-kill-line");
  Bind(L"^W", L"cmsg-erase-word");
  Bind(L"^P", L"ed-prev-history");
  Bind(L"^N", L"ed-next-history");
  Bind(L"^I", L"cmsg-complete");
  Bind(L"^J", L"ed-newline");
  Bind(L"^M", L"ed-newline");
  // Arrows, Home, End and Delete, in the forms terminals send them.
  for (const wchar_t* prefix : {L"\\e[", L"\\eO"}) {
    std::wstring p = prefix;
    Bind((p + L"D").c_str(), L"cmsg-left");
    Bind((p + L"C").c_str(), L"cmsg-right");
    Bind((p + L"A").c_str(), L"ed-prev-history");
    Bind((p + L"B").c_str(), L"ed-next-history");
    Bind((p + L"H").c_str(), L"ed-move-to-beg");
    Bind((p + L"F").c_str(), L"ed-move-to-end");
  }
  Bind(L"\\e[1~", L"ed-move-to-beg");
  Bind(L"\\e[7~", L"ed-move-to-beg");
  Bind(L"\\e[4~", L"ed-move-to-end");
  Bind(L"\\e[8~", L"ed-move-to-end");
  Bind(L"\\e[3~", L"cmsg-delete-next");
}

bool Open(int fd) {
  if (fd == editor.declined) {
    return false;
  }
  editor.declined = fd;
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
  char entry[4096];  // the size BSD termcap asks for; ncurses ignores it
  if (tgetent(entry, term) != 1) {
    return false;
  }
  locale_t ctype = OpenUtf8Ctype();
  if (ctype == locale_t{}) {
    return false;
  }
  int editFd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (editFd < 0) {
    freelocale(ctype);
    return false;
  }

  CtypeScope scope(ctype);
  EditLine* el = el_init_fd("git-cmsg", stdin, stdout, stderr, editFd, 1, 2);
  // el_init sets the terminal to libedit's idea of its normal mode; between
  // answers it keeps exactly the user's.
  SetTerminal(fd, original);
  int editing = 0;
  if (el == nullptr || el_wget(el, EL_EDITMODE, &editing) != 0 || editing == 0) {
    close(editFd);  // first, so el_end cannot flush typed-ahead input
    if (el != nullptr) {
      el_end(el);
    }
    SetTerminal(fd, original);
    freelocale(ctype);
    return false;
  }
  editor.open = true;
  editor.fd = fd;
  editor.editFd = editFd;
  editor.ctype = ctype;
  editor.el = el;
  editor.original = original;
  editor.history = history_winit();
  if (editor.history != nullptr) {
    HistEventW event;
    history_w(editor.history, &event, H_SETSIZE, 100);
    history_w(editor.history, &event, H_SETUNIQUE, 1);
  }
  Configure(el);
  return true;
}

}  // namespace

bool ReadEdited(int fd, std::string_view prompt, std::span<const std::string_view> completions,
                std::string* line, LineEnd* end) {
  if (!editor.open && !Open(fd)) {
    return false;
  }
  if (editor.fd != fd) {
    return false;
  }
  line->clear();
  CtypeScope scope(editor.ctype);
  editor.prompt = Widen(prompt);
  editor.completions = completions;

  InstallHandlers(editor.fd, editor.original);
  int count = 0;
  const wchar_t* got = el_wgets(editor.el, &count);
  SetTerminal(editor.fd, editor.original);
  RemoveHandlers();

  if (got == nullptr || count <= 0) {
    *end = LineEnd::kNothing;
    return true;
  }
  size_t n = static_cast<size_t>(count);
  AppendNarrow(got, n, line);
  bool newline = got[n - 1] == L'\n';
  *end = newline ? LineEnd::kNewline : LineEnd::kEndOfInput;
  std::wstring remembered(got, newline ? n - 1 : n);
  if (editor.history != nullptr && !Trim(*line).empty()) {
    HistEventW event;
    history_w(editor.history, &event, H_ENTER, remembered.c_str());
  }
  return true;
}

void EndEditing() {
  editor.declined = -1;
  if (!editor.open) {
    return;
  }
  {
    CtypeScope scope(editor.ctype);
    // el_end sets the terminal with TCSAFLUSH, which would discard what was
    // typed ahead; with its descriptor closed that setting fails, harmlessly,
    // and the terminal is given back here without a flush.
    close(editor.editFd);
    el_end(editor.el);
    if (editor.history != nullptr) {
      history_wend(editor.history);
    }
  }
  SetTerminal(editor.fd, editor.original);
  freelocale(editor.ctype);
  editor = Editor{};
}

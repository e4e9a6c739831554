#include "terminal/editor.h"

#include <algorithm>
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
#include "terminal/editing.h"
#include "terminal/signals.h"

MemoryStream::~MemoryStream() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
  std::free(buffer_);
}

std::string_view MemoryStream::Contents() {
  std::fflush(file_);
  return {buffer_, size_};
}

EditLineHandle::~EditLineHandle() {
  fd_.Reset();  // first: see above
  if (el_ != nullptr) {
    CtypeScope scope(ctype_);
    lib_.end(el_);
  }
}

bool EditLineHandle::Duplicate(int fd) {
  fd_.Reset(fcntl(fd, F_DUPFD_CLOEXEC, 3));
  return fd_.Valid();
}

bool EditLineHandle::Open(FILE* out) {
  el_ = lib_.init("git-cmsg", stdin, out, stderr, fd_.Get(), 1, 2);
  return el_ != nullptr;
}

HistoryHandle::~HistoryHandle() {
  if (history_ != nullptr) {
    lib_.historyEnd(history_);
  }
}

SettingsRestore::~SettingsRestore() {
  if (fd_ >= 0) {
    SetTerminal(fd_, settings_);
  }
}

void SetTerminal(int fd, const termios& settings) {
  while (tcsetattr(fd, TCSADRAIN, &settings) != 0 && errno == EINTR) {
  }
}

LineView Editor::View() const {
  const LineInfoW* line = Line();
  return {std::wstring_view(line->buffer, static_cast<size_t>(line->lastchar - line->buffer)),
          static_cast<size_t>(line->cursor - line->buffer)};
}

void Editor::Apply(const LineChange& change) {
  EditLine* e = el.Get();
  auto cursor = [this] { return static_cast<long>(Line()->cursor - Line()->buffer); };
  auto moveTo = [&](size_t to) {
    if (long move = static_cast<long>(to) - cursor(); move != 0) {
      lib.cursor(e, static_cast<int>(move));
    }
  };
  moveTo(change.To);
  if (change.From != change.To) {
    lib.erase(e, static_cast<int>(change.To - change.From));
  }
  if (!change.Insert.empty()) {
    lib.insert(e, change.Insert.c_str());
  }
  moveTo(change.Cursor);
}

Editor& EditorOf(EditLine* el) {
  void* editor = nullptr;
  LoadEditLibrary()->get(el, EL_CLIENTDATA, &editor);
  return *static_cast<Editor*>(editor);
}

namespace {

const char* Capability(const Editor& editor, const char* name) {
  char* value = nullptr;
  editor.lib.get(editor.el.Get(), EL_GETTC, name, &value, nullptr);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// The terminal's own sequences where its description has them.
Moves TerminalMoves(const Editor& editor) {
  Moves moves;
  if (const char* up = Capability(editor, "up")) {
    moves.Up = up;
  }
  if (const char* right = Capability(editor, "nd")) {
    moves.Right = right;
  }
  if (const char* clear = Capability(editor, "cd")) {
    moves.ClearDown = clear;
  }
  if (const char* clear = Capability(editor, "cl")) {
    moves.ClearScreen = clear;
  }
  return moves;
}

int Columns(const Editor& editor) {
  winsize size{};
  if (ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  int columns = 0;
  editor.lib.get(editor.el.Get(), EL_GETTC, "co", &columns, nullptr);
  return columns > 0 ? columns : 80;
}

// Whether more input is already waiting: then what is on the screen can wait
// too, and keys pasted without the terminal marking them are drawn once, not
// once per key.
bool InputWaiting(int fd) {
  pollfd ready = {.fd = fd, .events = POLLIN};
  return poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0;
}

// libedit draws into a memory stream nobody sees; its beeps are passed on.
void PassOnBeeps(MemoryStream& sink) {
  std::string_view drawn = sink.Contents();
  if (drawn.find('\a') != std::string_view::npos) {
    WriteOut("\a");
  }
  sink.Rewind();
}

// The choices Tab listed, as rows under the line.
void AddListing(const std::vector<std::string>& listing, int width,
                std::vector<std::string>* below) {
  constexpr size_t kMaxRows = 5;
  std::string row;
  for (size_t i = 0; i < listing.size(); ++i) {
    std::string next = row.empty() ? listing[i] : row + "  " + listing[i];
    if (!row.empty() && FitColumns(next, width - 1).size() < next.size()) {
      if (below->size() + 1 == kMaxRows + (below->empty() ? 0 : 1)) {
        below->push_back(row + "  …");
        return;
      }
      below->push_back(row);
      next = listing[i];
    }
    row = std::move(next);
  }
  if (!row.empty()) {
    below->push_back(row);
  }
}

void Render(Editor& editor) {
  Question& question = editor.question;
  PassOnBeeps(editor.sink);
  if (question.ClearScreen) {
    question.ClearScreen = false;
    WriteOut(editor.screen.Clear());
  }
  LineView raw = editor.View();
  std::wstring line = Shown(raw.Text, question.Request->Multiline);
  int width = Columns(editor);
  Frame frame = LayOut(question.Prompt, line, width);
  std::vector<std::string> below;
  // An incremental search shows its own line under the answer.
  if (question.Request->Guidance && raw.Text.find(L'\n') == std::wstring_view::npos) {
    std::wstring_view shown = line;
    size_t begin = shown.substr(0, raw.Cursor).rfind(L'\n');
    begin = begin == std::wstring_view::npos ? 0 : begin + 1;
    size_t end = std::min(shown.find(L'\n', raw.Cursor), shown.size());
    std::string text;
    AppendNarrow(shown.substr(0, begin), &text);
    size_t lineStart = text.size();
    AppendNarrow(shown.substr(begin, end - begin), &text);
    size_t lineEnd = text.size();
    AppendNarrow(shown.substr(end), &text);
    std::string_view answer = text;
    std::string guidance =
        question.Request->Guidance(answer, answer.substr(lineStart, lineEnd - lineStart));
    if (!guidance.empty()) {
      below.push_back(std::move(guidance));
    }
  }
  if (!question.Listing.empty()) {
    AddListing(question.Listing, width, &below);
  }
  WriteOut(editor.screen.Draw(frame, below, raw.Cursor));
}

// One byte from the terminal: 1, or 0 when it hung up, -1 when the read
// failed. Before it waits, the line is drawn as it now is when draw is set.
int ReadByte(Editor& editor, char* byte, bool draw) {
  if (editor.typedAheadAt < editor.typedAhead.size()) {
    *byte = editor.typedAhead[editor.typedAheadAt++];
    if (editor.typedAheadAt == editor.typedAhead.size()) {
      editor.typedAhead.clear();
      editor.typedAheadAt = 0;
    }
    return 1;
  }
  for (;;) {
    if (programResumed) {
      programResumed = 0;
      editor.screen.Forget();  // the shell wrote its lines meanwhile
    }
    // A change of window size needs no more than drawing again: the width
    // the line is drawn at tells the screen what the terminal did.
    windowResized = 0;
    if (draw && !InputWaiting(editor.fd)) {
      Render(editor);
    }
    ssize_t n = read(editor.fd, byte, 1);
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
    return n == 0 ? 0 : 1;
  }
}

}  // namespace

// libedit's input: one byte per read() from the terminal, so nothing typed
// ahead is taken from the descriptor before the line that needs it, decoded
// as UTF-8. A bad byte is dropped: it could not be shown; so is a C1 control
// character, which no key sends. Before it waits for a key, the line is drawn
// as it now is.
int ReadCharacter(EditLine* el, wchar_t* out) {
  Editor& editor = EditorOf(el);
  Question& question = editor.question;
  if (!question.Started) {
    question.Started = true;
    std::wstring initial = AsTyped(Widen(question.Request->Initial), question.Request->Multiline);
    if (!initial.empty()) {
      editor.lib.insert(el, initial.c_str());
    }
  }
  std::mbstate_t state{};
  bool partial = false;
  for (;;) {
    char byte = 0;
    if (int n = ReadByte(editor, &byte, !partial); n <= 0) {
      return n;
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
    partial = false;
    if ((IsControl(c) && c >= 0x80) || c == kLineBreak) {
      continue;
    }
    if (c != L'\t') {
      question.Listing.clear();
    }
    question.Trail.Read(c);
    *out = c;
    return 1;
  }
}

LineEnds::LineEnds(int fd) {
  termios settings{};
  swapped_ = tcgetattr(fd, &settings) == 0 && (settings.c_iflag & ICRNL) != 0 &&
             (settings.c_iflag & INLCR) != 0;
}

// A paste is read in blocks, not a byte at a time, so that a large one takes
// no longer than the terminal needs to send it. What a block holds after the
// paste's end are keys typed after it, read before the terminal's next.
bool ReadPaste(Editor& editor, std::string* bytes) {
  constexpr std::string_view kEnd = "\033[201~";
  std::string& ahead = editor.typedAhead;
  bytes->assign(ahead, editor.typedAheadAt);
  ahead.clear();
  editor.typedAheadAt = 0;
  size_t searched = 0;
  bool ended = false;
  for (;;) {
    size_t end = bytes->find(kEnd, searched);
    if (end != std::string::npos) {
      ahead.assign(*bytes, end + kEnd.size());
      bytes->resize(end);
      ended = true;
      break;
    }
    searched = bytes->size() >= kEnd.size() ? bytes->size() - kEnd.size() + 1 : 0;
    char block[4096];
    ssize_t n = read(editor.fd, block, sizeof block);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd wait = {.fd = editor.fd, .events = POLLIN};
      poll(&wait, 1, -1);
      continue;
    }
    if (n <= 0) {
      break;  // the terminal hung up: what came is kept
    }
    bytes->append(block, static_cast<size_t>(n));
  }
  LineEnds ends(editor.fd);
  for (char& byte : *bytes) {
    byte = ends.AsSent(byte);
  }
  return ended;
}

namespace {

// libedit's own drawing is not seen, so its prompt need not be the real one.
wchar_t* NoPrompt(EditLine*) {
  static wchar_t empty[] = L"";
  return empty;
}

// Opens libedit on the terminal; whether it is ready to edit.
bool Start(Editor& editor) {
  const EditLibrary& lib = editor.lib;
  if (!editor.el.Duplicate(editor.fd) || editor.sink.File() == nullptr) {
    return false;
  }
  CtypeScope scope(editor.ctype.Get());
  editor.restore.Arm(editor.fd, editor.original);
  bool opened = editor.el.Open(editor.sink.File());
  // el_init sets the terminal to libedit's idea of its normal mode; between
  // answers it keeps exactly the user's.
  SetTerminal(editor.fd, editor.original);
  EditLine* el = editor.el.Get();
  int editing = 0;
  if (!opened || lib.get(el, EL_EDITMODE, &editing) != 0 || editing == 0) {
    return false;
  }
  editor.screen = Screen(TerminalMoves(editor));
  if (HistoryW* history = editor.history.Get()) {
    HistEventW event;
    lib.history(history, &event, H_SETSIZE, 100);
    lib.history(history, &event, H_SETUNIQUE, 1);
  }
  lib.set(el, EL_CLIENTDATA, &editor);
  lib.set(el, EL_EDITOR, L"emacs");
  lib.set(el, EL_SIGNAL, 0);  // handled here instead, restoring the exact settings
  lib.set(el, EL_GETCFN, ReadCharacter);
  lib.set(el, EL_PROMPT, NoPrompt);
  if (editor.history.Get() != nullptr) {
    lib.set(el, EL_HIST, lib.history, editor.history.Get());
  }
  ConfigureKeys(editor);
  return true;
}

bool Blank(const EditRequest& request, std::wstring_view text) {
  for (wchar_t c : text) {
    bool space = request.IsSpace != nullptr ? request.IsSpace(static_cast<char32_t>(c))
                                            : c == L' ' || c == L'\t';
    if (!space) {
      return false;
    }
  }
  return true;
}

// The answer is remembered for Ctrl-R, as the line holds it; Up and Down
// offer what the question gives (EditRequest::Recalled).
void Remember(Editor& editor, std::wstring_view answer) {
  if (HistoryW* history = editor.history.Get()) {
    HistEventW event;
    std::wstring text = AsTyped(answer, true);
    editor.lib.history(history, &event, H_ENTER, text.c_str());
  }
}

}  // namespace

std::unique_ptr<LineEditor> LineEditor::Open(int fd) {
  if (!isatty(fd) || !isatty(1)) {
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) {
    return nullptr;
  }
  termios original;
  if (tcgetattr(fd, &original) != 0 || tcsetattr(fd, TCSADRAIN, &original) != 0) {
    return nullptr;
  }
  const EditLibrary* lib = LoadEditLibrary();
  if (lib == nullptr) {
    return nullptr;
  }
  char entry[4096];  // the size BSD termcap asks for; ncurses ignores it
  if (lib->termEntry(entry, term) != 1) {
    return nullptr;
  }
  OwnedCtype ctype(OpenUtf8Ctype());
  if (ctype.Get() == locale_t{}) {
    return nullptr;
  }
  auto editor = std::make_unique<Editor>(*lib, fd, original, std::move(ctype));
  if (!Start(*editor)) {
    return nullptr;
  }
  return std::unique_ptr<LineEditor>(new LineEditor(std::move(editor)));
}

LineEditor::LineEditor(std::unique_ptr<Editor> editor) : editor_(std::move(editor)) {}

LineEditor::~LineEditor() = default;

EditEnd LineEditor::Read(const EditRequest& request, std::string* line) {
  Editor& editor = *editor_;
  line->clear();
  CtypeScope scope(editor.ctype.Get());
  editor.question = Question{.Request = &request, .Prompt = Widen(request.Prompt)};

  InstallHandlers(editor.fd, editor.original);
  BracketedPaste(true);
  int count = 0;
  const wchar_t* got = editor.lib.gets(editor.el.Get(), &count);
  size_t n = got == nullptr || count <= 0 ? 0 : static_cast<size_t>(count);
  bool newline = n > 0 && got[n - 1] == L'\n';
  std::wstring taken =
      Shown(std::wstring_view(got == nullptr ? L"" : got, newline ? n - 1 : n), request.Multiline);
  // The line as taken, with nothing under it, and the cursor on the next row.
  WriteOut(editor.screen.Finish(LayOut(editor.question.Prompt, taken, Columns(editor))));
  BracketedPaste(false);
  SetTerminal(editor.fd, editor.original);
  RemoveHandlers();

  AppendNarrow(taken, line);
  if (newline) {
    line->push_back('\n');
  }
  if (!Blank(request, taken)) {
    Remember(editor, taken);
  }
  editor.question = Question{};
  return n == 0 ? EditEnd::kNothing : newline ? EditEnd::kNewline : EditEnd::kEndOfInput;
}

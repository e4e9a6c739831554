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
#include "terminal/graphemes.h"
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

int Height() {
  winsize size{};
  return ioctl(1, TIOCGWINSZ, &size) == 0 ? size.ws_row : 0;
}

// How long the terminal is given to answer where its cursor is (it answers at
// once; the time is for a slow connection), and how long the window's size is
// to stay the same before the line is drawn again after a change.
constexpr int kAnswerMs = 500;
constexpr int kSettleMs = 120;

// The characters of text whose width terminals disagree on that were not
// measured yet, once each.
void InDoubt(const MeasuredWidths& measured, std::wstring_view text,
             std::vector<std::wstring>* found) {
  for (size_t start = 0; start < text.size();) {
    size_t end = ClusterEnd(text, start);
    std::wstring_view cluster = text.substr(start, end - start);
    if (WidthInDoubt(cluster) && !measured.contains(cluster) &&
        std::find(found->begin(), found->end(), cluster) == found->end()) {
      found->emplace_back(cluster);
    }
    start = end;
  }
}

// Asks the terminal how it draws the characters in doubt: each is drawn at
// the start of the cursor's row, which the drawing then writes over, one code
// point more each time, and the terminal says where the cursor went. Each
// time is asked and answered apart: asked between a character's code points,
// xterm.js no longer joins them, and written in one go after a zero width
// joiner, tmux joins the next emoji to the cell before (which makes a
// character that ends in one, half typed, not worth asking about).
void Measure(Editor& editor, std::wstring_view line, const std::vector<std::string>& below,
             int width) {
  std::vector<std::wstring> clusters;
  InDoubt(editor.measured, line, &clusters);
  for (const std::string& text : below) {
    InDoubt(editor.measured, Widen(text), &clusters);
  }
  for (const std::wstring& cluster : clusters) {
    if (editor.silent || cluster.back() == L'\u200d') {
      continue;
    }
    std::vector<int> advances;
    int column = 0;
    bool fits = true;
    for (size_t n = 1; n <= cluster.size(); ++n) {
      std::string probe = "\r";
      AppendNarrow(std::wstring_view(cluster).substr(0, n), &probe);
      probe += editor.input.Ask();
      probe += '\r';
      WriteOut(probe);
      if (!editor.input.Await(editor.input.Asked(), kAnswerMs)) {
        editor.silent = true;
        return;
      }
      int next = editor.input.Answer(editor.input.Asked())->Column;
      fits = fits && next >= column && next < width - 1;
      advances.push_back(next - column);
      column = next;
    }
    if (fits) {  // else one that reaches the margin: measured wrong, laid out by the C library
      editor.measured.emplace(cluster, std::move(advances));
    }
  }
}

// Writes a drawing. tmux joins a wide character written after a zero width
// joiner to the cell before the joiner, wherever the cursor has gone since,
// as long as it reads both in one go: after a character that ends in a
// joiner (an emoji sequence half typed), the rest is written once the
// terminal has answered where its cursor is, by which time it has read what
// came before.
void WriteDrawing(Editor& editor, std::string_view out) {
  if (out.find("\u200d") == std::string_view::npos) {
    WriteOut(out);
    return;
  }
  // The code points written, and where each one's bytes end.
  std::wstring text;
  std::vector<size_t> ends;
  std::mbstate_t state{};
  for (size_t at = 0; at < out.size();) {
    wchar_t c = 0;
    size_t n = std::mbrtowc(&c, out.data() + at, out.size() - at, &state);
    if (n == 0 || n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
      state = std::mbstate_t{};
      n = 1;
      c = L'?';
    }
    at += n;
    text.push_back(c);
    ends.push_back(at);
  }
  size_t from = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = ClusterEnd(text, start);
    if (text[end - 1] == L'\u200d' && end < text.size() && !editor.silent) {
      WriteOut(out.substr(from, ends[end - 1] - from));
      WriteOut(editor.input.Ask());
      if (!editor.input.Await(editor.input.Asked(), kAnswerMs)) {
        editor.silent = true;
      }
      from = ends[end - 1];
    }
    start = end;
  }
  WriteOut(out.substr(from));
}

// The width to lay the line out at, the terminal's own: the size the system
// reports follows the terminal's after a change, sometimes a while after (tmux
// passes it on at most four times a second), and a line laid out for it would
// be drawn at another. The terminal is asked at a question's first drawing
// and after a change of size; when something is drawn at another width, also
// where the cursor now is, so that the drawing starts where the prompt is.
// 0 when the size changed again meanwhile, and the drawing waits for it to
// settle.
int Width(Editor& editor, bool drawing = true) {
  int reported = Columns(editor);
  bool drawn = editor.screen.Drawn();
  if (editor.silent || (!drawn && !drawing) ||
      (drawn && !editor.resizing && reported == editor.width && editor.width > 0)) {
    return editor.silent || editor.width == 0 ? reported : editor.width;
  }
  // Where the cursor is (where a first drawing will start, or where the
  // terminal put it when it rewrapped), then how wide the terminal is.
  int height = Height();
  std::string ask = editor.input.Ask();
  uint64_t cursorAsked = editor.input.Asked();
  ask += "\r\033[999C";  // to the right margin, which tells the width
  ask += editor.input.Ask();
  ask += '\r';
  uint64_t widthAsked = editor.input.Asked();
  WriteOut(ask);
  if (!editor.input.Await(widthAsked, kAnswerMs)) {
    editor.silent = true;
    return reported;
  }
  if (windowResized || Height() != height) {
    return 0;
  }
  int width = editor.input.Answer(widthAsked)->Column + 1;
  Position cursor = *editor.input.Answer(cursorAsked);
  editor.width = width;
  if (!drawn) {
    editor.screen.Anchor(cursor.Row, height);
  } else if (editor.screen.Rewrapped(width)) {
    editor.screen.Relocate(cursor, width, height);
  }
  return width;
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
void AddListing(const std::vector<std::string>& listing, int width, const MeasuredWidths& measured,
                std::vector<std::string>* below) {
  constexpr size_t kMaxRows = 5;
  std::string row;
  for (size_t i = 0; i < listing.size(); ++i) {
    std::string next = row.empty() ? listing[i] : row + "  " + listing[i];
    if (!row.empty() && FitColumns(next, width - 1, &measured).size() < next.size()) {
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

// Draws the line as it is now; false when the window's size changed while it
// was being found where the line is.
bool Render(Editor& editor) {
  Question& question = editor.question;
  PassOnBeeps(editor.sink);
  if (question.ClearScreen) {
    question.ClearScreen = false;
    WriteOut(editor.screen.Clear());
  }
  int width = Width(editor);
  if (width == 0) {
    return false;
  }
  LineView raw = editor.View();
  std::wstring line = Shown(raw.Text, question.Request->Multiline);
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
    AddListing(question.Listing, width, editor.measured, &below);
  }
  Measure(editor, line, below, width);
  Frame frame = LayOut(question.Prompt, line, width, &editor.measured);
  editor.screen.Height(Height());
  std::string out = editor.screen.Draw(frame, below, raw.Cursor, &editor.measured);
  WriteDrawing(editor, out);
  editor.resizing = false;
  return true;
}

// One byte from the terminal, the terminal's answers to where its cursor is
// left out: 1, or 0 when it hung up, -1 when the read failed. Before it waits,
// the line is drawn as it now is when draw is set.
int ReadByte(Editor& editor, char* byte, bool draw) {
  bool stale = draw;  // the line as it now is has not been drawn
  for (;;) {
    if (programResumed) {
      programResumed = 0;
      editor.screen.Forget();  // the shell wrote its lines meanwhile
      stale = draw;
    }
    // The terminal has rewrapped the line already: it is drawn again once
    // the size has settled (a window dragged wider or narrower changes size
    // many times), or at the next key.
    if (windowResized) {
      windowResized = 0;
      editor.resizing = true;
      editor.resizedAt = std::chrono::steady_clock::now();
      editor.screen.Resized(Columns(editor));  // a hint: see Width
      stale = draw;
    }
    int wait = -1;
    if (stale && !editor.input.Waiting()) {
      auto settled = editor.resizedAt + std::chrono::milliseconds(kSettleMs);
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          settled - std::chrono::steady_clock::now());
      if (editor.resizing && left.count() > 0) {
        wait = static_cast<int>(left.count());
      } else if (Render(editor)) {
        stale = false;
      } else {
        continue;
      }
    }
    int n = editor.input.Next(byte, wait);
    if (n == -2 || n == -3 || (n == -1 && errno == EINTR)) {
      continue;  // settled, an answer and no key, or a signal
    }
    return n;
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
    // Enter: the terminal's answers still to come are read now, in the
    // editor's mode, rather than after the line is taken.
    if ((c == L'\r' || c == L'\n') && editor.input.Awaiting() && !editor.silent &&
        !editor.input.Await(editor.input.Asked(), kAnswerMs)) {
      editor.silent = true;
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
  *bytes = editor.input.TakeRead();
  size_t searched = 0;
  bool ended = false;
  for (;;) {
    size_t end = bytes->find(kEnd, searched);
    if (end != std::string::npos) {
      editor.input.Unread(std::string_view(*bytes).substr(end + kEnd.size()));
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
  LoadClusterRules();  // without them, marks go with the character before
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
  // Where it is drawn already, the terminal is asked about it as before each
  // drawing; where keys typed ahead (a paste) were taken without drawing
  // anything, it is not, nor the width, so that what follows them is left
  // for whatever reads next.
  bool drawn = editor.screen.Drawn();
  if (!editor.silent && (drawn || editor.input.Awaiting())) {
    // libedit has given the terminal back in its normal mode, which would
    // show the terminal's answers and keep them from being read until a line
    // feed: they are read in a quiet mode.
    termios quiet;
    if (tcgetattr(editor.fd, &quiet) == 0) {
      quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      quiet.c_cc[VMIN] = 1;
      quiet.c_cc[VTIME] = 0;
      tcsetattr(editor.fd, TCSANOW, &quiet);
    }
  }
  int width = Width(editor, false);
  if (width == 0) {
    editor.resizing = true;  // changing still: asked again, the size it has now
    width = Width(editor, false);
  }
  if (width == 0) {
    width = Columns(editor);
  }
  if (drawn) {
    Measure(editor, taken, {}, width);
  }
  WriteDrawing(
      editor, editor.screen.Finish(LayOut(editor.question.Prompt, taken, width, &editor.measured)));
  // The terminal's answers are read here, not left to what reads next.
  if (editor.input.Awaiting() && !editor.silent &&
      !editor.input.Await(editor.input.Asked(), kAnswerMs)) {
    editor.silent = true;
  }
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

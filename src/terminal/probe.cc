#include "terminal/probe.h"

#include <algorithm>
#include <cwchar>

#include <sys/ioctl.h>

#include "base/io.h"
#include "terminal/graphemes.h"
#include "terminal/locale.h"
#include "terminal/signals.h"

TerminalLink StandardLink() {
  return {
      .Write = [](std::string_view bytes) { WriteOut(bytes); },
      .SystemSize = []() -> std::optional<TerminalLink::Size> {
        winsize size{};
        if (ioctl(1, TIOCGWINSZ, &size) != 0) {
          return std::nullopt;
        }
        return TerminalLink::Size{size.ws_col, size.ws_row};
      },
  };
}

namespace {

// How long the window's size is to stay the same before the line is drawn
// again after a change.
constexpr int kSettleMs = 120;
// tmux passes a size on to the program at most every quarter second, the
// rest later; until then it shows the screen at a size the program has not
// heard of. A change it holds back follows one it passed on (or the window's
// size before the program read its first answer) by less than that.
constexpr int kLagMs = 300;
// How many times a drawing after a change of size waits for the size the
// system reports to become the terminal's (a settling time each).
constexpr int kHolds = 4;

TerminalView NotBefore(Probe::Clock::time_point at) {
  TerminalView view;
  view.NotBefore = at;
  return view;
}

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

}  // namespace

int Probe::SystemColumns() const {
  std::optional<TerminalLink::Size> size = link_.SystemSize();
  return size && size->Columns > 0 ? size->Columns : fallback_;
}

int Probe::SystemRows() const {
  std::optional<TerminalLink::Size> size = link_.SystemSize();
  return size ? size->Rows : 0;
}

Probe::Events Probe::Notice() {
  Events events;
  if (programResumed) {
    programResumed = 0;
    events.Resumed = true;
  }
  // The terminal has rewrapped the line already: it is drawn again once the
  // size has settled (a window dragged wider or narrower changes size many
  // times), or at the next key.
  if (windowResized) {
    windowResized = 0;
    resizing_ = true;
    resizedAt_ = Clock::now();
    askUntil_ = resizedAt_ + std::chrono::milliseconds(kLagMs);
    narrowest_ = std::min(narrowest_, SystemColumns());  // a hint: see Locate
    events.Resized = true;
  }
  Resolve();
  events.Redraw = redraw_;
  redraw_ = false;
  return events;
}

std::pair<uint64_t, uint64_t> Probe::AskPlace() {
  // Where the cursor is (where a first drawing will start, or where the
  // terminal put it when it rewrapped), then how wide the terminal is: to
  // the right margin, which tells the width, and back. The cursor is saved
  // and restored, not sent to the row's start, since a drawing that waits
  // asks again and needs the cursor where the terminal put it.
  std::string ask = input_.Ask();
  uint64_t cursorAsked = input_.Asked();
  ask += "\0337\033[999C";
  ask += input_.Ask();
  ask += "\0338";
  link_.Write(ask);
  answerBy_ = Clock::now() + std::chrono::milliseconds(answerMs_);
  return {cursorAsked, input_.Asked()};
}

bool Probe::Await(uint64_t request) {
  if (answers_ == kSilent) {
    return false;
  }
  // At least a moment, for what has come already.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(answerBy_ - Clock::now());
  if (!input_.Await(request, static_cast<int>(std::max<int64_t>(left.count(), 1)))) {
    answers_ = kSilent;
    first_.reset();
    return false;
  }
  answers_ = kAnswering;
  Resolve();
  return true;
}

void Probe::AwaitAnswers() {
  if (answers_ == kAnswering && input_.Awaiting()) {
    Await(input_.Asked());
  }
}

void Probe::AwaitAll() {
  if (input_.Awaiting()) {
    Await(input_.Asked());
  }
}

void Probe::Resolve() {
  if (!first_) {
    return;
  }
  std::optional<Position> width = input_.Answer(first_->WidthAsked);
  if (!width) {
    if (Clock::now() >= answerBy_ && answers_ == kUnknown) {
      answers_ = kSilent;
      first_.reset();
    }
    return;
  }
  answers_ = kAnswering;
  width_ = width->Column + 1;
  // A change of size the system passes on late (tmux) may come meanwhile:
  // the terminal was as wide as it says when it read the drawing, which came
  // right after the questions.
  if (std::optional<Position> cursor = input_.Answer(first_->CursorAsked)) {
    start_ = TerminalView::Start{cursor->Row, width_, first_->Height};
  }
  redraw_ = width_ != first_->Width || guessed_;
  guessed_ = false;
  first_.reset();
}

TerminalView Probe::Reported() {
  TerminalView view;
  view.Width = SystemColumns();
  view.Height = SystemRows();
  return view;
}

TerminalView Probe::ForDrawing(bool drawn, bool drawing) {
  Resolve();
  Clock::time_point now = Clock::now();
  if (drawing && resizing_) {
    Clock::time_point settled = resizedAt_ + std::chrono::milliseconds(kSettleMs);
    if (now < settled) {
      return NotBefore(settled);
    }
  }
  int reported = SystemColumns();
  int height = SystemRows();
  TerminalView view;
  view.Height = height;
  view.FirstDrawn = start_;
  view.Narrowest = narrowest_ == INT_MAX ? 0 : narrowest_;
  auto handed = [&](int width) {
    view.Width = width;
    start_.reset();
    narrowest_ = INT_MAX;
    resizing_ = false;
    return view;
  };
  if (!drawn) {
    // A question's first drawing: at the size the system reports (or the
    // terminal's, as it said, for the line taken), the terminal asked where
    // it starts and how wide it is, not waited for.
    if (!drawing) {
      return handed(answers_ != kSilent && width_ > 0 ? width_ : reported);
    }
    askUntil_ = now + std::chrono::milliseconds(kLagMs);
    if (answers_ != kSilent && !first_) {
      auto [cursorAsked, widthAsked] = AskPlace();
      first_ = FirstDrawing{cursorAsked, widthAsked, reported, height};
    }
    view.FirstDrawn.reset();
    return handed(reported);
  }
  // Keys typed ahead (a paste) are not read ahead for the lag's sake: the
  // last answer's may be the shell's.
  bool lag = now < askUntil_ && !input_.Waiting();
  // Just answered (start_), the terminal's width is known as well as asking
  // again would tell, unless the window changed size since.
  if (answers_ != kAnswering || (start_ && !resizing_) ||
      (!resizing_ && !lag && reported == width_ && width_ > 0)) {
    return handed(answers_ == kSilent || width_ == 0 ? reported : width_);
  }
  auto [cursorAsked, widthAsked] = AskPlace();
  if (!Await(widthAsked)) {
    return handed(reported);
  }
  if (windowResized || SystemRows() != height) {
    return NotBefore(now);  // changing still: the flags first
  }
  int width = input_.Answer(widthAsked)->Column + 1;
  // The terminal is at a size the system has not passed on yet: another
  // change is on its way, and the drawing waits for it, for a while.
  if (drawing && resizing_ && width != reported && held_ < kHolds) {
    ++held_;
    resizedAt_ = Clock::now();
    return NotBefore(resizedAt_ + std::chrono::milliseconds(kSettleMs));
  }
  held_ = 0;
  width_ = width;
  view.Cursor = input_.Answer(cursorAsked);
  return handed(width);
}

// Asks the terminal how it draws the characters in doubt: each is drawn at
// the start of the cursor's row, which the drawing then writes over, one code
// point more each time, and the terminal says where the cursor went. Each
// time is asked and answered apart: asked between a character's code points,
// xterm.js no longer joins them, and written in one go after a zero width
// joiner, tmux joins the next emoji to the cell before. A character that ends
// in a joiner (one half typed) is asked about too: tmux draws the emoji
// joined so far in one cell.
void Probe::Measure(std::wstring_view line, const std::vector<std::string>& below, int width) {
  std::vector<std::wstring> clusters;
  InDoubt(measured_, line, &clusters);
  for (const std::string& text : below) {
    InDoubt(measured_, Widen(text), &clusters);
  }
  if (!clusters.empty() && answers_ == kUnknown) {
    guessed_ = true;  // measured once the terminal has answered, and drawn again
    return;
  }
  for (const std::wstring& cluster : clusters) {
    if (answers_ != kAnswering) {
      return;
    }
    std::vector<int> advances;
    int column = 0;
    bool fits = true;
    for (size_t n = 1; n <= cluster.size(); ++n) {
      // The cursor goes back where the drawing left it, so that a change of
      // size meanwhile finds it on its character.
      std::string probe = "\0337\r";
      AppendNarrow(std::wstring_view(cluster).substr(0, n), &probe);
      probe += input_.Ask();
      probe += "\0338";
      link_.Write(probe);
      answerBy_ = Clock::now() + std::chrono::milliseconds(answerMs_);
      if (!Await(input_.Asked()) || windowResized) {
        return;
      }
      int next = input_.Answer(input_.Asked())->Column;
      fits = fits && next >= column && next < width - 1;
      advances.push_back(next - column);
      column = next;
    }
    if (fits) {  // else one that reaches the margin: measured wrong, laid out by the C library
      measured_.emplace(cluster, std::move(advances));
    }
  }
}

// tmux joins a wide character written after a zero width joiner to the cell
// before the joiner, wherever the cursor has gone since, as long as it reads
// both in one go: after a character that ends in a joiner (an emoji sequence
// half typed), the rest is written once the terminal has answered where its
// cursor is, by which time it has read what came before.
void Probe::WriteDrawing(std::string_view out) {
  if (answers_ != kAnswering || out.find("\u200d") == std::string_view::npos) {
    link_.Write(out);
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
    if (text[end - 1] == L'\u200d' && end < text.size() && answers_ == kAnswering) {
      link_.Write(out.substr(from, ends[end - 1] - from));
      link_.Write(input_.Ask());
      answerBy_ = Clock::now() + std::chrono::milliseconds(answerMs_);
      Await(input_.Asked());
      from = ends[end - 1];
    }
    start = end;
  }
  link_.Write(out.substr(from));
}

void Probe::EndQuestion() {
  first_.reset();
  start_.reset();
  guessed_ = false;
  redraw_ = false;
}

int Probe::Next(char* byte, int timeoutMs) {
  int n = input_.Next(byte, timeoutMs);
  if (n == -3 || n == -2) {
    Resolve();
  }
  return n;
}

#pragma once

// The conversation with the terminal while answers are edited: the keys come
// from it, and so do its answers to where its cursor is (ESC [ 6 n), which
// tell its width, where a drawing starts and how it draws the characters
// whose width terminals disagree on. The probe asks, takes the answers out of
// the keys, knows what the terminal has told and follows the window's
// changes of size, and gives each drawing what is known then (TerminalView).
//
// No drawing waits for a terminal that has not answered yet: a question's
// first drawing is laid out at the size the system reports, the questions
// asked with it, and drawn again should the answers differ. A terminal that
// has answered is asked again after a change of size and while its size may
// lag behind the system's, and waited for then (it answers at once). One that
// does not answer in time is not asked again.

#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/input.h"
#include "terminal/screen.h"

// What the probe needs of the world outside: the bytes it writes to the
// terminal, and the window's size as the system reports it (columns and
// rows; nothing when it does not). Tests give their own.
struct TerminalLink {
  struct Size {
    int Columns = 0;
    int Rows = 0;
  };
  std::function<void(std::string_view)> Write;
  std::function<std::optional<Size>()> SystemSize;
};

// The link to standard output, a terminal.
TerminalLink StandardLink();

class Probe {
 public:
  using Clock = std::chrono::steady_clock;

  // How long the terminal is given to answer where its cursor is (it answers
  // at once; the time is for a slow connection).
  static constexpr int kAnswerMs = 500;

  // fd is the terminal's input; fallbackColumns the width when the system
  // says none (the terminal's description's).
  Probe(int fd, TerminalLink link, int fallbackColumns, int answerMs = kAnswerMs)
      : input_(fd), link_(std::move(link)), fallback_(fallbackColumns), answerMs_(answerMs) {}

  // What the signal handlers noted since the last call: the program was
  // stopped and continued (the shell wrote its lines meanwhile), the window
  // changed size, or the terminal's late answers call for drawing again.
  struct Events {
    bool Resumed = false;
    bool Resized = false;
    bool Redraw = false;
  };
  Events Notice();

  // What the next drawing is laid out and placed by; drawing is unset for
  // the line taken, which does not wait for a change of size to settle.
  // drawn says whether the question is on the screen already.
  TerminalView ForDrawing(bool drawn, bool drawing);

  // The size the system reports: for a drawing that cannot wait.
  TerminalView Reported();

  // The window's size is taken as changing still: the next drawing asks.
  void Resizing() { resizing_ = true; }

  // Asks the terminal how it draws the characters in doubt in line and the
  // rows under it, where it has answered before; else they are laid out by
  // the C library, and drawn again once the terminal answers.
  void Measure(std::wstring_view line, const std::vector<std::string>& below, int width);
  const MeasuredWidths& Measured() const { return measured_; }

  // Writes a drawing (see WriteDrawing in probe.cc for why in parts).
  void WriteDrawing(std::string_view out);

  // Waits for the answers still to come, up to the time the terminal was
  // given for them, where it is known to answer: they are read here, not
  // left to what reads next. Those of a terminal that has not answered yet
  // are read with the next keys, or by AwaitAll.
  void AwaitAnswers();
  // The same whether the terminal is known to answer or not: before the
  // terminal is given back.
  void AwaitAll();

  // The question is over: what its drawings were waiting for is let go (the
  // answers are still taken out of the keys when they come).
  void EndQuestion();

  // Whether the terminal is not known to be silent.
  bool MayAnswer() const { return answers_ != kSilent; }

  // The keys: as TerminalInput::Next, and -3 also when a late answer came.
  int Next(char* byte, int timeoutMs);
  TerminalInput& Input() { return input_; }

 private:
  enum Answers { kUnknown, kAnswering, kSilent };

  // Asks where the cursor is and how wide the terminal is; the numbers of
  // the two requests.
  std::pair<uint64_t, uint64_t> AskPlace();
  bool Await(uint64_t request);
  // The answers to a first drawing's questions, once they have come.
  void Resolve();
  int SystemColumns() const;
  int SystemRows() const;

  TerminalInput input_;
  TerminalLink link_;
  int fallback_;
  int answerMs_;
  Answers answers_ = kUnknown;
  MeasuredWidths measured_;  // how this terminal draws the characters in doubt
  int width_ = 0;            // the terminal's width, as it last said
  // The window changed size at resizedAt_: the line is drawn again once the
  // size has settled, or at the next key.
  bool resizing_ = false;
  Clock::time_point resizedAt_;
  // Until then every drawing asks the terminal's width first, where it
  // answers: a while after a change of size and after a question's first
  // drawing, since the size the system reports can lag behind the terminal's.
  Clock::time_point askUntil_;
  int held_ = 0;             // times the drawing waited for the size to be passed on
  int narrowest_ = INT_MAX;  // the narrowest width since the last drawing
  // A question's first drawing, its questions asked and not answered yet.
  struct FirstDrawing {
    uint64_t CursorAsked = 0;
    uint64_t WidthAsked = 0;
    int Width = 0;
    int Height = 0;
  };
  std::optional<FirstDrawing> first_;
  std::optional<TerminalView::Start> start_;  // its answers, for the next drawing
  Clock::time_point answerBy_;                // when the answers asked last are due
  bool guessed_ = false;                      // a character in doubt was laid out without measuring
  bool redraw_ = false;
};

#include "terminal/progress.h"

#include "base/io.h"
#include "terminal/signals.h"

ProgressLine::ProgressLine(bool on, std::string (*text)(long long seconds)) : on_(on), text_(text) {
  if (on_) {
    start_ = Clock::now();
    on_ = tcgetattr(1, &ours_) == 0;
  }
}

int ProgressLine::Timeout() const {
  if (!on_) {
    return -1;
  }
  auto next = start_ + std::chrono::seconds(Elapsed().count() + 1);
  auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

void ProgressLine::Tick() {
  if (!on_) {
    return;
  }
  long long seconds = Elapsed().count();
  if (seconds < 1 || seconds == counted_) {
    return;
  }
  counted_ = seconds;
  if (!TerminalIsOurs()) {
    return;  // drawn again at the next second after it is given back
  }
  // Clear from the cursor on; make sure a row below exists without moving
  // the cursor (index, then reverse index, scrolls at the bottom only); then
  // draw on that row between saving the cursor and restoring it.
  std::string line = "\033[J\033D\033M\0337\033D\r";
  line.append(text_(seconds)).append("\0338");
  if (!drawn_) {
    ClearBelowOnEndingSignal(true);
  }
  WriteOut(line);
  drawn_ = true;
}

void ProgressLine::Stop() {
  if (drawn_) {
    WriteOut("\033[J");
    ClearBelowOnEndingSignal(false);
    drawn_ = false;
  }
  on_ = false;
}

std::chrono::seconds ProgressLine::Elapsed() const {
  return std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start_);
}

bool ProgressLine::TerminalIsOurs() const {
  termios now;
  return tcgetattr(1, &now) == 0 && now.c_lflag == ours_.c_lflag && now.c_iflag == ours_.c_iflag &&
         now.c_oflag == ours_.c_oflag && now.c_cflag == ours_.c_cflag;
}

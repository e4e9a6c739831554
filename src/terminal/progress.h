#pragma once

#include <chrono>
#include <string>

#include <termios.h>

// A line on standard output that counts the seconds something has taken. It
// shows from the first second on and is drawn again each second, but never
// while another program has the terminal: gpg's pinentry asks for a
// passphrase on the same terminal, in settings of its own, and the count must
// not land in its screen. The settings the terminal had when the line was
// made tell ours.
class ProgressLine {
 public:
  // Text gives the line for a number of seconds; with on false nothing is
  // ever drawn.
  ProgressLine(bool on, std::string (*text)(long long seconds));
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Milliseconds until the next whole second; -1 once the line is off.
  int Timeout() const;

  // Draws the count once a new whole second has begun.
  void Tick();

  // Takes the line away, leaving the cursor where it was before it was drawn.
  void Erase();

 private:
  using Clock = std::chrono::steady_clock;

  std::chrono::seconds Elapsed() const;
  bool TerminalIsOurs() const;

  bool on_;
  std::string (*text_)(long long seconds);
  bool drawn_ = false;
  long long counted_ = 0;
  Clock::time_point start_;
  termios ours_{};
};

#pragma once

#include <chrono>
#include <string>

#include <termios.h>

// A line on standard output that counts the seconds something has taken,
// from the first second on, drawn again each second until Stop.
//
// Other programs may write to the same terminal meanwhile (a hook asking a
// question on /dev/tty, a passphrase prompt), and where or when cannot be
// seen from here. They write at the cursor, so the count stands on the row
// below the cursor, and the cursor is put back where it was: what they write
// lands above the count, never under it, and an answer typed to them is
// echoed beside their question. A program that writes leaves the cursor after
// its text, so from the cursor on (the rest of its row and the rows below)
// there is nothing but the count: each drawing, and the erasing, first clears
// from the cursor to the end of the screen, which also takes away a count
// whose row the cursor has moved onto (the line feed of an answer). Nothing
// is drawn while the terminal's settings differ from those it had when the
// line was made: pinentry has it, in a screen of its own. A signal that ends
// the program while the count is drawn clears it first.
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

  // Takes the line away, for good; the cursor stays where it is.
  void Stop();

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

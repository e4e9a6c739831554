#pragma once

// What comes from the terminal while the editor reads: the keys typed and,
// among them, the terminal's answers to where its cursor is (ESC [ row ;
// column R, the answer to ESC [ 6 n). Answers are taken out only while one is
// awaited, so that they are never taken for keys, and keys that look like one
// (a function key with modifiers) are read as keys the rest of the time.
//
// Bytes are read one at a time, so that nothing typed ahead is taken from
// the terminal before it is needed; only while an answer is awaited are the
// keys typed meanwhile read ahead, and kept for later.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/screen.h"

// Whether bytes, which begin with ESC, are the terminal's answer to where its
// cursor is; its row and column from the screen's top left, counted from 0.
struct ReportScan {
  enum Outcome { kReport, kNotReport, kIncomplete };
  Outcome Result = kNotReport;
  Position Cursor;
};
ReportScan ScanReport(std::string_view bytes);

class TerminalInput {
 public:
  explicit TerminalInput(int fd) : fd_(fd) {}

  // Every wait for the terminal also ends, as if interrupted by a signal
  // (EINTR), when wake becomes readable, which it is then drained of.
  void WakeOn(int wake) { wake_ = wake; }

  // The request to write to the terminal: its answer will come in the input,
  // after those asked before. Requests are numbered from 1.
  std::string Ask();
  uint64_t Asked() const { return asked_; }

  // The answer to request n, once it has come.
  std::optional<Position> Answer(uint64_t n) const;

  // Whether answers are still to come.
  bool Awaiting() const { return answered_ < asked_; }

  // Reads until the answer to request n has come, for at most timeoutMs;
  // keys read meanwhile are kept for Next. Whether it came.
  bool Await(uint64_t n, int timeoutMs);

  // Whether a key is waiting, read already or not.
  bool Waiting();

  // The next byte typed, waiting for at most timeoutMs (-1: as long as it
  // takes): 1, or 0 when the terminal hung up, -1 when the read failed
  // (errno; EINTR for a signal), -2 when the time ran out, -3 when an answer
  // came and no key (what made the input look waiting was the answer).
  int Next(char* byte, int timeoutMs);

  // The keys read ahead, taken: for a reader of its own (a paste).
  std::string TakeRead();
  // Bytes that reader read past what it wanted: they come first again, the
  // answers awaited among them taken out. The first sifted of them are keys
  // TakeRead gave, never the start of an answer: joined to bytes read after
  // them they could spell one the terminal never sent.
  void Unread(std::string_view bytes, size_t sifted = 0);

 private:
  // One byte from the terminal, as Next.
  int ReadOne(char* byte, int timeoutMs);
  void Answered(Position cursor);
  // An ESC came while answers are awaited: the rest of an answer is read and
  // taken, or what was read is kept as keys. -1 with errno when a read failed.
  int Sift();

  int fd_;
  int wake_ = -1;
  std::deque<char> typed_;
  uint64_t asked_ = 0;
  uint64_t answered_ = 0;
  std::map<uint64_t, Position> answers_;  // the last few
};

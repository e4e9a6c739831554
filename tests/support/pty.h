#pragma once

// The pseudo-terminal the terminal unit tests put the code on: the program's
// side, the side its bytes come out of, and standard output moved onto it.

#include <string>
#include <string_view>

#include <termios.h>

#include "base/fd.h"

// A pseudo-terminal pair; a failure to open it fails the test.
class Pty {
 public:
  Pty();

  // The program's side: where it reads keys and writes.
  int Slave() const { return slave_.Get(); }

  termios Settings() const;
  void Set(const termios& settings);

  // Keys for the program, as if typed.
  void Type(std::string_view keys);

  // What was written to the terminal so far, without waiting for more.
  std::string Written();

 private:
  UniqueFd master_;
  UniqueFd slave_;
};

// Standard output on fd until Restore or the end of the scope. Checks belong
// after Restore: what they print must not go to the pseudo-terminal.
class StdoutOn {
 public:
  explicit StdoutOn(int fd);
  StdoutOn(const StdoutOn&) = delete;
  StdoutOn& operator=(const StdoutOn&) = delete;
  ~StdoutOn() { Restore(); }

  void Restore();

 private:
  UniqueFd saved_;
};

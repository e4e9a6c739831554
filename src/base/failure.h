#pragma once

#include <string>
#include <string_view>

// Why an operation failed: one line, no line feed.
struct Failure {
  std::string Text;
};

// The system's description of err in lower case ("no such file or
// directory"), or "errno N" when it has none.
std::string ErrnoText(int err);

// "op path: reason", or "op: reason" when path is empty.
Failure SystemFailure(std::string_view op, std::string_view path, int err);

// The lower-case name of sig ("killed"), or "signal N" when it has none.
std::string SignalText(int sig);

// SignalText's wording, given text, the system's description of sig (nullptr
// for none). Used as it is unless missing or in the form "Killed: 9"; then a
// standard signal takes its name from a table in glibc's words, and any other
// loses the ": 9".
std::string SignalWording(int sig, const char* text);

#pragma once

#include <cstddef>
#include <string>

// The one buffered reader of standard input. It keeps only unread bytes, never
// an end of input: every read after one asks the descriptor afresh.
struct InputReader {
  int Fd = 0;
  char Buf[4096];
  size_t Begin = 0;
  size_t End = 0;
};

extern InputReader inputReader;

// How ReadLine's line ended.
enum class LineEnd {
  kNewline,     // a line feed, kept at the end of the line
  kEndOfInput,  // end of input or a read failure after some bytes
  kNothing,     // end of input or a read failure with nothing read
};

// Reads up to and including the next line feed, of any length, into *line.
LineEnd ReadLine(InputReader& reader, std::string* line);

#pragma once

#include <string_view>

// Writes all of text to the descriptor, retrying after interruptions and short
// writes. Failures are ignored: the run goes on (a closed pipe still raises
// SIGPIPE unless it was ignored at start).
void WriteAll(int fd, std::string_view text);

// Standard output is never buffered, so a prompt is on screen before the read.
inline void WriteOut(std::string_view text) { WriteAll(1, text); }

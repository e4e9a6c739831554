#pragma once

#include <string_view>

// Writes all of text to fd: retries after an interruption or a short write,
// and waits on a descriptor that is not blocking. Returns 0, or the error that
// stopped it (EIO when the system accepted nothing).
int WriteFully(int fd, std::string_view text);

// WriteFully with the failure ignored: the run goes on (a closed pipe still
// raises SIGPIPE unless it was ignored at start).
inline void WriteAll(int fd, std::string_view text) { static_cast<void>(WriteFully(fd, text)); }

// Standard output is never buffered, so a prompt is on screen before the read.
inline void WriteOut(std::string_view text) { WriteAll(1, text); }

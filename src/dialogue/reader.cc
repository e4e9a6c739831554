/*
 * Cuts a descriptor's bytes into lines; what a read brings beyond a line feed stays in the
 * reader's buffer for the next call.
 */
#include "dialogue/reader.h"

#include "base/memory.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

InputReader inputReader;

LineEnd ReadLine(InputReader& reader, std::string* line) {
  line->clear();
  for (;;) {
    if (reader.Begin < reader.End) {
      const char* start = reader.Buf + reader.Begin;
      size_t avail = reader.End - reader.Begin;
      const void* lf = std::memchr(start, '\n', avail);
      if (lf != nullptr) {
        // The line feed is counted in: with "ab\ncd" unread, n is 3 and "cd" stays buffered.
        size_t n = static_cast<size_t>(static_cast<const char*>(lf) - start) + 1;
        GrowCapacity(line, n);
        line->append(start, n);
        reader.Begin += n;
        return LineEnd::kNewline;
      }
      GrowCapacity(line, avail);
      line->append(start, avail);
      // Everything unread is now in *line, so the read below may overwrite Buf from its start.
      reader.Begin = reader.End = 0;
    }
    ssize_t n = read(reader.Fd, reader.Buf, sizeof reader.Buf);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return line->empty() ? LineEnd::kNothing : LineEnd::kEndOfInput;
    }
    reader.Begin = 0;
    reader.End = static_cast<size_t>(n);
  }
}

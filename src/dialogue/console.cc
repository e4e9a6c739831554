#include "dialogue/console.h"

#include <cerrno>
#include <climits>
#include <cstddef>

#include <unistd.h>

void WriteAll(int fd, std::string_view text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    // Stay below SSIZE_MAX, which bounds one request on every platform.
    size_t chunk = left < size_t{SSIZE_MAX} ? left : size_t{SSIZE_MAX};
    ssize_t n = write(fd, p, chunk);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

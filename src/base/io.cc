#include "base/io.h"

#include <cerrno>
#include <climits>
#include <cstddef>

#include <poll.h>
#include <unistd.h>

int WriteFully(int fd, std::string_view text) {
  while (!text.empty()) {
    // Stay below SSIZE_MAX, which bounds one request on every platform.
    size_t chunk = text.size() < size_t{SSIZE_MAX} ? text.size() : size_t{SSIZE_MAX};
    ssize_t n = write(fd, text.data(), chunk);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {  // a terminal set non-blocking
        pollfd ready = {};
        ready.fd = fd;
        ready.events = POLLOUT;
        poll(&ready, 1, -1);
        continue;
      }
      return errno;
    }
    if (n == 0) {
      return EIO;  // no progress: give up rather than spin
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

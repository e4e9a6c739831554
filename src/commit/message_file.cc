#include "commit/message_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#if HAVE_SYS_RANDOM_H
#include <sys/random.h>  // getentropy, on systems whose <unistd.h> lacks it
#endif

#include "base/fd.h"
#include "base/io.h"

MessageFile::~MessageFile() {
  if (Fd >= 0) {
    close(Fd);
    unlink(Path.c_str());
  }
}

std::string TempDir() {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') {
    return "/tmp";
  }
  return dir;
}

std::string JoinDir(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (path.empty() || path.back() != '/') {
    path += '/';
  }
  path += name;
  return path;
}

bool ReadRandomDevice(const char* path, uint32_t* number) {
  UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) {
    return false;
  }
  unsigned char bytes[sizeof *number];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = read(fd.Get(), bytes + got, sizeof bytes - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  if (got < sizeof bytes) {
    return false;
  }
  std::memcpy(number, bytes, sizeof bytes);
  return true;
}

uint32_t RandomNumber() {
  uint32_t number;
#if HAVE_GETENTROPY
  if (getentropy(&number, sizeof number) == 0) {
    return number;
  }
#else
  if (ReadRandomDevice("/dev/urandom", &number)) {
    return number;
  }
#endif
  // Without an entropy source the names are only harder to guess, never
  // unsafe: creation is exclusive and never follows a planted link.
  static uint32_t state =
      static_cast<uint32_t>(time(nullptr)) ^ (static_cast<uint32_t>(getpid()) << 16);
  state = state * 1664525u + 1013904223u;
  return state;
}

std::optional<Failure> CreateMessageFile(std::string_view dir, uint32_t (*nextNumber)(),
                                         MessageFile* file) {
  for (int tries = 0; tries < kMaxNameTries; ++tries) {
    std::string path = JoinDir(dir, "git_commit_" + std::to_string(nextNumber()));
    // O_EXCL also refuses a symbolic link planted at the name.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      file->Fd = fd;
      file->Path = std::move(path);
      fchmod(fd, 0600);  // owner read and write whatever the umask took away
      return std::nullopt;
    }
    if (errno != EEXIST) {
      return SystemFailure("open", path, errno);
    }
  }
  return Failure{"createtemp " + JoinDir(dir, "git_commit_*") + ": file already exists"};
}

std::optional<Failure> WriteMessage(const MessageFile& file, std::string_view text) {
  // One request; the retries only continue a write the system cut short.
  if (int err = WriteFully(file.Fd, text); err != 0) {
    return SystemFailure("write", file.Path, err);
  }
  return std::nullopt;
}

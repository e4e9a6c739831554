/*
 * Makes, reads, writes, lists and removes real files for the tests through POSIX calls. The
 * constructor of ScopedTempDir creates the directory, and its destructor hands the stored path to
 * RemoveTree, which walks down through ListDir and deletes from the leaves up. Problems in
 * WriteFile or in the middle of a listing are recorded as test failures, while a file or directory
 * that cannot be opened reads as empty.
 */
#include "temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Removes path and, for a directory, everything below it, making each
// directory writable and searchable first; links are removed, not followed.
// Failures are ignored.
void RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    return;
  }
  if (!S_ISDIR(st.st_mode)) {
    unlink(path.c_str());
    return;
  }
  // Only the owner's bits matter for removing what is inside.
  chmod(path.c_str(), 0700);
  // ListDir has closed the directory by the time it returns the names, so removals cannot disturb
  // a listing in progress and deep trees do not use up descriptors.
  for (const std::string& name : ListDir(path)) {
    RemoveTree(path + "/" + name);
  }
  rmdir(path.c_str());
}

}  // namespace

ScopedTempDir::ScopedTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp");
  pattern += "/cmsg-test-XXXXXX";
  // mkdtemp replaces the six X's in place, so it needs a writable buffer that ends in a null byte.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
  }
  char* real = realpath(buf.data(), nullptr);
  path_ = real != nullptr ? real : buf.data();
  std::free(real);
}

ScopedTempDir::~ScopedTempDir() { RemoveTree(path_); }

std::string ScopedTempDir::operator/(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

std::string ReadFile(const std::string& path) {
  std::string content;
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    return content;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      content.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fd);
  return content;
}

void WriteFile(const std::string& path, std::string_view content, mode_t mode) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) {
    ADD_FAILURE() << "open " << path << ": " << std::strerror(errno);
    return;
  }
  while (!content.empty()) {
    ssize_t n = write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      ADD_FAILURE() << "write " << path << ": " << std::strerror(errno);
      break;
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  close(fd);
  // The mode given to open is cut by the umask and ignored for an existing file, so chmod sets the
  // exact one: under umask 022, 0666 passed to open would give 0644.
  EXPECT_EQ(chmod(path.c_str(), mode), 0) << path << ": " << std::strerror(errno);
}

std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    // A listing cut short must fail the test: an empty one would pass every
    // "nothing left behind" check.
    for (;;) {
      // readdir returns null both at the end and on an error; only errno, cleared before each
      // call, tells them apart.
      errno = 0;
      dirent* entry = readdir(dir);
      if (entry == nullptr) {
        EXPECT_EQ(errno, 0) << "readdir " << path << ": " << std::strerror(errno);
        break;
      }
      std::string name = entry->d_name;
      if (name != "." && name != "..") {
        names.push_back(name);
      }
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

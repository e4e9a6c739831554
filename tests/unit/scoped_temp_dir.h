#pragma once

// Small helpers shared by the unit tests that touch the file system.

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

// A fresh directory under TMPDIR (or /tmp), removed with all it holds at the
// end of the scope. Path is resolved, so tests can compare it with the paths
// the code builds.
class ScopedTempDir {
 public:
  ScopedTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp");
    pattern += "/cmsg_unit_XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp " << pattern << ": errno " << errno;
      return;
    }
    char* real = realpath(buf.data(), nullptr);
    path_ = real != nullptr ? real : buf.data();
    std::free(real);
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  ~ScopedTempDir() {
    if (!path_.empty()) {
      nftw(path_.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
    }
  }

  const std::string& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  static int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
    remove(path);
    return 0;
  }

  std::string path_;
};

// Writes content to path (created or truncated) and sets its mode exactly.
inline void WriteFile(const std::string& path, std::string_view content, mode_t mode = 0644) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0) << path;
  while (!content.empty()) {
    ssize_t n = write(fd, content.data(), content.size());
    ASSERT_GT(n, 0) << path;
    content.remove_prefix(static_cast<size_t>(n));
  }
  close(fd);
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// The whole content of path; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::string content;
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    return content;
  }
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) {
    content.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return content;
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

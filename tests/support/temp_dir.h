#pragma once

// The files the unit and end-to-end tests make: a temporary directory that
// goes away with all it holds, and whole files read, written and listed.

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

// A fresh directory under TMPDIR (or /tmp), removed with all it holds at the
// end of the scope, directories a test made read-only included. Its path is
// resolved, so tests can compare it with the paths the code builds. Throws
// when no directory can be made: a test must not go on without one.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  ~ScopedTempDir();

  const std::string& Path() const { return path_; }
  std::string operator/(std::string_view name) const;

 private:
  std::string path_;
};

// The whole content of path; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Writes content to path (created or truncated) and sets its mode exactly;
// a failure fails the test.
void WriteFile(const std::string& path, std::string_view content, mode_t mode = 0644);

// The names in the directory, sorted, without "." and ".."; none when it
// cannot be read.
std::vector<std::string> ListDir(const std::string& path);

// Whether anything, a dangling link included, is at path.
bool Exists(const std::string& path);

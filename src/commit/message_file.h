#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"

// Owns the message file once it exists: closes it, then deletes it by its
// path, on every way out. Failures of either step are ignored.
struct MessageFile {
  int Fd = -1;
  std::string Path;

  MessageFile() = default;
  MessageFile(const MessageFile&) = delete;
  MessageFile& operator=(const MessageFile&) = delete;
  ~MessageFile();
};

// TMPDIR as it is, or "/tmp" when unset or empty.
std::string TempDir();

// dir, a "/" unless dir already ends with one, and name.
std::string JoinDir(std::string_view dir, std::string_view name);

// A random unsigned 32-bit number from the system's entropy source:
// getentropy, or where that is missing /dev/urandom.
uint32_t RandomNumber();

// Fills number with the first bytes read from the file at path (a random
// device); false when it cannot be opened or gives fewer bytes.
bool ReadRandomDevice(const char* path, uint32_t* number);

inline constexpr int kMaxNameTries = 10000;

// Creates "git_commit_<number>" in dir exclusively, owner-only and
// close-on-exec, drawing a new number only when the name is taken.
std::optional<Failure> CreateMessageFile(std::string_view dir, uint32_t (*nextNumber)(),
                                         MessageFile* file);

// Writes all of text to the file.
std::optional<Failure> WriteMessage(const MessageFile& file, std::string_view text);

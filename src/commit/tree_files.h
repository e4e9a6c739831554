#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Files read from inside one folder only, the top of the work tree (its
// node_modules included): a path that leaves it, itself or through a link,
// is refused, and so is anything but a regular file of a bounded size.
class TreeFiles {
 public:
  // Larger files are refused: a configuration or a package's manifest is a
  // few kilobytes.
  static constexpr std::size_t kMaxFileSize = 1 << 20;

  // top as the system resolves it; an empty top refuses every path.
  explicit TreeFiles(std::string_view top);

  const std::string& Top() const { return top_; }

  enum class Status { kRead, kAbsent, kRefused };
  struct File {
    Status State = Status::kAbsent;
    std::string Text;
  };
  // The text of path (absolute, or relative to the top): kAbsent when nothing
  // is there (or a folder is), kRefused when it resolves outside the top, is
  // not a regular file, is too large or cannot be read.
  File Read(std::string_view path) const;

  // Whether path names a regular file or a folder inside the top.
  bool IsFile(std::string_view path) const;
  bool IsFolder(std::string_view path) const;

  // path relative to the top ("." for the top itself) when it is inside it.
  std::optional<std::string> Relative(std::string_view path) const;

 private:
  std::optional<std::string> Resolve(std::string_view path) const;
  std::string top_;
};

// Folder a, then name b: "a/b" (b alone when a is empty).
std::string JoinPath(std::string_view a, std::string_view b);
// The folder of path: "/a/b" -> "/a", "b" -> "", "/a" -> "/".
std::string ParentPath(std::string_view path);

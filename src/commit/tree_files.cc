#include "commit/tree_files.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fd.h"

namespace {

std::optional<std::string> RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    return std::nullopt;
  }
  std::string out(resolved);
  free(resolved);
  return out;
}

bool Inside(std::string_view path, std::string_view top) {
  if (!path.starts_with(top)) {
    return false;
  }
  return path.size() == top.size() || top == "/" || path[top.size()] == '/';
}

}  // namespace

std::string JoinPath(std::string_view a, std::string_view b) {
  if (a.empty()) {
    return std::string(b);
  }
  std::string out(a);
  if (out.back() != '/') {
    out += '/';
  }
  out += b;
  return out;
}

std::string ParentPath(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    return "";
  }
  if (slash == 0) {
    return "/";
  }
  return std::string(path.substr(0, slash));
}

TreeFiles::TreeFiles(std::string_view top) {
  if (!top.empty()) {
    top_ = RealPath(std::string(top)).value_or("");
  }
}

std::optional<std::string> TreeFiles::Resolve(std::string_view path) const {
  if (top_.empty()) {
    return std::nullopt;
  }
  std::string full = path.starts_with('/') ? std::string(path) : JoinPath(top_, path);
  std::optional<std::string> real = RealPath(full);
  if (!real.has_value() || !Inside(*real, top_)) {
    return std::nullopt;
  }
  return real;
}

TreeFiles::File TreeFiles::Read(std::string_view path) const {
  File file;
  std::string full = path.starts_with('/') ? std::string(path) : JoinPath(top_, path);
  struct stat st;
  if (top_.empty() || lstat(full.c_str(), &st) != 0) {
    return file;  // absent
  }
  std::optional<std::string> real = Resolve(full);
  if (!real.has_value()) {
    // A link that leads nowhere is absent, as for the linter; one that
    // leads out of the tree is refused.
    file.State = stat(full.c_str(), &st) != 0 ? Status::kAbsent : Status::kRefused;
    return file;
  }
  file.State = Status::kRefused;
  UniqueFd fd(open(real->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY));
  if (!fd.Valid() || fstat(fd.Get(), &st) != 0) {
    return file;
  }
  if (S_ISDIR(st.st_mode)) {
    file.State = Status::kAbsent;
    return file;
  }
  if (!S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<unsigned long long>(st.st_size) > kMaxFileSize) {
    return file;
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    ssize_t n = read(fd.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return file;
    }
    if (n == 0) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxFileSize) {  // grew since the look
      return file;
    }
  }
  file.State = Status::kRead;
  file.Text = std::move(text);
  return file;
}

bool TreeFiles::IsFile(std::string_view path) const {
  std::optional<std::string> real = Resolve(path);
  struct stat st;
  return real.has_value() && stat(real->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool TreeFiles::IsFolder(std::string_view path) const {
  std::optional<std::string> real = Resolve(path);
  struct stat st;
  return real.has_value() && stat(real->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> TreeFiles::Relative(std::string_view path) const {
  if (top_.empty() || !Inside(path, top_)) {
    return std::nullopt;
  }
  if (path.size() == top_.size()) {
    return ".";
  }
  return std::string(path.substr(top_ == "/" ? 1 : top_.size() + 1));
}

// Stands in for git in the end-to-end tests. A script cannot see what it was
// started with: the kernel replaces argv[0] by the script's path, and the shell
// folds repeated environment entries. So this records both raw, one per line,
// in $FAKE_GIT_DIR/log, then hands over to $FAKE_GIT_DIR/git.sh with the same
// arguments, descriptors and environment.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern char** environ;

namespace {

bool Record(const std::string& path, char* const* items) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  std::string text;
  for (; *items != nullptr; ++items) {
    text.append(*items).append("\n");
  }
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

[[noreturn]] void Fail(const char* why) {
  // Shows up in the report that the test reads.
  if (write(1, why, std::strlen(why)) < 0) {
  }
  _exit(99);
}

}  // namespace

int main(int, char** argv) {
  const char* dir = std::getenv("FAKE_GIT_DIR");
  if (dir == nullptr) {
    Fail("fake git: FAKE_GIT_DIR is not set\n");
  }
  std::string base(dir);
  if (!Record(base + "/log/argv", argv) || !Record(base + "/log/env", environ)) {
    Fail("fake git: cannot write its log\n");
  }
  std::string script = base + "/git.sh";
  std::vector<char*> args{const_cast<char*>("sh"), script.data()};
  for (char** arg = argv + 1; *arg != nullptr; ++arg) {
    args.push_back(*arg);
  }
  args.push_back(nullptr);
  execv("/bin/sh", args.data());
  Fail("fake git: cannot start /bin/sh\n");
}

#include "commit/git_run.h"

#include "base/io.h"
#include "base/memory.h"

#include <string.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <unordered_set>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace {

// The name of an environment entry: what comes before its first "=", or all
// of it.
std::string_view EntryName(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// Owns one descriptor; closes it on every way out.
struct Fd {
  int Value = -1;
  explicit Fd(int value) : Value(value) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }
  void Reset() {
    if (Value >= 0) {
      close(Value);
      Value = -1;
    }
  }
};

struct FileActions {
  posix_spawn_file_actions_t Value;
  FileActions() { posix_spawn_file_actions_init(&Value); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { posix_spawn_file_actions_destroy(&Value); }
};

// A pipe with both ends close-on-exec. Without pipe2 the flag is set after
// the fact, which is safe here: no other thread can start a program between
// the two steps.
int CloseOnExecPipe(int ends[2]) {
#if HAVE_PIPE2
  return pipe2(ends, O_CLOEXEC);
#else
  if (pipe(ends) != 0) {
    return -1;
  }
  for (int i = 0; i < 2; ++i) {
    int flags = fcntl(ends[i], F_GETFD);
    if (flags < 0 || fcntl(ends[i], F_SETFD, flags | FD_CLOEXEC) < 0) {
      int err = errno;
      close(ends[0]);
      close(ends[1]);
      errno = err;
      return -1;
    }
  }
  return 0;
#endif
}

const char* const kNotFound = "executable file not found in $PATH";
const char* const kRelative = "cannot run executable found relative to current directory";

Failure ExecFailure(const char* why) { return Failure{std::string("exec: \"git\": ") + why}; }

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    return false;
  }
  if (faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0) {
    return true;
  }
  // Where the check is missing or refused, any execute bit will do.
  if (errno == ENOSYS || errno == EPERM) {
    return (st.st_mode & 0111) != 0;
  }
  return false;
}

}  // namespace

std::string CleanPath(std::string_view path) {
  bool rooted = !path.empty() && path[0] == '/';
  std::vector<std::string_view> kept;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view element = path.substr(0, slash);
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    if (element.empty() || element == ".") {
      continue;
    }
    if (element == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!rooted) {
        kept.push_back(element);
      }  // ".." above the root is the root
      continue;
    }
    kept.push_back(element);
  }
  std::string clean = rooted ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) {
      clean += '/';
    }
    clean += kept[i];
  }
  return clean.empty() ? "." : clean;
}

std::optional<Failure> LookPath(const char* pathEnv, std::string* found) {
  // An unset or empty PATH searches nowhere: there is no default path.
  std::string_view rest = pathEnv == nullptr ? "" : pathEnv;
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string_view entry = rest.substr(0, colon);
    if (colon == std::string_view::npos) {
      rest = {};
    } else {
      rest.remove_prefix(colon + 1);
      if (rest.empty()) {
        rest = ".";  // a trailing ":" is one more empty entry
      }
    }
    if (entry.empty()) {
      entry = ".";
    }
    std::string candidate = CleanPath(std::string(entry) + "/git");
    if (IsExecutableFile(candidate)) {
      // A git picked up from the current directory is not run: the
      // repository being committed could have planted it.
      if (candidate[0] != '/') {
        return ExecFailure(kRelative);
      }
      *found = std::move(candidate);
      return std::nullopt;
    }
  }
  return ExecFailure(kNotFound);
}

std::vector<std::string> GitArgs(bool amend, bool sign, const std::string& file) {
  std::vector<std::string> args{"commit"};
  if (amend) {
    args.emplace_back("--amend");
  }
  if (sign) {
    args.emplace_back("-S");
  }
  args.emplace_back("-F");
  args.push_back(file);
  return args;
}

std::vector<const char*> FirstOfEachName(const char* const* env) {
  std::vector<const char*> kept;
  std::unordered_set<std::string_view> names;
  for (; env != nullptr && *env != nullptr; ++env) {
    if (names.insert(EntryName(*env)).second) {
      kept.push_back(*env);
    }
  }
  kept.push_back(nullptr);
  return kept;
}

std::vector<const char*> GitEnvironment(const char* const* env, bool sign, const char* tty,
                                        std::string* gpgTty) {
  std::vector<const char*> kept = FirstOfEachName(env);
  if (!sign || tty == nullptr || *tty == '\0') {
    return kept;
  }
  for (const char* entry : kept) {
    // Even an empty value is the user's choice.
    if (entry != nullptr && EntryName(entry) == "GPG_TTY") {
      return kept;
    }
  }
  *gpgTty = std::string("GPG_TTY=") + tty;
  kept.insert(kept.end() - 1, gpgTty->c_str());
  return kept;
}

namespace {

// Starts git at path directly, with stdin on devNull and stdout and stderr on
// the descriptors given.
std::optional<Failure> SpawnGit(const std::string& path, const std::vector<std::string>& args,
                                const char* const* env, const Fd& devNull, int out, int err,
                                pid_t* pid) {
  // dup2 clears close-on-exec on the copies only, so git gets nothing else of
  // ours (the message file included: it reads that by its path).
  FileActions actions;
  posix_spawn_file_actions_adddup2(&actions.Value, devNull.Value, 0);
  posix_spawn_file_actions_adddup2(&actions.Value, out, 1);
  posix_spawn_file_actions_adddup2(&actions.Value, err, 2);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("git"));
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);

  // Started directly, never through a shell: posix_spawn (not spawnp) on the
  // path our own search found; an unrunnable file fails here, at once.
  int failed = posix_spawn(pid, path.c_str(), &actions.Value, nullptr, argv.data(),
                           const_cast<char* const*>(env));
  if (failed != 0) {
    return SystemFailure("fork/exec", path, failed);
  }
  return std::nullopt;
}

using Clock = std::chrono::steady_clock;

// The line that counts the seconds git has run, on standard output. It shows
// from the first second on and is drawn again each second, but never while
// another program has the terminal: gpg's pinentry asks for a passphrase on
// the same terminal, in settings of its own, and the count must not land in
// its screen. The settings the terminal had when git started tell ours.
class ProgressLine {
 public:
  explicit ProgressLine(bool on) : on_(on) {
    if (on_) {
      start_ = Clock::now();
      on_ = tcgetattr(1, &ours_) == 0;
    }
  }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  bool On() const { return on_; }

  // Milliseconds until the next whole second, for poll.
  int Timeout() const {
    auto next = start_ + std::chrono::seconds(Elapsed().count() + 1);
    auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
  }

  // Draws the count once a new whole second has begun.
  void Tick() {
    if (!on_) {
      return;
    }
    long long seconds = Elapsed().count();
    if (seconds < 1 || seconds == counted_) {
      return;
    }
    counted_ = seconds;
    if (!TerminalIsOurs()) {
      return;  // drawn again at the next second after it is given back
    }
    // Clearing to the end of the row removes what another program left there.
    WriteOut("\rgit 正在运行… " + std::to_string(seconds) + " 秒\033[K");
    drawn_ = true;
  }

  // Takes the line away, leaving the cursor where it was before it was drawn.
  void Erase() {
    if (drawn_) {
      WriteOut("\r\033[K");
      drawn_ = false;
    }
  }

  void Stop() {
    Erase();
    on_ = false;
  }

 private:
  std::chrono::seconds Elapsed() const {
    return std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start_);
  }

  bool TerminalIsOurs() const {
    termios now;
    return tcgetattr(1, &now) == 0 && now.c_lflag == ours_.c_lflag &&
           now.c_iflag == ours_.c_iflag && now.c_oflag == ours_.c_oflag &&
           now.c_cflag == ours_.c_cflag;
  }

  bool on_;
  bool drawn_ = false;
  long long counted_ = 0;
  Clock::time_point start_;
  termios ours_{};
};

}  // namespace

std::optional<Failure> RunGit(const std::string& path, const std::vector<std::string>& args,
                              const char* const* env, GitRun* run, bool progress) {
  Fd devNull(open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (devNull.Value < 0) {
    return SystemFailure("open", "/dev/null", errno);
  }
  int ends[2];
  if (CloseOnExecPipe(ends) != 0) {
    return SystemFailure("pipe2", "", errno);  // one text for either way of making it
  }
  Fd readEnd(ends[0]);
  Fd writeEnd(ends[1]);
  pid_t pid;
  std::optional<Failure> failure =
      SpawnGit(path, args, env, devNull, writeEnd.Value, writeEnd.Value, &pid);
  writeEnd.Reset();  // else the read below never sees end of file
  devNull.Reset();
  if (failure) {
    return failure;
  }

  // Drain while git runs, so it never blocks on a full pipe; end of file
  // comes only when every process holding the write end has closed it. With
  // the progress line, poll wakes up for each new second too.
  ProgressLine line(progress);
  char buf[65536];
  for (;;) {
    if (line.On()) {
      pollfd p = {};
      p.fd = readEnd.Value;
      p.events = POLLIN;
      int ready = poll(&p, 1, line.Timeout());
      if (ready < 0 && errno != EINTR) {
        line.Stop();  // blocking reads from here on, as without the line
      }
      line.Tick();
      if (ready <= 0) {
        continue;
      }
    }
    ssize_t n = read(readEnd.Value, buf, sizeof buf);
    if (n > 0) {
      GrowCapacity(&run->Output, static_cast<size_t>(n));
      run->Output.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      run->ReadError = SystemFailure("read", "", errno);
      break;
    }
  }
  readEnd.Reset();
  line.Erase();

  int status;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return SystemFailure("wait", "", errno);
    }
  }
  if (WIFEXITED(status)) {
    run->Exited = true;
    run->Status = WEXITSTATUS(status);
  } else {
    run->Status = WTERMSIG(status);
#if HAVE_WCOREDUMP
    run->CoreDumped = WCOREDUMP(status);
#endif
  }
  return std::nullopt;
}

std::optional<QueryRun> RunQuery(const std::string& path, const std::vector<std::string>& args,
                                 std::chrono::milliseconds deadline, size_t limit) {
  const Clock::time_point end = Clock::now() + deadline;
  Fd devNull(open("/dev/null", O_RDONLY | O_CLOEXEC));
  int outEnds[2];
  if (devNull.Value < 0 || CloseOnExecPipe(outEnds) != 0) {
    return std::nullopt;
  }
  Fd outRead(outEnds[0]);
  Fd outWrite(outEnds[1]);
  int errEnds[2];
  if (CloseOnExecPipe(errEnds) != 0) {
    return std::nullopt;
  }
  Fd errRead(errEnds[0]);
  Fd errWrite(errEnds[1]);
  pid_t pid;
  std::optional<Failure> failure = SpawnGit(path, args, FirstOfEachName(environ).data(), devNull,
                                            outWrite.Value, errWrite.Value, &pid);
  outWrite.Reset();
  errWrite.Reset();
  devNull.Reset();
  if (failure) {
    return std::nullopt;
  }

  QueryRun run;
  pollfd fds[2] = {};  // by name: POSIX leaves the members' order open
  fds[0].fd = outRead.Value;
  fds[1].fd = errRead.Value;
  fds[0].events = fds[1].events = POLLIN;
  std::string* sinks[2] = {&run.Out, &run.Err};
  bool complete = true;
  char buf[65536];
  // A negative descriptor is one poll skips: that stream has ended.
  while (complete && (fds[0].fd >= 0 || fds[1].fd >= 0)) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) {
      complete = false;
      break;
    }
    int ready = poll(fds, 2, left < INT_MAX ? static_cast<int>(left) : INT_MAX);
    if (ready < 0 && errno != EINTR) {
      complete = false;
    }
    for (int i = 0; ready > 0 && i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
        if (run.Out.size() + run.Err.size() > limit) {
          complete = false;
        }
      } else if (n == 0) {
        fds[i].fd = -1;
      } else if (errno != EINTR) {
        complete = false;
      }
    }
  }
  outRead.Reset();
  errRead.Reset();

  // Both streams have ended, so git has too, or is about to: its end is
  // still awaited within the deadline, in short naps.
  int status = 0;
  while (complete) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      break;
    }
    if ((done < 0 && errno != EINTR) || Clock::now() >= end) {
      complete = false;
      break;
    }
    poll(nullptr, 0, 1);
  }
  if (!complete) {
    // Ours and not yet reaped, so the ID cannot have been reused.
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return std::nullopt;
  }
  if (!WIFEXITED(status)) {
    return std::nullopt;
  }
  run.Status = WEXITSTATUS(status);
  return run;
}

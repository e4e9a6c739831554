#include "base/process.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/fd.h"
#include "base/memory.h"

namespace {

using Clock = std::chrono::steady_clock;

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
std::optional<Failure> MakePipe(UniqueFd* readEnd, UniqueFd* writeEnd) {
  int ends[2];
#if HAVE_PIPE2
  if (pipe2(ends, O_CLOEXEC) != 0) {
    return SystemFailure("pipe2", "", errno);
  }
#else
  if (pipe(ends) != 0) {
    return SystemFailure("pipe2", "", errno);  // one text for either way of making it
  }
  for (int i = 0; i < 2; ++i) {
    int flags = fcntl(ends[i], F_GETFD);
    if (flags < 0 || fcntl(ends[i], F_SETFD, flags | FD_CLOEXEC) < 0) {
      int err = errno;
      close(ends[0]);
      close(ends[1]);
      return SystemFailure("pipe2", "", err);
    }
  }
#endif
  readEnd->Reset(ends[0]);
  writeEnd->Reset(ends[1]);
  return std::nullopt;
}

std::optional<Failure> Spawn(const ProcessOptions& options, int in, int out, int err, pid_t* pid) {
  // dup2 clears close-on-exec on the copies only, so the child gets nothing
  // else of ours.
  FileActions actions;
  posix_spawn_file_actions_adddup2(&actions.Value, in, 0);
  posix_spawn_file_actions_adddup2(&actions.Value, out, 1);
  posix_spawn_file_actions_adddup2(&actions.Value, err, 2);

  std::vector<char*> argv;
  argv.reserve(options.Args.size() + 2);
  argv.push_back(const_cast<char*>(options.Name));
  for (const std::string& arg : options.Args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);

  // posix_spawn, not spawnp: the path is the one the caller found; a file
  // that cannot be run fails here, at once, and is never given to a shell.
  int failed = posix_spawn(pid, options.Path, &actions.Value, nullptr, argv.data(),
                           const_cast<char* const*>(options.Env));
  if (failed != 0) {
    return SystemFailure("fork/exec", options.Path, failed);
  }
  return std::nullopt;
}

// A bounded run's limits: past its deadline or its limit of bytes, or at any
// failure to read, the run is cut short.
class Bound {
 public:
  Bound(const ProcessOptions& options, Clock::time_point end)
      : bounds_(options.Bounds ? &*options.Bounds : nullptr), end_(end) {}

  bool Has() const { return bounds_ != nullptr; }

  // Milliseconds to the deadline, -1 with none, nothing once it has passed.
  std::optional<int> Timeout() const {
    if (bounds_ == nullptr) {
      return -1;
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now()).count();
    if (left <= 0) {
      return std::nullopt;
    }
    return left < INT_MAX ? static_cast<int>(left) : INT_MAX;
  }

  // False when size more bytes go past the limit.
  bool Admit(size_t size) {
    if (bounds_ != nullptr && size > bounds_->Limit - total_) {
      return false;
    }
    total_ += size;
    return true;
  }

 private:
  const ProcessBounds* bounds_;
  Clock::time_point end_;
  size_t total_ = 0;
};

// A watch's ticks: the loop wakes up when the watch asks and ticks it after
// every wake-up. Should poll fail, the ticks end and reads block.
class Ticks {
 public:
  explicit Ticks(const ProcessWatch* watch)
      : watch_(watch != nullptr && watch->TickIn && watch->Tick ? watch : nullptr) {}

  // The timeout, or the time to the next tick if that comes sooner.
  int Sooner(int timeout) const {
    if (watch_ != nullptr) {
      int tick = watch_->TickIn();
      if (tick >= 0 && (timeout < 0 || tick < timeout)) {
        return tick;
      }
    }
    return timeout;
  }

  void Tick() const {
    if (watch_ != nullptr) {
      watch_->Tick();
    }
  }

  // False when there were no ticks to end.
  bool End() {
    bool ticking = watch_ != nullptr;
    watch_ = nullptr;
    return ticking;
  }

 private:
  const ProcessWatch* watch_;
};

// Bytes read go to the watch as they arrive, or else are collected.
void Deliver(const ProcessWatch* watch, std::string* sink, std::string_view bytes) {
  if (watch != nullptr && watch->Output) {
    watch->Output(bytes);
  } else {
    GrowCapacity(sink, bytes.size());
    sink->append(bytes);
  }
}

// Reads the streams until each has reached end of file, so the child never
// blocks on a full pipe. False when the run is to be cut short.
bool Drain(const ProcessOptions& options, Clock::time_point end, UniqueFd* out, UniqueFd* err,
           ProcessRun* run) {
  Bound bound(options, end);
  Ticks ticks(options.Watch);
  pollfd fds[2] = {};  // by name: POSIX leaves the members' order open
  fds[0].fd = out->Get();
  fds[1].fd = err->Valid() ? err->Get() : -1;  // a negative descriptor is one poll skips
  fds[0].events = fds[1].events = POLLIN;
  std::string* sinks[2] = {&run->Out, &run->Err};
  char buf[65536];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    std::optional<int> left = bound.Timeout();
    if (!left) {
      return false;
    }
    int timeout = ticks.Sooner(*left);
    if (timeout < 0 && (fds[0].fd < 0 || fds[1].fd < 0)) {
      // One stream and nothing to wake up for: a plain blocking read.
      fds[0].revents = fds[1].revents = POLLIN;
    } else if (poll(fds, 2, timeout) < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (bound.Has()) {
        return false;
      }
      if (ticks.End()) {
        continue;
      }
      run->ReadError = SystemFailure("poll", "", errno);
      return true;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        size_t size = static_cast<size_t>(n);
        if (!bound.Admit(size)) {
          return false;
        }
        Deliver(options.Watch, sinks[i], std::string_view(buf, size));
      } else if (n == 0) {
        fds[i].fd = -1;
      } else if (errno != EINTR) {
        if (bound.Has()) {
          return false;
        }
        run->ReadError = SystemFailure("read", "", errno);
        return true;
      }
    }
    ticks.Tick();
  }
  return true;
}

}  // namespace

std::optional<Failure> RunProcess(const ProcessOptions& options, ProcessRun* run) {
  const bool bounded = options.Bounds.has_value();
  const Clock::time_point end =
      bounded ? Clock::now() + options.Bounds->Deadline : Clock::time_point();
  UniqueFd devNull(open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!devNull.Valid()) {
    return SystemFailure("open", "/dev/null", errno);
  }
  const bool apart = options.Output == ChildOutput::kApart;
  UniqueFd outRead, outWrite, errRead, errWrite;
  if (auto failure = MakePipe(&outRead, &outWrite)) {
    return failure;
  }
  if (apart) {
    if (auto failure = MakePipe(&errRead, &errWrite)) {
      return failure;
    }
  }
  pid_t pid;
  std::optional<Failure> failure =
      Spawn(options, devNull.Get(), outWrite.Get(), apart ? errWrite.Get() : outWrite.Get(), &pid);
  // Else the reads below never see end of file.
  outWrite.Reset();
  errWrite.Reset();
  devNull.Reset();
  if (failure) {
    return failure;
  }

  bool cut = !Drain(options, end, &outRead, &errRead, run);
  int status = 0;
  if (!cut) {
    // Closed before the wait: a child still writing ends by SIGPIPE rather
    // than blocking.
    outRead.Reset();
    errRead.Reset();
  }
  if (!cut && bounded) {
    // Both streams have ended, so the child has too, or is about to: its
    // end is still awaited within the deadline, in short naps.
    for (;;) {
      pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        break;
      }
      if (done < 0 && errno != EINTR) {
        return SystemFailure("wait", "", errno);  // reaped elsewhere: not ours to kill
      }
      if (Clock::now() >= end) {
        cut = true;
        break;
      }
      poll(nullptr, 0, 1);
    }
  } else if (!cut) {
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        return SystemFailure("wait", "", errno);
      }
    }
  }
  if (cut) {
    // Ours and not yet reaped, so the ID cannot have been reused.
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run->CutShort = true;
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

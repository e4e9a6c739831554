/*
 * Runs a program in a child process with chosen descriptors, environment, directory and limits,
 * and reports how it ended and what it printed. RunCmsg asks LaunchCmsg for the command line
 * unless the caller names another program or wants an empty argv; LaunchCmsg puts the words of
 * GIT_CMSG_LAUNCHER, if there are any, in front. Output normally goes to files in a temporary
 * directory that are read after the child has ended, so a large output cannot block it as a full
 * pipe would.
 */
#include "harness.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

std::string CmsgPath() {
  const char* bin = std::getenv("GIT_CMSG_BIN");
  if (bin == nullptr || *bin == '\0') {
    throw std::runtime_error("GIT_CMSG_BIN is not set");
  }
  return bin;
}

// A shell killed by a signal, or a failed system() call, gives -1, which no exit status from 0 to
// 255 can equal.
int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

std::vector<std::string> Launcher() {
  std::vector<std::string> words;
  const char* launcher = std::getenv("GIT_CMSG_LAUNCHER");
  std::istringstream in(launcher ? launcher : "");
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

// The launcher is found through the tests' own PATH, not the one a test
// gives the program.
std::string FindInPath(const std::string& name) {
  if (name.find('/') != std::string::npos) {
    return name;
  }
  std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string dir; std::getline(path, dir, ':');) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return name;
}

}  // namespace

bool CanSetArgv0() {
  std::vector<std::string> launcher = Launcher();
  return launcher.empty() ||
         std::find(launcher.begin(), launcher.end(), "{argv0}") != launcher.end();
}

bool CanStartWithoutArgv() { return Launcher().empty(); }

// With the launcher "run -0 {argv0}", argv becomes run, -0, the given argv0, the program's path,
// then args. Without the placeholder argv0 is dropped, which CanSetArgv0 lets a test find out
// beforehand.
Launch LaunchCmsg(const std::string& argv0, const std::vector<std::string>& args) {
  Launch launch{CmsgPath(), {argv0}};
  if (std::vector<std::string> launcher = Launcher(); !launcher.empty()) {
    for (std::string& word : launcher) {
      if (word == "{argv0}") {
        word = argv0;
      }
    }
    launch.Argv = launcher;
    launch.Argv.push_back(launch.Path);  // the launcher is given the program's path
    launch.Path = FindInPath(launcher[0]);
  }
  launch.Argv.insert(launch.Argv.end(), args.begin(), args.end());
  return launch;
}

std::string Emulator() {
  const char* name = std::getenv("GIT_CMSG_EMULATOR");
  return name ? name : "";
}

RunResult RunCmsg(const RunOptions& options) {
  ScopedTempDir io;
  std::string outPath = io / "stdout", errPath = io / "stderr", inPath = io / "stdin";
  if (options.Stdin) {
    WriteFile(inPath, *options.Stdin);
  }

  std::string program;
  std::vector<std::string> argvStrings;
  if (!options.Program.empty() || options.EmptyArgv) {
    program = options.Program.empty() ? CmsgPath() : options.Program;
    if (options.EmptyArgv && options.Program.empty() && !Launcher().empty()) {
      throw std::runtime_error("a launcher cannot start a program with an empty argv");
    }
    if (!options.EmptyArgv) {
      argvStrings.push_back(options.Argv0.value_or(program));
      argvStrings.insert(argvStrings.end(), options.Args.begin(), options.Args.end());
    }
  } else {
    Launch launch = LaunchCmsg(options.Argv0.value_or(CmsgPath()), options.Args);
    program = std::move(launch.Path);
    argvStrings = std::move(launch.Argv);
  }
  std::vector<char*> argv;
  // argv and envp only point into these strings, so both string vectors must stay unchanged until
  // execve.
  for (std::string& s : argvStrings) {
    argv.push_back(s.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = options.Env;
  std::vector<char*> envp;
  for (std::string& s : envStrings) {
    envp.push_back(s.data());
  }
  envp.push_back(nullptr);

  // Stdin is opened here and shared with the child, so its read position
  // afterwards tells how much the program took.
  int stdinFd = options.Stdin ? open(inPath.c_str(), O_RDONLY) : -1;
  int brokenPipe[2] = {-1, -1};
  if (options.StdoutBrokenPipe) {
    if (pipe(brokenPipe) != 0) {
      throw std::runtime_error("pipe failed");
    }
    // With the read end closed before the fork, no reader is left, and the child's write to stdout
    // raises SIGPIPE or fails with EPIPE.
    close(brokenPipe[0]);
  }

  pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    int in = options.Stdin ? stdinFd : open("/dev/null", O_RDONLY);
    int out = options.StdoutBrokenPipe ? brokenPipe[1]
                                       : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
      _exit(126);
    }
    // Drops descriptors 3 to 63, which the child inherited or opened above; dup2 has already
    // copied the ones it needs to 0, 1 and 2. The Closed list comes afterwards, so it can take
    // away even those three.
    for (int fd = 3; fd < 64; ++fd) {
      close(fd);
    }
    for (int fd : options.Closed) {
      close(fd);
    }
    if (!options.Cwd.empty() && chdir(options.Cwd.c_str()) != 0) {
      _exit(126);
    }
    // An ignored signal stays ignored across exec, so the disposition is set either way instead of
    // being inherited from the tests.
    signal(SIGPIPE, options.IgnoreSigpipe ? SIG_IGN : SIG_DFL);
    // Safety nets against a run that never ends: the alarm survives exec, and
    // the file size limit stops a loop that fills the output file.
    alarm(options.TimeoutSeconds);
    rlimit fsize = {.rlim_cur = 256 << 20, .rlim_max = 256 << 20};
    setrlimit(RLIMIT_FSIZE, &fsize);
    // This comes after chdir, so a relative program path is resolved against Cwd.
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve fails; 126 above marks a setup step that failed before it.
    _exit(127);
  }
  if (brokenPipe[1] >= 0) {
    close(brokenPipe[1]);
  }
  int status = 0;
  // A signal handled in the test process can interrupt the wait, so it is repeated until the child
  // is reaped.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  RunResult result;
  if (stdinFd >= 0) {
    result.StdinOffset = static_cast<long>(lseek(stdinFd, 0, SEEK_CUR));
    close(stdinFd);
  }
  result.Out = ReadFile(outPath);
  result.Err = ReadFile(errPath);
  if (WIFEXITED(status)) {
    result.ExitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.Signal = WTERMSIG(status);
  }
  return result;
}

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

// The program under test, from GIT_CMSG_BIN.
std::string CmsgPath();

struct RunOptions {
  std::vector<std::string> Args;     // after argv[0]
  std::optional<std::string> Argv0;  // default: the program's path
  bool EmptyArgv = false;            // start with no argv[0] at all
  std::optional<std::string> Stdin;  // bytes on standard input (a file); else /dev/null
  std::vector<std::string> Env;      // the whole environment, "NAME=value"
  std::string Cwd;                   // default: the current directory
  std::vector<int> Closed;           // standard streams to start closed
  bool IgnoreSigpipe = false;        // start with SIGPIPE ignored
  bool StdoutBrokenPipe = false;     // stdout a pipe whose reading end is already closed
  unsigned TimeoutSeconds = 60;      // a hanging run is ended by SIGALRM after this
  std::string Program;               // default: CmsgPath()
};

struct RunResult {
  std::string Out;
  std::string Err;
  int ExitCode = -1;  // -1 when ended by a signal
  int Signal = 0;
  long StdinOffset = -1;  // bytes the program (and its children) took from Stdin; -1 without
};

// Runs the program to its end; standard output and error go to files.
// When GIT_CMSG_LAUNCHER is set (words split at spaces, e.g. an emulator or a
// memory checker), the program under test runs under it; "{argv0}" in it
// stands for the argv[0] the program should see.
RunResult RunCmsg(const RunOptions& options);

// False when a launcher runs the program and cannot choose its argv[0] (or an
// empty argument vector): tests of those skip themselves.
bool CanSetArgv0();
bool CanStartWithoutArgv();

// How to exec the program under test so that it sees argv0 and args: under
// a launcher, Path is the launcher and Argv carries its words first.
struct Launch {
  std::string Path;
  std::vector<std::string> Argv;
};
Launch LaunchCmsg(const std::string& argv0, const std::vector<std::string>& args = {});

// The emulator the program runs under (GIT_CMSG_EMULATOR, e.g. "qemu-arm"),
// or "" natively: tests of what it cannot reproduce skip themselves.
std::string Emulator();

// Runs a shell command line (test set-up only); returns its exit status.
int Shell(const std::string& command);

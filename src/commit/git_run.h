#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "base/process.h"

// Lexical clean-up of a path: repeated "/" collapsed, "." elements removed, an
// element followed by ".." removed with it; "." when nothing remains.
std::string CleanPath(std::string_view path);

// Finds git through pathEnv (the value of PATH, or nullptr when unset). An
// empty entry stands for "."; there is no default search path. The first
// entry holding an executable non-directory git wins, and a winner that is a
// relative path is refused.
std::optional<Failure> LookPath(const char* pathEnv, std::string* found);

// What a commit is asked to do beyond recording the message.
struct CommitOptions {
  bool Amend = false;  // --amend: replaces the last commit
  bool Sign = false;   // -S: signed with the user's key
};

// The arguments after "git": commit [--amend] [-S] -F file.
std::vector<std::string> GitArgs(const CommitOptions& options, const std::string& file);

// env without its later duplicates: of several entries with the same name only
// the first stays, the one getenv reads.
std::vector<const char*> FirstOfEachName(const char* const* env);

// The environment git is started with: FirstOfEachName(env), and when signing
// with tty (the name of the terminal on standard input, nullptr for none) and
// no GPG_TTY entry in env, whatever its value, GPG_TTY=tty last, kept in
// *gpgTty. git sees no terminal itself, so that is how gpg-agent's pinentry
// knows where to ask for the key's passphrase. The entries point into env and
// *gpgTty, which must outlive them.
std::vector<const char*> GitEnvironment(const char* const* env, bool sign, const char* tty,
                                        std::string* gpgTty);

// How a run of git ended and what it wrote.
struct GitRun {
  bool Exited = false;  // ended by itself; else ended by a signal
  int Status = 0;       // the exit status, or the signal's number
  bool CoreDumped = false;
  std::string Output;                // standard output and standard error together
  std::optional<Failure> ReadError;  // output could not be collected in full
};

// Starts the program at path (see RunProcess) with argv[0] "git", the
// environment env, and stdout and stderr on one pipe; returns once it has
// ended and every writer has closed the pipe, with no time limit. A failure
// means it could not be started or waited for. watch, when given, follows
// the run as it goes.
std::optional<Failure> RunGit(const std::string& path, const std::vector<std::string>& args,
                              const char* const* env, GitRun* run,
                              const ProcessWatch* watch = nullptr);

// What a query of git wrote, when it ended by itself in time.
struct QueryRun {
  int Status = 0;   // the exit status
  std::string Out;  // standard output
  std::string Err;  // standard error
};

// Runs the program at path as RunGit does, with our own environment, but
// with stdout and stderr collected apart and a bounded wait: nothing when it
// cannot be started, has not ended with both streams closed within deadline,
// writes more than limit bytes in all, or is ended by a signal. One that is
// cut short is killed (by its process ID) and reaped before returning.
std::optional<QueryRun> RunQuery(const std::string& path, const std::vector<std::string>& args,
                                 std::chrono::milliseconds deadline, size_t limit);

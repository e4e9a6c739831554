#include "commit/commit.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "base/io.h"
#include "base/text.h"
#include "commit/git_run.h"
#include "commit/message_file.h"

namespace {

void ShowReport(const std::string& output) {
  WriteOut(Trim(output));
  WriteOut("\n");
}

}  // namespace

extern char** environ;

std::optional<Failure> GitCommit(const std::string& message, bool amend, bool sign, bool progress,
                                 bool* recorded) {
  *recorded = false;
  MessageFile messageFile;  // closed and removed on every return from here on
  if (auto failure = CreateMessageFile(TempDir(), RandomNumber, &messageFile)) {
    return failure;
  }
  if (auto failure = WriteMessage(messageFile, message)) {
    return failure;
  }
  std::vector<std::string> args = GitArgs(amend, sign, messageFile.Path);
  std::string git;
  if (auto failure = LookPath(std::getenv("PATH"), &git)) {
    return failure;
  }
  // A passphrase is asked for on the terminal the answers came from; only a
  // signing run looks for one.
  std::string gpgTty;
  std::vector<const char*> env =
      GitEnvironment(environ, sign, sign ? ttyname(STDIN_FILENO) : nullptr, &gpgTty);
  GitRun run;
  if (auto failure = RunGit(git, args, env.data(), &run, progress)) {
    return failure;
  }
  if (run.Exited && run.Status != 0) {
    ShowReport(run.Output);  // git's own refusal, whatever else went wrong
    return std::nullopt;
  }
  if (!run.Exited) {
    return Failure{"signal: " + SignalText(run.Status) + (run.CoreDumped ? " (core dumped)" : "")};
  }
  if (run.ReadError) {
    return run.ReadError;
  }
  ShowReport(run.Output);
  *recorded = true;
  return std::nullopt;
}

#include "commit/commit.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "commit/git_run.h"
#include "commit/message_file.h"
#include "dialogue/console.h"
#include "dialogue/memory.h"
#include "dialogue/text.h"

std::string GenerateCommit(const CommitDetails& details) {
  // Answers are copied as they are; nothing is escaped, wrapped or shortened.
  std::vector<std::string_view> pieces = {
      details.Type->Name, "(", details.Scope, "): ", details.Subject, "\n\n"};
  if (details.Body) {
    pieces.insert(pieces.end(), {*details.Body, "\n\n"});
  }
  if (details.BreakingChange) {
    pieces.insert(pieces.end(), {"BREAKING CHANGE: ", *details.BreakingChange, "\n\n"});
  }
  if (details.Closes) {
    // "fix #7" is itself a closing keyword for hosting services.
    pieces.insert(pieces.end(), {"Closes fix ", *details.Closes});
  }
  // One allocation of the exact size: a long answer is copied once, not twice.
  size_t size = 0;
  for (std::string_view piece : pieces) {
    size += piece.size();
  }
  std::string message;
  GrowCapacity(&message, size);
  for (std::string_view piece : pieces) {
    message.append(piece);
  }
  return message;
}

namespace {

void ShowReport(const std::string& output) {
  WriteOut(Trim(output));
  WriteOut("\n");
}

}  // namespace

extern char** environ;

std::optional<Failure> GitCommit(const std::string& message, bool amend, bool sign,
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
  if (auto failure = RunGit(git, args, env.data(), &run)) {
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

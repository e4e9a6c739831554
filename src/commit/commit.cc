#include "commit/commit.h"

#include <cstdlib>

#include "commit/git_run.h"
#include "commit/message_file.h"
#include "dialogue/console.h"
#include "dialogue/memory.h"
#include "dialogue/text.h"

std::string GenerateCommit(const CommitDetails& details) {
  // Answers are copied as they are; nothing is escaped, wrapped or shortened.
  // One allocation of the exact size: a long answer is copied once, not twice.
  auto size = [](const std::optional<std::string>& field, size_t extra) {
    return field ? field->size() + extra : 0;
  };
  std::string message;
  GrowCapacity(&message, details.Type->Name.size() + details.Scope.size() + details.Subject.size() +
                             6 + size(details.Body, 2) + size(details.BreakingChange, 19) +
                             size(details.Closes, 11));
  message.append(details.Type->Name).append("(").append(details.Scope).append("): ");
  message.append(details.Subject).append("\n\n");
  if (details.Body) {
    message.append(*details.Body).append("\n\n");
  }
  if (details.BreakingChange) {
    message.append("BREAKING CHANGE: ").append(*details.BreakingChange).append("\n\n");
  }
  if (details.Closes) {
    // "fix #7" is itself a closing keyword for hosting services.
    message.append("Closes fix ").append(*details.Closes);
  }
  return message;
}

namespace {

void ShowReport(const std::string& output) {
  WriteOut(Trim(output));
  WriteOut("\n");
}

}  // namespace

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
  GitRun run;
  if (auto failure = RunGit(git, args, &run)) {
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

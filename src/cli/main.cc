#include <optional>
#include <string_view>
#include <vector>

#include "cli/about.h"
#include "cli/at_terminal.h"
#include "cli/options.h"
#include "cli/streams.h"
#include "commit/commit.h"
#include "dialogue/console.h"
#include "dialogue/dialogue.h"

int main(int argc, char** argv) {
  ReopenClosedStreams();
  // An empty argument vector is a start without options and without a name.
  std::string_view program = argc > 0 ? argv[0] : "";
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) {
    args.emplace_back(argv[i]);
  }

  ParseResult parsed = ParseOptions(args);
  if (parsed.Outcome == ParseOutcome::kError) {
    WriteAll(2, parsed.Message + "\n");
  }
  if (parsed.Outcome != ParseOutcome::kRun) {
    WriteAll(2, Usage(program));
    return parsed.Outcome == ParseOutcome::kHelp ? 0 : 2;
  }
  const Options& options = parsed.Values;
  if (options.author) {
    Author();
    return 0;
  }

  // At a terminal, a line counts the seconds of a long git run.
  const bool atTerminal = UsesLineEditor();

  std::optional<CommitDetails> details = InputCommitDetails();
  if (!details) {
    WriteOut("输入已结束, 未提交\n");
    return 1;
  }
  std::string message = GenerateCommit(*details);
  // Status 0 only when git recorded the commit, so scripts can chain on it.
  bool recorded = false;
  if (std::optional<Failure> failure =
          GitCommit(message, options.amend, options.S, atTerminal, &recorded)) {
    WriteOut(failure->Text + "\n");
    return 1;
  }
  return recorded ? 0 : 1;
}

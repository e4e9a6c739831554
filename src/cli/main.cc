#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/io.h"
#include "cli/about.h"
#include "cli/hints.h"
#include "cli/hook.h"
#include "cli/options.h"
#include "cli/streams.h"
#include "commit/commit.h"
#include "commit/git_run.h"
#include "commit/repository.h"
#include "dialogue/dialogue.h"
#include "terminal/editor.h"

int main(int argc, char** argv) {
  ReopenClosedStreams();
  // An empty argument vector is a start without options and without a name.
  std::string_view program = argc > 0 ? argv[0] : "";
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) {
    args.emplace_back(argv[i]);
  }
  // Run by git as its prepare-commit-msg hook: git's arguments, no options.
  if (IsHookName(program)) {
    return RunHook(args);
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

  // At a terminal git says first whether there is anything to ask for; the
  // dialogue goes on without it when git has not said within two seconds.
  // The repository helps the questions, and a line counts the seconds of a
  // long git run at the end. The editor is given back before git runs.
  std::unique_ptr<LineEditor> editor = OpenAnswerEditor();
  const bool atTerminal = editor != nullptr;
  Hints hints;
  bool refused = false;  // the questions ended as git would refuse the commit
  if (atTerminal) {
    // Without git no answer can end in a commit: the failure the commit
    // would end with, before the first question.
    std::string git;
    if (std::optional<Failure> failure = LookPath(std::getenv("PATH"), &git)) {
      WriteOut(failure->Text + "\n");
      return 1;
    }
    hints = RepositoryHints(options.amend);
    if (std::optional<StartState> start = StartCheck(std::chrono::seconds(2))) {
      if (!start->WorkTree) {
        WriteOut(start->GitMessage + "\n");
        return 1;
      }
      // Only after the first answer, as git reads the whole index to tell,
      // which in a large repository the first question would wait for: an
      // unresolved conflict ends the questions in git's words, and nothing
      // staged is only a note, as a hook may still stage files.
      hints.AfterFirstAnswer = [amend = options.amend, &refused]() -> std::optional<Hints::Aside> {
        constexpr auto kDeadline = std::chrono::seconds(2);
        if (AnythingUnmerged(kDeadline).value_or(false)) {
          refused = true;
          return Hints::Aside{std::string(kUnmergedWords), true};
        }
        if (!amend) {
          std::optional<bool> staged = AnythingStaged(kDeadline);
          if (staged && !*staged) {
            return Hints::Aside{
                "提示: 暂存区没有改动, git 将没有可提交的内容 (钩子可能会暂存文件)"};
          }
        }
        return std::nullopt;
      };
    }
  }

  std::optional<CommitDetails> details =
      Dialogue(editor.get(), std::move(hints)).InputCommitDetails();
  editor.reset();  // the terminal as it was
  if (!details) {
    if (!refused) {
      WriteOut("输入已结束, 未提交\n");
    }
    return 1;
  }
  std::string message = GenerateCommit(*details);
  // Status 0 only when git recorded the commit, so scripts can chain on it.
  bool recorded = false;
  if (std::optional<Failure> failure =
          GitCommit(message, {.Amend = options.amend, .Sign = options.S},
                    atTerminal ? ReportShown::kLive : ReportShown::kCollected, &recorded)) {
    WriteOut(failure->Text + "\n");
    return 1;
  }
  return recorded ? 0 : 1;
}

#include "cli/hints.h"

#include <chrono>
#include <optional>
#include <string>

#include "commit/commit.h"
#include "commit/repository.h"

namespace {

using std::chrono::milliseconds;

// Tab and Up must not keep the user waiting; the start of an amend may wait a
// little longer, as the first question waits for it.
constexpr milliseconds kKeyDeadline{500};
constexpr milliseconds kStartDeadline{2000};

// The fields of a message as answers; the type only when it is one of ours.
KnownAnswers Answers(const ParsedMessage& parsed) {
  KnownAnswers answers;
  if (parsed.Type) {
    for (const CommitType& type : commitTypes) {
      if (type.Name == *parsed.Type) {
        answers.Type = *parsed.Type;
      }
    }
  }
  answers.Scope = parsed.Scope;
  answers.Subject = parsed.Subject;
  answers.Body = parsed.Body;
  answers.BreakingChange = parsed.BreakingChange;
  answers.Closes = parsed.Closes;
  return answers;
}

}  // namespace

Hints RepositoryHints(bool amend) {
  Hints hints;
  if (amend) {
    hints.Start = [] {
      std::optional<std::string> message = PreviousMessage(kStartDeadline);
      return message ? Answers(ParseMessage(*message)) : KnownAnswers{};
    };
  }
  // Both Tabs share one run of git, made on the first of them.
  static std::optional<RecentHistory> history;
  auto recent = []() -> const RecentHistory& {
    if (!history) {
      history = History(kKeyDeadline);
    }
    return *history;
  };
  hints.Scopes = [recent] { return recent().Scopes; };
  hints.Issue = [recent]() -> std::optional<std::string> {
    const std::optional<BranchInfo>& branch = recent().Branch;
    return branch ? branch->Issue : std::nullopt;
  };
  // Only a message in this tool's layout: its fields are this tool's answers.
  hints.LastGiven = [] {
    std::optional<std::string> message = LastMessage(kKeyDeadline);
    if (!message) {
      return KnownAnswers{};
    }
    ParsedMessage parsed = ParseMessage(*message);
    return parsed.Whole ? Answers(parsed) : KnownAnswers{};
  };
  return hints;
}

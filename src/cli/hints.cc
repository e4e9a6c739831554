#include "cli/hints.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "commit/commit.h"
#include "commit/repository.h"

namespace {

using std::chrono::milliseconds;

// Tab and Up must not keep the user waiting; the start of an amend may wait a
// little longer, as the first question waits for it.
constexpr milliseconds kKeyDeadline{500};
constexpr milliseconds kStartDeadline{2000};

// The answers of a message; the type only when it is one of ours.
AnswerTexts Answers(ParsedMessage parsed) {
  AnswerTexts& answers = parsed.Answers;
  if (std::optional<std::string>& type = answers[Field::kType]) {
    bool ours = false;
    for (const CommitType& known : commitTypes) {
      ours = ours || known.Name == *type;
    }
    if (!ours) {
      type.reset();
    }
  }
  return std::move(answers);
}

}  // namespace

Hints RepositoryHints(bool amend) {
  Hints hints;
  if (amend) {
    hints.Start = [] {
      std::optional<std::string> message = PreviousMessage(kStartDeadline);
      return message ? Answers(ParseMessage(*message)) : AnswerTexts{};
    };
  }
  // The scope and closes questions share one run of git, made on the first
  // Tab at either; the history it gave is kept here, with the hint.
  hints.Candidates =
      [history = std::optional<RecentHistory>()](Field field) mutable -> std::vector<std::string> {
    if (field != Field::kScope && field != Field::kCloses) {
      return {};
    }
    if (!history) {
      history = History(kKeyDeadline);
    }
    if (field == Field::kScope) {
      return history->Scopes;
    }
    if (history->Branch && history->Branch->Issue) {
      return {*history->Branch->Issue};
    }
    return {};
  };
  // Only a message in this tool's layout: its fields are this tool's answers.
  hints.LastGiven = [] {
    std::optional<std::string> message = LastMessage(kKeyDeadline);
    if (!message) {
      return AnswerTexts{};
    }
    ParsedMessage parsed = ParseMessage(*message);
    return parsed.Whole ? Answers(std::move(parsed)) : AnswerTexts{};
  };
  return hints;
}

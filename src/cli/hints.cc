#include "cli/hints.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "commit/commit.h"
#include "commit/repository.h"

namespace {

using std::chrono::milliseconds;

// Tab and Up must not keep the user waiting; the start of an amend may wait a
// little longer, as the first question waits for it.
constexpr milliseconds kKeyDeadline{500};
constexpr milliseconds kStartDeadline{2000};

// Whether name is a type of the catalogue.
bool IsOurType(std::string_view name) {
  for (const CommitType& type : commitTypes) {
    if (type.Name == name) {
      return true;
    }
  }
  return false;
}

// The answers of a message; the type only when it is one of ours.
AnswerTexts Answers(ParsedMessage parsed) {
  std::optional<std::string>& type = parsed.Answers[Field::kType];
  if (type && !IsOurType(*type)) {
    type.reset();
  }
  return std::move(parsed.Answers);
}

// Where an amend starts: the previous message's answers, trailers and the
// message itself, so that what the answers leave as it started is committed
// as it was; and a note of the type the catalogue has no place for.
StartingPoint AmendFrom(ParsedMessage parsed) {
  StartingPoint start;
  const std::optional<std::string>& type = parsed.Answers[Field::kType];
  if (type && !IsOurType(*type)) {
    start.Note = "提示: 上次提交的类型 \"" + *type + "\" 不在类型列表中, 请另选一个";
  }
  start.Kept = std::move(parsed.Kept);
  start.Amended = std::move(parsed.Layout);
  start.Answers = Answers(std::move(parsed));
  return start;
}

}  // namespace

Hints RepositoryHints(bool amend) {
  Hints hints;
  if (amend) {
    hints.Start = [] {
      std::optional<std::string> message = PreviousMessage(kStartDeadline);
      return message ? AmendFrom(ParseMessage(*message)) : StartingPoint{};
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
  // The last message as git read it: one written in git's editor may hold
  // git's comments, and only then are git's settings for them asked for.
  hints.LastGiven = [] {
    std::optional<std::string> message = LastMessage(kKeyDeadline);
    if (!message) {
      return AnswerTexts{};
    }
    if (MayHoldGitComments(*message)) {
      if (std::optional<EditSettings> settings = EditSettingsHere(kKeyDeadline)) {
        *message = AsGitReads(*message, *settings);
      }
    }
    return Answers(ParseMessage(*message));
  };
  return hints;
}

StartingPoint StartFrom(ParsedMessage parsed, bool amend) {
  StartingPoint start = AmendFrom(std::move(parsed));
  if (!amend) {
    start.Note.clear();  // it speaks of the previous commit
  }
  return start;
}

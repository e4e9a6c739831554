#include "cli/hints.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "commit/advice.h"
#include "commit/commit.h"
#include "commit/conventions.h"
#include "commit/repository.h"
#include "commit/workspace.h"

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

// The repository's own conventions, found and read on the first ask, never
// run: its commit-lint rules, and the packages its workspace files name.
class RepositoryRules {
 public:
  const Conventions* Rules() {
    Read();
    return conventions_ ? &*conventions_ : nullptr;
  }

  const std::vector<WorkspacePackage>& Packages() {
    Read();
    if (!packagesRead_) {
      packagesRead_ = true;
      if (top_) {
        packages_ = WorkspacePackages(TreeFiles(*top_));
      }
    }
    return packages_;
  }

  // The scope-enum Tab keeps to, when it is in force.
  const std::vector<std::string>* AllowedScopes() {
    const Conventions* rules = Rules();
    if (rules == nullptr) {
      return nullptr;
    }
    auto it = rules->Rules.find("scope-enum");
    if (it == rules->Rules.end() || it->second.Level == RuleLevel::kOff || !it->second.Always ||
        it->second.Words.empty()) {
      return nullptr;
    }
    return &it->second.Words;
  }

 private:
  void Read() {
    if (read_) {
      return;
    }
    read_ = true;
    std::string here(256, '\0');
    while (getcwd(here.data(), here.size()) == nullptr) {
      if (errno != ERANGE || here.size() > 65536) {
        here.clear();
        break;
      }
      here.resize(here.size() * 2);
    }
    here.resize(std::min(here.find('\0'), here.size()));
    top_ = here.empty() ? std::nullopt : WorkTreeTop(here);
    if (top_) {
      conventions_ = ReadConventions(here, *top_);
    }
  }

  bool read_ = false;
  std::optional<std::string> top_;
  std::optional<Conventions> conventions_;
  bool packagesRead_ = false;
  std::vector<WorkspacePackage> packages_;
};

// What the rules say of an answer; with the type's notes, the one note on
// the configuration files that could not be read.
Advice AdviceOf(RepositoryRules& repository, Field field, const AnswerTexts& given,
                std::string_view answer) {
  const Conventions* rules = repository.Rules();
  Advice advice;
  advice.Limit = LengthLimit(rules, field);
  if (rules == nullptr) {
    return advice;
  }
  advice.Notes = AdviceNotes(*rules, field, given, answer);
  if (field == Field::kType && !rules->Unread.empty()) {
    std::string files;
    for (const std::string& file : rules->Unread) {
      files += files.empty() ? "" : ", ";
      files += file;
    }
    advice.Notes.push_back("提示: " + files + " 的规则无法作为数据读取, 未予采用 (配置从不运行)");
  }
  return advice;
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
  // The repository's rules and packages, read once the type is chosen (the
  // first question is drawn before), kept for the advice and for Tab.
  auto repository = std::make_shared<RepositoryRules>();
  hints.Advise = [repository](Field field, const AnswerTexts& given, std::string_view answer) {
    return AdviceOf(*repository, field, given, answer);
  };
  hints.Candidates = [repository, history = std::optional<RecentHistory>()](
                         Field field) mutable -> std::vector<std::string> {
    if (field != Field::kScope && field != Field::kCloses) {
      return {};
    }
    if (!history) {
      history = History(kKeyDeadline);
    }
    if (field == Field::kScope) {
      // The staged paths rank the packages; asked only in a workspace.
      const std::vector<WorkspacePackage>& packages = repository->Packages();
      std::vector<std::string> staged;
      if (!packages.empty()) {
        staged = StagedPaths(kKeyDeadline).value_or(std::vector<std::string>{});
      }
      return RankScopes(repository->AllowedScopes(), packages, staged, history->Scopes);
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

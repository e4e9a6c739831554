#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dialogue/dialogue.h"

// The program as git's prepare-commit-msg hook: run by a link of that name,
// it asks the questions at the terminal and writes the composed message into
// the file git names, before git opens its editor on it.

// Whether the program was started under the hook's name (the last element of
// argv[0]); the only sign of hook mode, as git's arguments alone would change
// what "git-cmsg foo" does.
bool IsHookName(std::string_view program);

// What a call of the hook asks for.
enum class HookQuestions {
  kNone,      // the message is git's or the user's already: leave the file
  kAsk,       // a new message: ask the questions
  kAskAmend,  // HEAD's message edited again: ask, starting from its answers
};

// What of the hook's environment the decision reads, each nullptr when unset:
// GIT_EDITOR, which git sets to ":" when it will not open its editor;
// GIT_REFLOG_ACTION, which git's own commands set for the commits they make
// (rebase, cherry-pick and the like); and the pre-commit framework's
// PRE_COMMIT_COMMIT_MSG_SOURCE and PRE_COMMIT_COMMIT_OBJECT_NAME, where it
// passes on git's second and third arguments, as it calls its hooks with the
// file alone.
struct HookEnvironment {
  const char* Editor = nullptr;
  const char* ReflogAction = nullptr;
  const char* PreCommitSource = nullptr;
  const char* PreCommitObject = nullptr;
};

// The decision for the hook's arguments (the file, then the message's source
// and the commit it names, when there are any) and its environment.
HookQuestions HookDecision(const std::vector<std::string_view>& args, const HookEnvironment& env);

// What goes into git's file: message with one line feed, and then, after an
// empty line, git's comment block (SplitGitFile's Comments) when there is one.
std::string HookFileText(std::string_view message, std::string_view comments);

// Where the questions start from the message part of git's file (what git,
// a template or an earlier hook wrote there, git's comment block left out),
// read by the amend's rules: the answers it holds, and the trailers kept
// after the footers. Every trailer git reads there (TrailerLines, with the
// comment string comment) is among those kept: when the amend's reading
// would put one into an answer or the body, the trailer block is kept whole,
// as it is, and the answers come from the text above it.
StartingPoint HookStart(std::string_view message, std::string_view comment, bool amend);

// Runs hook mode with git's arguments; the exit status. Asks nothing and
// returns 0 when git's call needs no questions or there is no terminal the
// line editor can use in the foreground, or when the terminal is one a hook
// manager made for the hook, which no one sees (saying so on standard error).
int RunHook(const std::vector<std::string_view>& args);

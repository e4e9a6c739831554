#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the repository in the current directory already knows, for the help
// given at a terminal. Each query runs git once (StartCheck at most twice;
// git found as for the commit, run in the current directory with stdin on
// /dev/null) and waits for it no longer than its deadline; a git that cannot
// be run, fails or is late answers nothing, and the dialogue goes on without
// the help.

// Where the run starts.
struct StartState {
  bool WorkTree = false;   // the current directory is inside a working tree
  std::string GitMessage;  // when it is not: what git said, trimmed
};

// Whether the current directory is inside a working tree, and if not, git's
// own words for it; nothing when git could not tell. Inside one it reads none
// of its files, so it takes as long in a large one as in a small one.
std::optional<StartState> StartCheck(std::chrono::milliseconds deadline);

// In a working tree: whether anything is staged to commit, that is the index
// differs from HEAD or, before the first commit, holds anything; files added
// with -N do not count. Nothing when git could not tell. It reads the whole
// index (some 20 ms for 100,000 files), but none of the working tree's files.
std::optional<bool> AnythingStaged(std::chrono::milliseconds deadline);

// In a working tree: whether the index holds unmerged paths (a conflict not
// yet resolved), which git commit refuses to record; nothing when git could
// not tell. It reads the index as AnythingStaged does.
std::optional<bool> AnythingUnmerged(std::chrono::milliseconds deadline);

// What git commit says of unmerged paths (git's untranslated words), the
// exit status it ends with aside.
inline constexpr std::string_view kUnmergedWords =
    "error: Committing is not possible because you have unmerged files.\n"
    "hint: Fix them up in the work tree, and then use 'git add/rm <file>'\n"
    "hint: as appropriate to mark resolution and make a commit.\n"
    "fatal: Exiting because of an unresolved conflict.";

// The scopes of the headers (one a line, newest first) of the form
// "type(scope): subject", where type is a word of ASCII letters and scope is
// not empty and holds no parenthesis: each once, the most used first and,
// among those used equally often, the most recent first.
std::vector<std::string> ScopesByUse(std::string_view headers);

// The issue a branch name refers to, the first of: a tracker's key, two or
// more ASCII letters of any case, a hyphen and digits ("JIRA-42", "abc-7"), as written,
// where the letters are not a kind of branch ("fix-45", "feature-3"); or a
// bare number, as "#N" without leading zeros, not glued to a letter ("v2",
// "utf8") nor part of a dotted version ("1.2"). Nothing when it has neither.
std::optional<std::string> IssueInBranch(std::string_view branch);

struct BranchInfo {
  std::string Name;                  // the short name ("feature/123-login")
  std::optional<std::string> Issue;  // IssueInBranch of it
};

// What Tab at the scope and closes questions offers, from the last 1,000
// commits at most, in one run of git: the scopes of their headers
// (ScopesByUse) and the current branch, named on the newest commit; no branch
// when HEAD is detached or has no commit yet, and nothing at all when git
// could not tell.
struct RecentHistory {
  std::vector<std::string> Scopes;
  std::optional<BranchInfo> Branch;
};
RecentHistory History(std::chrono::milliseconds deadline);

// RecentHistory of the output of git log --format=%D%x00%s, newest first.
RecentHistory ReadHistory(std::string_view log);

// The largest message LastMessage and PreviousMessage give.
inline constexpr size_t kMessageLimit = 1024 * 1024;

// The last message git was given here, also when git refused the commit: the
// file git keeps it in (COMMIT_EDITMSG in the git directory of this working
// tree), as git wrote it there after its clean-up of white space; nothing
// when there is no such file, it is not a regular file, or it is larger than
// kMessageLimit.
std::optional<std::string> LastMessage(std::chrono::milliseconds deadline);

// What git reads of a message a person edited here ("git commit" with its
// editor): how its comment lines start, core.commentChar (or, in later gits,
// core.commentString; "auto" as it is), and what commit.cleanup says to drop.
// Either holds nothing when it is not set.
struct EditSettings {
  std::optional<std::string> Comment;
  std::optional<std::string> Cleanup;
};

// The settings from the output of "git config -z --get-regexp"; of a setting
// given more than once, the last.
EditSettings ReadEditSettings(std::string_view config);

// EditSettings here, in one run of git; nothing when git could not tell.
std::optional<EditSettings> EditSettingsHere(std::chrono::milliseconds deadline);

// Whether message may hold the comments git adds when it opens an editor,
// which ask for its settings: a line of one ASCII punctuation character
// alone, or git's scissors line, "# ------------------------ >8
// ------------------------" with some such character.
bool MayHoldGitComments(std::string_view message);

// message as git reads it after its editor. git writes its comments only
// then, and always a line of the comment string alone or the scissors line
// among them; without either the message is returned as it is. Otherwise
// everything from the scissors line on goes, then (unless commit.cleanup
// keeps them) each line that starts with the comment string ("#" when unset;
// with "auto", the first of "#;@!$%^&|:" that one of those lines shows git
// chose), each line's trailing white space, the blank lines at either end
// and all but one of blank lines in a row.
std::string AsGitReads(std::string_view message, const EditSettings& settings);

// The message of the commit HEAD names, as git stores it (usually ending in a
// line feed), in the encoding git commits in here; nothing when there is no
// commit yet or it is larger than kMessageLimit.
std::optional<std::string> PreviousMessage(std::chrono::milliseconds deadline);

// The paths staged to commit (the index against HEAD, or everything in it
// before the first commit), relative to the top of the work tree; nothing
// when git could not tell.
std::optional<std::vector<std::string>> StagedPaths(std::chrono::milliseconds deadline);

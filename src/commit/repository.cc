#include "commit/repository.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fd.h"
#include "base/text.h"
#include "commit/git_run.h"
#include "dialogue/answers.h"

namespace {

// Runs "git args..." as a query; nothing when git cannot be found (the
// commit itself reports that) or the run came to nothing. Every query is
// read-only and asks git to take no optional lock, so a query cut short
// leaves no lock file behind.
std::optional<QueryRun> Query(std::vector<std::string> args, std::chrono::milliseconds deadline,
                              size_t limit) {
  std::string git;
  if (LookPath(std::getenv("PATH"), &git)) {
    return std::nullopt;
  }
  args.insert(args.begin(), "--no-optional-locks");
  return RunQuery(git, args, deadline, limit);
}

// The single line a query printed, without its line feed.
std::optional<std::string> OneLine(const std::optional<QueryRun>& run) {
  if (!run || run->Status != 0 || run->Out.empty() || run->Out.back() != '\n') {
    return std::nullopt;
  }
  std::string line = run->Out.substr(0, run->Out.size() - 1);
  if (line.empty() || line.find('\n') != std::string::npos) {
    return std::nullopt;
  }
  return line;
}

// Any byte of a character beyond ASCII counts as part of a word, as letters
// of other scripts do.
bool IsWordByte(char c) { return IsAsciiLetter(c) || static_cast<unsigned char>(c) >= 0x80; }

// Whether a word of a branch's name says what kind of branch it is (a
// commit type, "feature", "hotfix"), rather than name a tracker's project.
bool IsBranchKind(std::string_view word) {
  auto same = [&](std::string_view kind) {
    return std::equal(word.begin(), word.end(), kind.begin(), kind.end(),
                      [](char a, char b) { return (a | 0x20) == b; });
  };
  for (const CommitType& type : commitTypes) {
    if (same(type.Name)) {
      return true;
    }
  }
  for (std::string_view kind : {"feature", "bugfix", "hotfix", "bug", "issue", "release"}) {
    if (same(kind)) {
      return true;
    }
  }
  return false;
}

// The whole of a regular file of at most limit bytes; nothing otherwise.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t limit) {
  // Not blocking: a FIFO planted under the name must not hold the run up.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) {
    return std::nullopt;
  }
  std::optional<std::string> content;
  struct stat st;
  if (fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
      static_cast<unsigned long long>(st.st_size) <= limit) {
    content.emplace();
    char buf[65536];
    for (;;) {
      ssize_t n = read(fd.Get(), buf, sizeof buf);
      if (n > 0) {
        content->append(buf, static_cast<size_t>(n));
        if (content->size() > limit) {  // it grew while being read
          content.reset();
          break;
        }
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        content.reset();
        break;
      }
    }
  }
  return content;
}

}  // namespace

std::optional<StartState> StartCheck(std::chrono::milliseconds deadline) {
  // Inside a working tree, the usual case, rev-parse says so from where the
  // repository is, reading neither the index nor any file: "git status",
  // which answered alone before, looks at every tracked file (about half a
  // second for 100,000), and the first question waited for it. Anywhere else
  // status answers, at once as there is no working tree to look at: it needs
  // one and says so in git's own words, where rev-parse says only "false" in
  // a bare repository or inside .git. (When GIT_WORK_TREE names a working
  // tree away from here, rev-parse says "false" and status looks at that
  // tree, as before.)
  const auto end = std::chrono::steady_clock::now() + deadline;
  std::optional<std::string> inside =
      OneLine(Query({"rev-parse", "--is-inside-work-tree"}, deadline, 4096));
  StartState state;
  if (inside == "true") {
    state.WorkTree = true;
    return state;
  }
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  if (left.count() <= 0) {
    return std::nullopt;
  }
  // Untracked files, renames and the insides of submodules are left out;
  // without optional locks it never writes the index, so it can be killed at
  // any point.
  std::optional<QueryRun> run = Query({"status", "--porcelain", "--untracked-files=no",
                                       "--ignore-submodules=dirty", "--no-renames"},
                                      left, 32 * 1024 * 1024);
  if (!run) {
    return std::nullopt;
  }
  if (run->Status == 0) {
    state.WorkTree = true;
    return state;
  }
  // 128 is how git dies: not a working tree, or not a usable repository.
  std::string_view message = Trim(run->Err);
  if (run->Status != 128 || message.empty()) {
    return std::nullopt;
  }
  state.GitMessage = message;
  return state;
}

std::optional<bool> AnythingStaged(std::chrono::milliseconds deadline) {
  // The index against HEAD, as "git commit" judges it, with no look at the
  // files of the working tree; before the first commit "diff --cached"
  // compares with the empty tree, where "diff-index --cached HEAD" fails.
  // Only in a working tree: elsewhere it acts as if there were one, or turns
  // into "diff --no-index". --quiet stops at the first difference and answers
  // in the exit status. Files added with -N are no change of the index,
  // whatever the git version's default. A merge in progress with nothing
  // staged is the one case it misses.
  std::optional<QueryRun> run = Query({"diff", "--cached", "--quiet", "--ignore-submodules=dirty",
                                       "--no-renames", "--ita-invisible-in-index"},
                                      deadline, 64 * 1024);
  if (!run || (run->Status != 0 && run->Status != 1)) {
    return std::nullopt;
  }
  return run->Status == 1;
}

std::optional<bool> AnythingUnmerged(std::chrono::milliseconds deadline) {
  // An unmerged path differs from HEAD in the index by being unmerged alone
  // ("U"); --quiet answers in the exit status at the first.
  std::optional<QueryRun> run = Query({"diff", "--cached", "--quiet", "--diff-filter=U",
                                       "--ignore-submodules=dirty", "--no-renames"},
                                      deadline, 64 * 1024);
  if (!run || (run->Status != 0 && run->Status != 1)) {
    return std::nullopt;
  }
  return run->Status == 1;
}

std::vector<std::string> ScopesByUse(std::string_view headers) {
  std::vector<std::string_view> order;  // newest first
  std::unordered_map<std::string_view, size_t> uses;
  while (!headers.empty()) {
    size_t end = headers.find('\n');
    std::string_view line = headers.substr(0, end);
    headers.remove_prefix(end == std::string_view::npos ? headers.size() : end + 1);

    size_t open = 0;
    while (open < line.size() && IsAsciiLetter(line[open])) {
      ++open;
    }
    if (open == 0 || open == line.size() || line[open] != '(') {
      continue;
    }
    size_t close = line.find_first_of("()", open + 1);
    if (close == std::string_view::npos || line[close] != ')' || close == open + 1 ||
        line.substr(close, 3) != "): ") {
      continue;
    }
    std::string_view scope = line.substr(open + 1, close - open - 1);
    if (uses[scope]++ == 0) {
      order.push_back(scope);
    }
  }
  // A stable sort keeps the newest first among those used equally often.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::string_view a, std::string_view b) { return uses.at(a) > uses.at(b); });
  return std::vector<std::string>(order.begin(), order.end());
}

std::optional<std::string> IssueInBranch(std::string_view branch) {
  auto isDigit = [&](size_t i) { return i < branch.size() && IsAsciiDigit(branch[i]); };
  auto isWord = [&](size_t i) { return i < branch.size() && IsWordByte(branch[i]); };
  size_t i = 0;
  while (i < branch.size()) {
    size_t begin = i;
    if (IsAsciiLetter(branch[i])) {
      while (i < branch.size() && IsAsciiLetter(branch[i])) {
        ++i;
      }
      // A tracker's key, "JIRA-42", unless the letters say what kind of
      // branch it is ("fix-45" is issue 45).
      size_t digits = i + 1;
      while (isDigit(digits)) {
        ++digits;
      }
      bool alone = begin == 0 || (!isWord(begin - 1) && !isDigit(begin - 1));
      bool numbered = i - begin >= 2 && i < branch.size() && branch[i] == '-' && digits > i + 1 &&
                      !isWord(digits) &&
                      !(digits + 1 < branch.size() && branch[digits] == '.' && isDigit(digits + 1));
      bool key = alone && numbered && !IsBranchKind(branch.substr(begin, i - begin));
      if (key) {
        return std::string(branch.substr(begin, digits - begin));
      }
      continue;
    }
    if (!IsAsciiDigit(branch[i])) {
      ++i;
      continue;
    }
    while (isDigit(i)) {
      ++i;
    }
    size_t end = i;
    bool glued = (begin > 0 && IsWordByte(branch[begin - 1])) || isWord(end);
    bool version = (begin >= 2 && branch[begin - 1] == '.' && IsAsciiDigit(branch[begin - 2])) ||
                   (end + 1 < branch.size() && branch[end] == '.' && IsAsciiDigit(branch[end + 1]));
    if (glued || version) {
      continue;
    }
    while (begin < end - 1 && branch[begin] == '0') {
      ++begin;
    }
    if (branch[begin] != '0') {
      std::string issue = "#";
      return issue.append(branch.substr(begin, end - begin));
    }
  }
  return std::nullopt;
}

RecentHistory ReadHistory(std::string_view log) {
  RecentHistory history;
  std::string headers;
  bool first = true;
  while (!log.empty()) {
    std::string_view line = log.substr(0, log.find('\n'));
    log.remove_prefix(line.size() < log.size() ? line.size() + 1 : line.size());
    size_t split = line.find('\0');
    if (split == std::string_view::npos) {
      continue;
    }
    std::string_view refs = line.substr(0, split);
    headers.append(line.substr(split + 1)).push_back('\n');
    // The newest commit is HEAD's: "HEAD -> name" there names the branch.
    for (; first && !refs.empty();) {
      std::string_view ref = refs.substr(0, refs.find(", "));
      refs.remove_prefix(ref.size() < refs.size() ? ref.size() + 2 : ref.size());
      constexpr std::string_view kHead = "HEAD -> ";
      if (ref.starts_with(kHead)) {
        ref.remove_prefix(kHead.size());
        history.Branch = BranchInfo{std::string(ref), IssueInBranch(ref)};
      }
    }
    first = false;
  }
  history.Scopes = ScopesByUse(headers);
  return history;
}

RecentHistory History(std::chrono::milliseconds deadline) {
  // One run for both Tabs: %s is git's subject (the first paragraph, joined
  // into one line when it spans several, which leaves the header's start as
  // it is), %D the newest commit's refs, "HEAD -> name" on a branch. No
  // signature is checked or shown, whatever the configuration says.
  std::optional<QueryRun> run = Query(
      {"log", "-n", "1000", "--no-show-signature", "--decorate=short", "--format=%D%x00%s", "--"},
      deadline, 16 * 1024 * 1024);
  if (!run || run->Status != 0) {
    return {};
  }
  return ReadHistory(run->Out);
}

std::optional<std::string> LastMessage(std::chrono::milliseconds deadline) {
  // git gives the path, relative to the current directory or absolute, under
  // the git directory of this working tree, wherever GIT_DIR or a linked
  // worktree puts that.
  std::optional<std::string> path =
      OneLine(Query({"rev-parse", "--git-path", "COMMIT_EDITMSG"}, deadline, 64 * 1024));
  if (!path) {
    return std::nullopt;
  }
  return ReadSmallFile(*path, kMessageLimit);
}

std::optional<std::string> PreviousMessage(std::chrono::milliseconds deadline) {
  // "git log" rather than the raw object ("git cat-file commit HEAD"): a
  // message stored in another encoding comes in the one git commits in here
  // (i18n.logOutputEncoding follows i18n.commitEncoding), so it goes back in
  // unchanged. "format:" adds no line feed of its own; no signature check is
  // printed before it, whatever log.showSignature says; "--" keeps a file
  // named HEAD from being taken for the revision.
  std::optional<QueryRun> run =
      Query({"log", "-1", "--no-show-signature", "--format=format:%B", "HEAD", "--"}, deadline,
            kMessageLimit + 1);
  if (!run || run->Status != 0 || run->Out.size() > kMessageLimit) {
    return std::nullopt;
  }
  return std::move(run->Out);
}

EditSettings ReadEditSettings(std::string_view config) {
  EditSettings settings;
  while (!config.empty()) {
    std::string_view entry = config.substr(0, config.find('\0'));
    config.remove_prefix(entry.size() < config.size() ? entry.size() + 1 : entry.size());
    size_t split = entry.find('\n');
    if (split == std::string_view::npos) {
      continue;  // a key without a value
    }
    std::string_view key = entry.substr(0, split);
    std::string value(entry.substr(split + 1));
    if (key == "core.commentchar" || key == "core.commentstring") {
      settings.Comment = std::move(value);
    } else if (key == "commit.cleanup") {
      settings.Cleanup = std::move(value);
    }
  }
  return settings;
}

std::optional<EditSettings> EditSettingsHere(std::chrono::milliseconds deadline) {
  // git gives the keys in lower case, each as it was last set, in the order
  // it read them.
  std::optional<QueryRun> run =
      Query({"config", "-z", "--get-regexp", "^(core\\.comment(char|string)|commit\\.cleanup)$"},
            deadline, 64 * 1024);
  // 1: none of them is set.
  if (!run || (run->Status != 0 && run->Status != 1)) {
    return std::nullopt;
  }
  return ReadEditSettings(run->Out);
}

namespace {

constexpr std::string_view kCutLine = " ------------------------ >8 ------------------------";

bool IsAsciiPunctuation(char c) {
  return c > ' ' && c < 0x7f && !IsAsciiLetter(c) && !IsAsciiDigit(c);
}

}  // namespace

bool MayHoldGitComments(std::string_view message) {
  for (std::string_view line : SplitLines(message)) {
    if (!line.empty() && IsAsciiPunctuation(line[0]) &&
        (line.size() == 1 || line.substr(1) == kCutLine)) {
      return true;
    }
  }
  return false;
}

std::string AsGitReads(std::string_view message, const EditSettings& settings) {
  std::vector<std::string_view> lines = SplitLines(message);
  // The comment string git's comments begin with; they show as a line of it
  // alone or as the scissors line.
  auto marks = [&](std::string_view comment) {
    for (std::string_view line : lines) {
      if (line.starts_with(comment) &&
          (line.size() == comment.size() || line.substr(comment.size()) == kCutLine)) {
        return true;
      }
    }
    return false;
  };
  std::string comment = settings.Comment.value_or("#");
  if (comment == "auto") {
    comment.clear();
    for (char candidate : std::string_view("#;@!$%^&|:")) {
      if (marks(std::string(1, candidate))) {
        comment.assign(1, candidate);
        break;
      }
    }
  }
  if (comment.empty() || !marks(comment)) {
    return std::string(message);
  }
  // "scissors", "whitespace" and "verbatim" keep the comment lines above the
  // scissors; the others ("default", "strip") do not.
  std::string_view cleanup = settings.Cleanup ? std::string_view(*settings.Cleanup) : "";
  bool dropComments = cleanup != "scissors" && cleanup != "whitespace" && cleanup != "verbatim";
  std::string text;
  bool blank = false;
  for (std::string_view line : lines) {
    if (line.starts_with(comment) && line.substr(comment.size()) == kCutLine) {
      break;
    }
    if (dropComments && line.starts_with(comment)) {
      continue;
    }
    line = TrimEnd(line);
    if (line.empty()) {
      blank = !text.empty();
      continue;
    }
    if (blank) {
      text.push_back('\n');
      blank = false;
    }
    text.append(line).push_back('\n');
  }
  return text;
}

std::optional<std::vector<std::string>> StagedPaths(std::chrono::milliseconds deadline) {
  // diff.relative would make the paths relative to the current folder, and
  // leave out the others.
  std::optional<QueryRun> run =
      Query({"-c", "diff.relative=false", "diff", "--cached", "--name-only", "-z", "--no-renames",
             "--ignore-submodules=dirty", "--ita-invisible-in-index"},
            deadline, 16 * 1024 * 1024);
  if (!run || run->Status != 0) {
    return std::nullopt;
  }
  std::vector<std::string> paths;
  std::string_view out = run->Out;
  while (!out.empty()) {
    size_t end = out.find('\0');
    if (end == std::string_view::npos) {
      return std::nullopt;  // cut short
    }
    paths.emplace_back(out.substr(0, end));
    out.remove_prefix(end + 1);
  }
  return paths;
}

#include "commit/repository.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "commit/commit.h"
#include "commit/git_run.h"
#include "dialogue/choice.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

TEST(ScopesByUse, MostUsedFirstThenMostRecent) {
  struct Case {
    const char* headers;  // newest first
    Strings want;
  };
  const Case kCases[] = {
      {"", {}},
      {"feat(ui): a\n", {"ui"}},
      {"feat(ui): a", {"ui"}},  // no final line feed
      {"feat(ui): a\nfix(core): b\nfeat(ui): c\n", {"ui", "core"}},
      // Equally used: the most recent first.
      {"docs(readme): a\nfix(core): b\nfeat(ui): c\nchore(core): d\nfeat(ui): e\n",
       {"core", "ui", "readme"}},
      {"a(x): 1\nb(y): 2\nc(z): 3\n", {"x", "y", "z"}},
      {"feat(核心): 中文\nfix(a b): spaces\n", {"核心", "a b"}},
      // Not of the form: ignored.
      {"Merge branch 'x'\n"
       "feat: no scope\n"
       "feat(): empty\n"
       "feat(a(b)): nested\n"
       "feat(a)b): stray\n"
       "feat(ui) : spaced\n"
       "feat(ui):no space\n"
       "feat(ui)\n"
       "fe-at(ui): dash\n"
       "f1(ui): digit\n"
       " feat(ui): indented\n"
       "(ui): no type\n"
       "feat(io): kept\n",
       {"io"}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ScopesByUse(c.headers), c.want) << c.headers;
  }
}

TEST(IssueInBranch, FirstKeyOrFreeNumber) {
  struct Case {
    const char* branch;
    std::optional<std::string> want;
  };
  const Case kCases[] = {
      {"feature/123-login", "#123"},
      {"fix-45", "#45"},
      {"issue_7", "#7"},
      {"123", "#123"},
      {"42/feature", "#42"},
      {"bug/#88", "#88"},
      {"v2", std::nullopt},
      {"utf8", std::nullopt},
      {"2fa", std::nullopt},
      {"utf8-fix-12", "#12"},  // the first that qualifies
      {"v2/31-x/40", "#31"},
      {"fix-007", "#7"},
      {"fix-0", std::nullopt},
      {"fix-000-then_5", "#5"},
      {"release-1.2", std::nullopt},
      {"release-1.2.3-fix-9", "#9"},
      {"fix-12.x", "#12"},
      {"fix.12", "#12"},
      {"功能123", std::nullopt},  // glued to a letter of another script
      {"功能-123", "#123"},
      {"main", std::nullopt},
      {"", std::nullopt},
      // A tracker's key, as written; its number is not offered alone.
      {"fix/JIRA-42", "JIRA-42"},
      {"JIRA-42", "JIRA-42"},
      {"feature/abc-7-login", "abc-7"},
      {"Proj-007_x", "Proj-007"},
      {"12-ABC-7", "#12"},  // the first that qualifies
      {"ABC-7-12", "ABC-7"},
      {"hotfix/ABC-9", "ABC-9"},
      // Not a key: a kind of branch, glued on either side, a version, no digits.
      {"feat-12", "#12"},
      {"Feature-3", "#3"},
      {"BUGFIX-8", "#8"},
      {"ABC-7b", std::nullopt},
      {"xABC-7", "xABC-7"},
      {"2ABC-7", "#7"},
      {"功能ABC-7", "#7"},
      {"ABC-1.2", std::nullopt},
      {"ABC-", std::nullopt},
      {"ABC-x-5", "#5"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(IssueInBranch(c.branch), c.want) << c.branch;
  }
}

// The queries against the real git, in repositories under a temporary
// directory, with a configuration of their own, run from a directory of the
// test's choice.
class RepositoryTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string git;
    if (LookPath(std::getenv("PATH"), &git)) {
      GTEST_SKIP() << "git is not on PATH";
    }
    saved_ = open(".", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(saved_, 0);
    WriteFile(root_ / "gitconfig",
              "[user]\n\tname = Tester\n\temail = tester@example.org\n"
              "[init]\n\tdefaultBranch = main\n");
    ASSERT_EQ(mkdir((root_ / "home").c_str(), 0755), 0);
    Set("HOME", root_ / "home");
    Set("GIT_CONFIG_NOSYSTEM", "1");
    Set("GIT_CONFIG_GLOBAL", root_ / "gitconfig");
    Set("GIT_CEILING_DIRECTORIES", root_.Path());  // nothing above is a repository
    Set("LC_ALL", "C");                            // git's messages in English
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
                             "GIT_COMMON_DIR", "LANGUAGE"}) {
      Set(name, std::nullopt);
    }
  }

  void TearDown() override {
    if (saved_ >= 0) {
      EXPECT_EQ(fchdir(saved_), 0);
      close(saved_);
    }
    for (auto it = env_.rbegin(); it != env_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

  // Sets or removes an environment variable until the end of the test.
  void Set(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    env_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }

  // Runs a shell command line in dir (under the temporary root); set-up only.
  void Sh(const std::string& dir, const std::string& command) {
    std::string line = "cd '" + root_ / dir + "' && " + command;
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
  }

  // A new repository with no commit.
  void Init(const std::string& dir, const std::string& flags = "") {
    Sh(".", "git init -q " + flags + " " + dir);
  }

  // A new repository with one commit of a file.
  void InitWithCommit(const std::string& dir) {
    Init(dir);
    Sh(dir, "echo one >file && git add file && git commit -q -m 'chore(init): start'");
  }

  void Enter(const std::string& dir) { ASSERT_EQ(chdir((root_ / dir).c_str()), 0) << dir; }

  ScopedTempDir root_;
  int saved_ = -1;
  std::vector<std::pair<std::string, std::optional<std::string>>> env_;
};

TEST_F(RepositoryTest, StartCheckOutsideAWorkingTree) {
  ASSERT_EQ(mkdir((root_ / "outside").c_str(), 0755), 0);
  Init("bare.git", "--bare");
  InitWithCommit("repo");
  struct Case {
    const char* dir;
    const char* message;
  };
  const Case kCases[] = {
      {"outside", "fatal: not a git repository (or any of the parent directories): .git"},
      {"bare.git", "fatal: this operation must be run in a work tree"},
      {"repo/.git", "fatal: this operation must be run in a work tree"},
      {"repo/.git/objects", "fatal: this operation must be run in a work tree"},
  };
  for (const Case& c : kCases) {
    Enter(c.dir);
    std::optional<StartState> state = StartCheck(5s);
    ASSERT_TRUE(state.has_value()) << c.dir;
    EXPECT_FALSE(state->WorkTree) << c.dir;
    EXPECT_EQ(state->GitMessage, c.message) << c.dir;
  }

  // A working tree named by GIT_WORK_TREE is one, wherever the run starts.
  Set("GIT_DIR", root_ / "repo/.git");
  Set("GIT_WORK_TREE", root_ / "repo");
  Enter("outside");
  std::optional<StartState> state = StartCheck(5s);
  ASSERT_TRUE(state.has_value());
  EXPECT_TRUE(state->WorkTree);
  EXPECT_EQ(state->GitMessage, "");
}

TEST_F(RepositoryTest, AnythingStagedSeesWhatGitWouldCommit) {
  struct Case {
    const char* name;
    bool withCommit;
    const char* setup;
    bool staged;
  };
  const Case kCases[] = {
      {"unborn, empty", false, ":", false},
      {"unborn, untracked file", false, "echo a >a", false},
      {"unborn, intent to add", false, "echo a >a && git add -N a", false},
      {"unborn, staged file", false, "echo a >a && git add a", true},
      {"clean", true, ":", false},
      {"modified and untracked", true, "echo two >file && echo a >a", false},
      {"intent to add", true, "echo a >a && git add -N a", false},
      {"staged change", true, "echo two >file && git add file", true},
      {"staged removal", true, "git rm -q file", true},
      {"staged rename", true, "git mv file moved", true},
      {"staged mode", true, "chmod +x file && git add file", true},
      {"staged, then changed again", true, "echo two >file && git add file && echo 3 >file", true},
      // The file is as committed again, the index is not: git would commit.
      {"staged, then changed back", true, "echo two >file && git add file && echo one >file", true},
  };
  int n = 0;
  for (const Case& c : kCases) {
    std::string dir = "repo" + std::to_string(++n);
    c.withCommit ? InitWithCommit(dir) : Init(dir);
    Sh(dir, c.setup);
    Sh(dir, "mkdir -p sub/deeper");
    for (const std::string& where : {dir, dir + "/sub/deeper"}) {
      Enter(where);
      std::optional<StartState> state = StartCheck(5s);
      ASSERT_TRUE(state.has_value()) << c.name;
      EXPECT_TRUE(state->WorkTree) << c.name;
      EXPECT_EQ(state->GitMessage, "") << c.name;
      EXPECT_EQ(AnythingStaged(5s), c.staged) << c.name << " in " << where;
    }
    // git's own judgement of the same index.
    int dryRun = std::system("git commit --dry-run -q >/dev/null 2>&1");
    EXPECT_EQ(dryRun == 0, c.staged) << c.name << ": git commit --dry-run disagrees";
  }
}

TEST(ReadHistory, ScopesAndTheBranchOfTheNewestCommit) {
  using namespace std::string_literals;
  struct Case {
    std::string log;
    Strings scopes;
    std::optional<std::string> branch, issue;
  } const kCases[] = {
      {"HEAD -> feature/123-login, origin/feature/123-login\0feat(ui): a\n"s + "\0fix(core): b\n"s +
           "tag: v1\0fix(core): c\n"s,
       {"core", "ui"},
       "feature/123-login",
       "#123"},
      // Detached: no arrow. A branch named elsewhere than the newest commit
      // is not the current one.
      {"HEAD, main\0feat(ui): a\n"s + "HEAD -> x-1\0b\n"s, {"ui"}, std::nullopt, std::nullopt},
      {"HEAD -> utf8-v2\0Merge branch 'x'\n"s, {}, "utf8-v2", std::nullopt},
      {"", {}, std::nullopt, std::nullopt},
  };
  for (const Case& c : kCases) {
    RecentHistory history = ReadHistory(c.log);
    EXPECT_EQ(history.Scopes, c.scopes) << c.log;
    EXPECT_EQ(history.Branch.has_value(), c.branch.has_value()) << c.log;
    if (history.Branch && c.branch) {
      EXPECT_EQ(history.Branch->Name, *c.branch);
      EXPECT_EQ(history.Branch->Issue, c.issue);
    }
  }
}

TEST_F(RepositoryTest, HistoryScopes) {
  Init("repo");
  Enter("repo");
  EXPECT_EQ(History(5s).Scopes, Strings{});  // no commit yet

  for (const char* header :
       {"feat(ui): a", "fix(core): b", "feat(ui): c", "docs(readme): d", "Merge branch 'x'",
        "chore(core): e", "feat(a(b)): nested", "style(lint): f\n\nfix(body): not a header"}) {
    Sh("repo", std::string("git commit -q --allow-empty -m '") + header + "'");
  }
  EXPECT_EQ(History(5s).Scopes, (Strings{"core", "ui", "lint", "readme"}));
}

TEST_F(RepositoryTest, HistoryReadsTheLastThousandCommits) {
  // 1,001 commits, the oldest of its own scope, made at once by fast-import.
  std::string stream;
  for (int i = 0; i < 1001; ++i) {
    std::string message = i == 0 ? "feat(oldest): 0" : "fix(newer): " + std::to_string(i);
    stream += "commit refs/heads/main\ncommitter T <t@e> " + std::to_string(1700000000 + i) +
              " +0000\ndata " + std::to_string(message.size()) + "\n" + message + "\n";
  }
  WriteFile(root_ / "stream", stream);
  Init("repo");
  Sh("repo", "git fast-import --quiet <'" + root_ / "stream" + "'");
  Enter("repo");
  EXPECT_EQ(History(10s).Scopes, Strings{"newer"});
  Sh("repo", "git reset -q --soft HEAD~1");
  EXPECT_EQ(History(10s).Scopes, (Strings{"newer", "oldest"}));
}

TEST_F(RepositoryTest, HistoryBranch) {
  Init("repo");
  Enter("repo");
  Sh("repo", "git symbolic-ref HEAD refs/heads/feature/123-login");
  EXPECT_FALSE(History(5s).Branch.has_value());  // no commit yet: nothing to read
  // Whatever the configuration's form of ref names.
  Sh("repo", "git config log.decorate full && git commit -q --allow-empty -m x");
  std::optional<BranchInfo> info = History(5s).Branch;
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->Name, "feature/123-login");
  EXPECT_EQ(info->Issue, "#123");

  Sh("repo", "git checkout -q -b utf8-v2");
  info = History(5s).Branch;
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->Name, "utf8-v2");
  EXPECT_EQ(info->Issue, std::nullopt);

  Sh("repo", "git checkout -q --detach");
  EXPECT_FALSE(History(5s).Branch.has_value());
}

TEST_F(RepositoryTest, LastMessage) {
  InitWithCommit("repo");
  Enter("repo");
  // The first commit was made with -m: git keeps that message too.
  EXPECT_EQ(LastMessage(5s), "chore(init): start\n");

  // With -F, the file's text as git cleaned it up, even when git refused the
  // commit.
  WriteFile(root_ / "message", "fix(io): a\n\nbody  \n\nCloses fix #1");
  Sh("repo", "echo two >file && git add file && git commit -q -F '" + root_ / "message" + "'");
  EXPECT_EQ(LastMessage(5s), "fix(io): a\n\nbody\n\nCloses fix #1\n");
  WriteFile(root_ / "refused", "feat(x): nothing staged\n\n");
  Sh("repo", "! git commit -q -F '" + root_ / "refused" + "' >/dev/null");
  EXPECT_EQ(LastMessage(5s), "feat(x): nothing staged\n");

  // A linked worktree keeps its own, found from a subdirectory too.
  Sh("repo", "git worktree add -q ../linked && mkdir ../linked/sub");
  Enter("linked/sub");
  EXPECT_FALSE(LastMessage(5s).has_value());
  Sh("linked", "echo l >l && git add l && git commit -q -m 'docs(wt): linked'");
  EXPECT_EQ(LastMessage(5s), "docs(wt): linked\n");
  Enter("repo");
  EXPECT_EQ(LastMessage(5s), "feat(x): nothing staged\n");

  // Not a regular file, or too large: nothing.
  Sh("repo", "rm .git/COMMIT_EDITMSG && mkfifo .git/COMMIT_EDITMSG");
  EXPECT_FALSE(LastMessage(5s).has_value());
  Sh("repo", "rm .git/COMMIT_EDITMSG");
  WriteFile(root_ / "repo/.git/COMMIT_EDITMSG", std::string(kMessageLimit, 'x'));
  EXPECT_EQ(LastMessage(5s), std::string(kMessageLimit, 'x'));
  WriteFile(root_ / "repo/.git/COMMIT_EDITMSG", std::string(kMessageLimit + 1, 'x'));
  EXPECT_FALSE(LastMessage(5s).has_value());
}

TEST(AsGitReads, CommentsAndScissorsOnlyWhereGitWroteThem) {
  using namespace std::string_literals;
  const std::string cut = " ------------------------ >8 ------------------------";
  using Setting = std::optional<std::string>;
  struct Case {
    std::string message;
    Setting comment, cleanup;
    std::string want;
  };
  const Case kCases[] = {
      // No line of the comment string alone, no scissors: not git's editor.
      {"fix(io): a\n\n# heading\n#5 stays\n", std::nullopt, std::nullopt,
       "fix(io): a\n\n# heading\n#5 stays\n"},
      {"fix(io): a\n\n;\n", std::nullopt, std::nullopt, "fix(io): a\n\n;\n"},
      // git's comments go, the message is cleaned as git cleans it.
      {"fix(io): a  \n\n\nbody\t\n#5 goes\n\n# Please enter\n#\n# On branch main\n", std::nullopt,
       std::nullopt, "fix(io): a\n\nbody\n"},
      {"\n\nfix(io): a\n#\n\n\n", std::nullopt, std::nullopt, "fix(io): a\n"},
      // Everything from the scissors on, the diff too.
      {"fix(io): a\n\nbody\n#" + cut + "\n# Do not modify\ndiff --git a/f b/f\n+x\n", std::nullopt,
       std::nullopt, "fix(io): a\n\nbody\n"},
      // Another comment character: "#" lines are the message's.
      {"fix(io): a\n\n#5 stays\n; goes\n;\n", ";", std::nullopt, "fix(io): a\n\n#5 stays\n"},
      {"fix(io): a\n\n#5 stays\n//\n// goes\n", "//", std::nullopt, "fix(io): a\n\n#5 stays\n"},
      // "auto": the candidate of git's lines.
      {"fix(io): a\n\n# heading\n;\n; goes\n", "auto", std::nullopt, "fix(io): a\n\n# heading\n"},
      {"fix(io): a\n\n# heading\n@" + cut + "\n@ goes\n", "auto", std::nullopt,
       "fix(io): a\n\n# heading\n"},
      {"fix(io): a\n\n# heading\n", "auto", std::nullopt, "fix(io): a\n\n# heading\n"},
      // Cleanup modes that keep the comment lines above the scissors.
      {"fix(io): a\n\n# kept\n#" + cut + "\n# goes\n", std::nullopt, "scissors",
       "fix(io): a\n\n# kept\n"},
      {"fix(io): a\n\n# kept\n#\n", std::nullopt, "whitespace", "fix(io): a\n\n# kept\n#\n"},
      {"fix(io): a\n\n#\n", std::nullopt, "strip", "fix(io): a\n"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(AsGitReads(c.message, EditSettings{c.comment, c.cleanup}), c.want) << c.message;
  }

  // Only a lone punctuation character or the scissors asks for the settings.
  EXPECT_TRUE(MayHoldGitComments("a\n#\n"));
  EXPECT_TRUE(MayHoldGitComments("a\n;"));
  EXPECT_TRUE(MayHoldGitComments("a\n%" + cut + "\n"));
  EXPECT_FALSE(MayHoldGitComments("fix(io): a\n\n#5 and # heading\n\nCloses fix #5"));
  EXPECT_FALSE(MayHoldGitComments("a\n#" + cut + "x\n"));
  EXPECT_FALSE(MayHoldGitComments("a\nx\n"));

  EditSettings read = ReadEditSettings(
      "core.commentchar\n;\0commit.cleanup\nstrip\0core.commentstring\n//\0novalue\0"s);
  EXPECT_EQ(read.Comment, "//");
  EXPECT_EQ(read.Cleanup, "strip");
  read = ReadEditSettings("");
  EXPECT_EQ(read.Comment, std::nullopt);
  EXPECT_EQ(read.Cleanup, std::nullopt);
}

// A message written in git's editor, with -v for the scissors and the diff:
// read back from COMMIT_EDITMSG with git's settings, it is what git committed.
TEST_F(RepositoryTest, EditedMessageReadsAsGitCommittedIt) {
  InitWithCommit("repo");
  Enter("repo");
  WriteFile(
      root_ / "editor",
      "#!/bin/sh\ncat \"$(dirname \"$0\")/typed\" \"$1\" >\"$1.new\" && mv \"$1.new\" \"$1\"\n",
      0755);
  Set("GIT_EDITOR", root_ / "editor");
  struct Case {
    std::string config, typed, options;
    std::optional<std::string> closes;
  };
  const Case kCases[] = {
      {"", "fix(io): edited  \n\nthe body\n#5 is a comment here\n\n\nCloses #5\n", "", "#5"},
      {"core.commentChar ';'", "fix(io): semicolons\n\n#5 stays\n; goes\n\nFixes #6\n", "", "#6"},
      // git chooses ";": the message it starts from has a line that starts with "#".
      {"core.commentChar auto", "", "-e -m 'feat(x): y' -m '# heading' -m 'Closes #7'", "#7"},
      {"commit.cleanup scissors", "docs(x): y\n\n# kept above the scissors\n", "", std::nullopt},
  };
  int n = 0;
  for (const Case& c : kCases) {
    if (!c.config.empty()) {
      Sh("repo", "git config " + c.config);
    }
    WriteFile(root_ / "typed", c.typed);
    Sh("repo",
       "echo " + std::to_string(++n) + " >file && git add file && git commit -q -v " + c.options);
    std::optional<std::string> last = LastMessage(5s);
    ASSERT_TRUE(last.has_value());
    EXPECT_TRUE(MayHoldGitComments(*last)) << *last;
    std::optional<EditSettings> settings = EditSettingsHere(5s);
    ASSERT_TRUE(settings.has_value());
    std::string read = AsGitReads(*last, *settings);
    EXPECT_EQ(read, PreviousMessage(5s)) << *last;
    EXPECT_EQ(ParseMessage(read).Answers[Field::kCloses], c.closes) << read;
    if (!c.config.empty()) {
      Sh("repo", "git config --unset " + c.config.substr(0, c.config.find(' ')));
    }
  }
  EXPECT_EQ(EditSettingsHere(5s)->Comment, std::nullopt);
}

TEST_F(RepositoryTest, PreviousMessageRoundTrips) {
  Init("repo");
  Enter("repo");
  EXPECT_FALSE(PreviousMessage(5s).has_value());  // no commit yet

  CommitDetails details;
  details.Type = ChooseType("refactor");
  details.Scope = "核心";
  details.Subject = "split the reader 100%";
  details.Body = "buffering moves out";
  details.BreakingChange = "Reader is gone";
  details.Closes = "#1, #2";
  WriteFile(root_ / "message", GenerateCommit(details));
  // Signed where ssh-keygen can sign, with a configuration that would show
  // the signature check.
  std::string sign;
  if (std::system("command -v ssh-keygen >/dev/null 2>&1") == 0) {
    Sh("repo",
       "ssh-keygen -q -t ed25519 -N '' -C t -f ../key && git config gpg.format ssh && "
       "git config user.signingkey ../key.pub");
    sign = " -S";
  }
  Sh("repo",
     "git config log.showSignature true && git commit -q" + sign + " --allow-empty -F ../message");
  std::optional<std::string> previous = PreviousMessage(5s);
  ASSERT_TRUE(previous.has_value());
  EXPECT_EQ(*previous,
            "refactor(核心): split the reader 100%\n\nbuffering moves out\n\n"
            "BREAKING CHANGE: Reader is gone\n\nCloses fix #1, #2\n");
  ParsedMessage parsed = ParseMessage(*previous);
  EXPECT_TRUE(parsed.Whole);
  EXPECT_EQ(parsed.Answers[Field::kType], "refactor");
  EXPECT_EQ(parsed.Answers[Field::kScope], "核心");
  EXPECT_EQ(parsed.Answers[Field::kCloses], "#1, #2");

  // A message stored in another encoding comes in the one git commits in.
  Sh("repo",
     "printf 'fix(io): caf\\351\\n' >../latin1 && "
     "git -c i18n.commitEncoding=ISO-8859-1 commit -q --allow-empty -F ../latin1");
  EXPECT_EQ(PreviousMessage(5s), "fix(io): caf\xc3\xa9\n");
  Sh("repo", "git config i18n.commitEncoding ISO-8859-1");
  EXPECT_EQ(PreviousMessage(5s), "fix(io): caf\xe9\n");
}

TEST_F(RepositoryTest, QueriesOfALateOrMissingGitYieldNothing) {
  InitWithCommit("repo");
  Enter("repo");
  // A stand-in that never answers in time: real git cannot be made slow.
  ASSERT_EQ(mkdir((root_ / "bin").c_str(), 0755), 0);
  WriteFile(root_ / "bin/git", "#!/bin/sh\nexec sleep 30\n", 0755);
  Set("PATH", root_ / "bin");
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(StartCheck(300ms).has_value());
  EXPECT_FALSE(AnythingStaged(300ms).has_value());
  EXPECT_EQ(History(300ms).Scopes, Strings{});
  EXPECT_FALSE(History(300ms).Branch.has_value());
  EXPECT_FALSE(LastMessage(300ms).has_value());
  EXPECT_FALSE(PreviousMessage(300ms).has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);  // none waited for git's end

  // None on PATH, or one relative to the current directory, which is never
  // run (it would answer: nothing staged).
  ASSERT_EQ(mkdir((root_ / "repo/bin").c_str(), 0755), 0);
  WriteFile(root_ / "repo/bin/git", "#!/bin/sh\nexit 0\n", 0755);
  for (const char* path : {"", "bin", "./bin"}) {
    Set("PATH", path);
    EXPECT_FALSE(StartCheck(5s).has_value()) << path;
    EXPECT_FALSE(AnythingStaged(5s).has_value()) << path;
  }
}

}  // namespace

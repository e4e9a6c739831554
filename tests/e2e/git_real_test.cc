// The commit step against the real git, in a throwaway repository that sees
// none of the user's configuration.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "git_fixture.h"
#include "harness.h"

namespace {

using namespace git_e2e;

std::string TrimAscii(const std::string& s) {
  size_t begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) {
    return "";
  }
  return s.substr(begin, s.find_last_not_of(" \t\r\n") - begin + 1);
}

// Gives each test a fresh repository with its own empty configuration and TMPDIR. Git() runs git
// itself and Cmsg() the program under test, both with Env() and in repo, so what one records the
// other sees. SetUp has to fill gitDir and pathDirs before the first Git() call, which uses both.
class RealGit : public testing::Test {
 protected:
  ScopedTempDir dir;
  std::string gitDir, repo, tmp;
  std::vector<std::string> pathDirs;

  void SetUp() override {
    gitDir = FindProgramDir("git");
    if (gitDir.empty()) {
      GTEST_SKIP() << "git is not installed";
    }
    pathDirs = {gitDir};
    repo = dir / "repo";
    tmp = dir / "tmp";
    for (const std::string& d : {repo, tmp, dir / "home"}) {
      ASSERT_EQ(mkdir(d.c_str(), 0755), 0) << d;
    }
    WriteFile(dir / "gitconfig", "");
    Git({"init", "-q"});
    Git({"config", "user.name", "Test User"});
    Git({"config", "user.email", "test@example.com"});
  }

  void TearDown() override {
    // TearDown also runs after a skip, when tmp may never have been created. Otherwise TMPDIR must
    // be empty, whether the commit went through or was refused.
    if (!IsSkipped()) {
      EXPECT_EQ(ListDir(tmp), std::vector<std::string>{});
    }
  }

  // Everything git may read about its setting, pointed into the temp dir.
  std::vector<std::string> Env() const {
    std::string path;
    for (const std::string& d : pathDirs) {
      path += (path.empty() ? "" : ":") + d;
    }
    // The / binds tighter than +, so dir / "home" is joined before its prefix is added. LC_ALL=C
    // keeps git's messages untranslated.
    return {"PATH=" + path,          "HOME=" + dir / "home",
            "GIT_CONFIG_NOSYSTEM=1", "GIT_CONFIG_GLOBAL=" + dir / "gitconfig",
            "TMPDIR=" + tmp,         "LC_ALL=C"};
  }

  RunResult Git(const std::vector<std::string>& args) {
    // Setting Program makes RunCmsg start git directly, without a launcher. A nonzero status fails
    // the test but still returns the result.
    RunResult r = RunCmsg(
        {.Args = args, .Argv0 = "git", .Env = Env(), .Cwd = repo, .Program = gitDir + "/git"});
    EXPECT_EQ(r.ExitCode, 0) << "git " << testing::PrintToString(args) << "\n" << r.Out << r.Err;
    return r;
  }

  // The message as git stored it ("format:" adds no line end of its own).
  std::string HeadMessage() { return Git({"log", "-1", "--pretty=format:%B"}).Out; }
  std::string CommitCount() { return TrimAscii(Git({"rev-list", "--count", "HEAD"}).Out); }

  void Stage(const std::string& name, const std::string& content) {
    WriteFile(repo + "/" + name, content);
    Git({"add", name});
  }

  RunResult Cmsg(const std::vector<std::string>& args, const std::string& answers) {
    return RunCmsg({.Args = args, .Stdin = answers, .Env = Env(), .Cwd = repo});
  }

  // git's report as the program showed it after the dialogue.
  static std::string Report(const RunResult& r) {
    const std::string dialogue = DialogueOutput();
    EXPECT_EQ(r.Out.substr(0, dialogue.size()), dialogue);
    // The check above does not leave the function, and substr throws when its start lies past the
    // end, so short output gives an empty report.
    return r.Out.size() < dialogue.size() ? "" : r.Out.substr(dialogue.size());
  }
};

TEST_F(RealGit, RecordsTheComposedMessage) {
  struct Case {
    const char* answers;
    std::string log;
  };
  // The answers are type, scope, subject, body, breaking change and issues, one per line. In the
  // first case "2" picks fix, and the empty body and breaking change leave no paragraph behind.
  // The second covers text beyond ASCII and a percent sign.
  const Case kCases[] = {
      {"2\nparser\nreject empty input\n\n\n#7\n",
       "fix(parser): reject empty input\n\nCloses fix #7\n"},
      {"feat\n界面\n支持深色模式\n保留 100% 的旧配置\nold theme API removed\n#12 #13\n",
       "feat(界面): 支持深色模式\n\n保留 100% 的旧配置\n\n"
       "BREAKING CHANGE: old theme API removed\n\nCloses fix #12 #13\n"},
  };
  int commits = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.answers);
    // A new name each round, file0.txt then file1.txt, gives both commits a staged change.
    Stage("file" + std::to_string(commits) + ".txt", c.answers);
    RunResult r = Cmsg({}, c.answers);
    EXPECT_EQ(r.ExitCode, 0) << r.Out;
    ++commits;
    EXPECT_EQ(HeadMessage(), c.log);
    EXPECT_EQ(CommitCount(), std::to_string(commits));
    std::string report = Report(r);
    EXPECT_NE(report.find(c.log.substr(0, c.log.find('\n'))), std::string::npos) << report;
    // Exactly one line feed may end the report, with no other whitespace around it.
    EXPECT_EQ(TrimAscii(report) + "\n", report);
  }
}

// The repository's commit rules are advice at a terminal only: a piped run
// writes the same bytes and commits what it is given, whatever they say.
TEST_F(RealGit, PipedRunLeavesTheRepositorysRulesAlone) {
  WriteFile(
      repo + "/.commitlintrc.json",
      R"({"rules": {"type-enum": [2, "always", ["feat"]], "header-max-length": [2, "always", 10],
                "scope-case": [2, "always", "lower-case"], "subject-full-stop": [2, "never", "."]}})");
  WriteFile(repo + "/pnpm-workspace.yaml", "packages:\n  - 'packages/*'\n");
  Stage("file.txt", "x");
  RunResult r = Cmsg({}, "8\nAPI\nAdd parser.\n\n\n\n");
  EXPECT_EQ(r.ExitCode, 0) << r.Out;
  EXPECT_EQ(HeadMessage(), "chore(API): Add parser.\n");
  std::string report = Report(r);
  EXPECT_EQ(report.find("type-enum"), std::string::npos) << report;
  EXPECT_EQ(TrimAscii(report) + "\n", report);
}

TEST_F(RealGit, AmendReplacesTheLastMessage) {
  Stage("a.txt", "a\n");
  ASSERT_EQ(Cmsg({}, "feat\nui\nadd dark mode\n\n\n\n").ExitCode, 0);
  ASSERT_EQ(HeadMessage(), "feat(ui): add dark mode\n");

  // Nothing is staged here: amending may rewrite the message over an unchanged tree, and the count
  // stays at 1.
  RunResult r = Cmsg({"-amend"}, "docs\nreadme\nfix typo\n\n\n\n");
  EXPECT_EQ(r.ExitCode, 0) << r.Out;
  EXPECT_EQ(HeadMessage(), "docs(readme): fix typo\n");
  EXPECT_EQ(CommitCount(), "1");
}

TEST_F(RealGit, SignsWithAnSshKey) {
  std::string keygenDir = FindProgramDir("ssh-keygen");
  if (keygenDir.empty()) {
    GTEST_SKIP() << "ssh-keygen is not installed";
  }
  pathDirs.push_back(keygenDir);  // git signs and verifies through it
  std::string key = dir / "key";
  RunResult made = RunCmsg({.Args = {"-q", "-t", "ed25519", "-N", "", "-C", "test", "-f", key},
                            .Argv0 = "ssh-keygen",
                            .Env = Env(),
                            .Program = keygenDir + "/ssh-keygen"});
  ASSERT_EQ(made.ExitCode, 0) << made.Out << made.Err;
  // An allowed signers line is a principal followed by a public key. Without this entry git could
  // not match the key to a signer, and %G? would not print G.
  WriteFile(dir / "allowed_signers", "test@example.com " + ReadFile(key + ".pub"));
  Git({"config", "gpg.format", "ssh"});
  Git({"config", "user.signingkey", key + ".pub"});
  Git({"config", "gpg.ssh.allowedSignersFile", dir / "allowed_signers"});
  Stage("a.txt", "a\n");

  RunResult r = Cmsg({"-S"}, "chore\nbuild\nsign releases\n\n\n\n");
  EXPECT_EQ(r.ExitCode, 0) << r.Out;
  EXPECT_EQ(HeadMessage(), "chore(build): sign releases\n");
  EXPECT_EQ(Git({"log", "-1", "--format=%G?"}).Out, "G\n");
  Git({"verify-commit", "HEAD"});  // expects status 0
}

TEST_F(RealGit, RefusalShowsGitsReportAndRecordsNothing) {
  Stage("a.txt", "a\n");
  Git({"commit", "-q", "-m", "first"});
  // A tracked file that is modified but not staged leaves git commit with nothing to record, so it
  // refuses.
  WriteFile(repo + "/a.txt", "changed but not staged\n");
  const char kAnswers[] = "fix\nparser\nreject empty input\n\n\n\n";

  RunResult r = Cmsg({}, kAnswers);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(CommitCount(), "1");
  EXPECT_EQ(HeadMessage(), "first\n");
  // The same refusal straight from git, for its exact wording.
  WriteFile(dir / "message", "fix(parser): reject empty input\n\n");
  // Started through RunCmsg because Git() would count the expected failure as an error. The
  // message lies outside repo, where git's report cannot list it as an untracked file.
  RunResult direct = RunCmsg({.Args = {"commit", "-F", dir / "message"},
                              .Argv0 = "git",
                              .Env = Env(),
                              .Cwd = repo,
                              .Program = gitDir + "/git"});
  ASSERT_NE(direct.ExitCode, 0);
  std::string refusal = TrimAscii(direct.Out + direct.Err);
  ASSERT_FALSE(refusal.empty());
  EXPECT_EQ(Report(r), refusal + "\n");
}

}  // namespace

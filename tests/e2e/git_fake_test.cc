// The commit step against a stand-in git: how it is found and started, what
// it is given, and how its report and its end are shown.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "git_fixture.h"
#include "harness.h"

namespace {

using namespace git_e2e;

std::string Quote(const std::string& s) {
  std::string quoted = "'";
  for (char c : s) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// Answers for every question; the message they give.
const char kAnswers[] =
    "fix\nparser\nreject empty input\nkeeps %s and %d as typed\nold API gone\n#7\n";
const char kMessage[] =
    "fix(parser): reject empty input\n\nkeeps %s and %d as typed\n\n"
    "BREAKING CHANGE: old API gone\n\nCloses fix #7";

// The recording part of the stand-in (fake_git/main.cc has already logged
// argv and the environment): the message file's bytes and mode, what its
// standard input is, and which descriptors above 2 it inherited. The umask
// is reset so the log stays writable whatever the program ran under.
const char kRecord[] = R"sh(
umask 022
file= prev=
for a in "$@"; do
  if [ "$prev" = -F ]; then file=$a; fi
  prev=$a
done
if [ -n "$file" ]; then
  cat "$file" > "$D/log/message"
  ls -ln "$file" | cut -c1-10 > "$D/log/mode"
fi
{
  if [ /dev/stdin -ef /dev/null ]; then printf null; else printf other; fi
  printf ' %s' "$(dd bs=1 count=1 2>/dev/null | wc -c | tr -d ' ')"
  if (printf x >&0) 2>/dev/null; then printf ' writable'; else printf ' read-only'; fi
} > "$D/log/stdin"
for fd in 3 4 5 6 7 8 9; do
  if (: <&"$fd") 2>/dev/null; then printf '%s ' "$fd"; fi
done > "$D/log/fds"
)sh";

class FakeGit : public testing::Test {
 protected:
  ScopedTempDir dir;
  std::string root, bin, log, tmp;

  void SetUp() override {
    // Resolved, so that paths in expected texts read as the program builds them.
    root = dir.Path();
    bin = root + "/bin";
    log = root + "/log";
    tmp = root + "/tmp";
    for (const std::string& d : {bin, log, tmp}) {
      ASSERT_EQ(mkdir(d.c_str(), 0755), 0) << d;
    }
    ASSERT_EQ(symlink(FAKE_GIT_BIN, (bin + "/git").c_str()), 0);
    Behave("exit 0");
  }

  void TearDown() override { EXPECT_EQ(ListDir(tmp), std::vector<std::string>{}); }

  // What the stand-in does once it has recorded everything.
  void Behave(const std::string& tail) {
    const char* path = std::getenv("PATH");
    WriteFile(root + "/git.sh", "D=" + Quote(root) + "\nPATH=" + Quote(path ? path : "") + "\n" +
                                    kRecord + tail + "\n");
  }

  std::vector<std::string> Env(std::optional<std::string> path) const {
    std::vector<std::string> env{"TMPDIR=" + tmp, "FAKE_GIT_DIR=" + root};
    if (path) {
      env.push_back("PATH=" + *path);
    }
    return env;
  }

  RunResult Run(RunOptions options) {
    for (const std::string& name : ListDir(log)) {
      unlink((log + "/" + name).c_str());
    }
    if (!options.Stdin) {
      options.Stdin = kAnswers;
    }
    return RunCmsg(options);
  }

  RunResult Run() { return Run({.Env = Env(bin)}); }

  bool Ran() const { return Exists(log + "/argv"); }
  std::string Logged(const std::string& name) const { return ReadFile(log + "/" + name); }
  std::vector<std::string> Argv() const { return Lines(Logged("argv")); }
  std::string MessagePath() const {
    std::vector<std::string> argv = Argv();
    return argv.empty() ? "" : argv.back();
  }
};

TEST_F(FakeGit, ArgumentsCarryTheOptionsThenTheMessageFile) {
  struct Case {
    std::vector<std::string> args, want;
  };
  const Case kCases[] = {
      {{}, {"git", "commit", "-F"}},
      {{"-amend", "-S"}, {"git", "commit", "--amend", "-S", "-F"}},
      {{"-S", "-amend"}, {"git", "commit", "--amend", "-S", "-F"}},
      {{"-S"}, {"git", "commit", "-S", "-F"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult r = Run({.Args = c.args, .Env = Env(bin)});
    EXPECT_EQ(r.ExitCode, 0);
    std::vector<std::string> argv = Argv();
    ASSERT_EQ(argv.size(), c.want.size() + 1);
    EXPECT_EQ(std::vector<std::string>(argv.begin(), argv.end() - 1), c.want);
    const std::string& path = argv.back();
    EXPECT_EQ(path.substr(0, tmp.size() + 1), tmp + "/");
    EXPECT_TRUE(IsMessageFileName(path.substr(tmp.size() + 1))) << path;
  }
}

TEST_F(FakeGit, GitGetsTheMessageInAPrivateFileAndNothingElse) {
  // Under umask 277 a plain create would leave the file read-only for its owner.
  Launch launch = LaunchCmsg(CmsgPath());
  std::vector<std::string> umaskArgs{"-c", "umask 277; exec \"$0\" \"$@\"", launch.Path};
  umaskArgs.insert(umaskArgs.end(), launch.Argv.begin() + 1, launch.Argv.end());
  for (bool underUmask : {false, true}) {
    SCOPED_TRACE(underUmask ? "umask 277" : "inherited umask");
    RunOptions options{.Env = Env(bin)};
    if (underUmask) {
      options.Program = "/bin/sh";
      options.Argv0 = "sh";
      options.Args = umaskArgs;
    }
    RunResult r = Run(options);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, DialogueOutput() + "\n");
    EXPECT_EQ(Logged("message"), kMessage);
    EXPECT_EQ(Logged("mode"), "-rw-------\n");
    EXPECT_EQ(Logged("stdin"), "null 0 read-only");
    EXPECT_EQ(Logged("fds"), "");
    ASSERT_FALSE(Argv().empty());
    EXPECT_EQ(Argv()[0], "git");
  }
}

// Guards the checks above: the stand-in does see a leaked descriptor, other
// input, a writable standard input, another mode and the full argv[0].
TEST_F(FakeGit, StandInNoticesWhatItShouldNotGet) {
  WriteFile(root + "/msg", "text", 0644);
  WriteFile(root + "/input", "x");
  RunResult r = RunCmsg({
      .Args = {"-c", "exec \"$0\" commit -F \"$1\" 3</dev/null 5>&2 0<>\"$2\"", bin + "/git",
               root + "/msg", root + "/input"},
      .Argv0 = "sh",
      .Env = Env(std::nullopt),
      .Program = "/bin/sh",
  });
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(Logged("message"), "text");
  EXPECT_EQ(Logged("mode"), "-rw-r--r--\n");
  EXPECT_EQ(Logged("stdin"), "other 1 writable");
  EXPECT_EQ(Logged("fds"), "3 5 ");
  EXPECT_EQ(Argv(), (std::vector<std::string>{bin + "/git", "commit", "-F", root + "/msg"}));
}

TEST_F(FakeGit, MessageFileGoesWhereTmpdirSays) {
  struct Case {
    const char* what;
    std::optional<std::string> tmpdir;
    std::string cwd;     // "" for the test's own
    std::string prefix;  // of the path git is given
  };
  const Case kCases[] = {
      {"trailing slash", tmp + "/", "", tmp + "/"},
      {"relative", "tmp", root, "tmp/"},
      {"unset", std::nullopt, "", "/tmp/"},
      {"empty", "", "", "/tmp/"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> env{"PATH=" + bin, "FAKE_GIT_DIR=" + root};
    if (c.tmpdir) {
      env.push_back("TMPDIR=" + *c.tmpdir);
    }
    RunResult r = Run({.Env = env, .Cwd = c.cwd});
    EXPECT_EQ(r.ExitCode, 0) << r.Out;
    std::string path = MessagePath();
    ASSERT_EQ(path.substr(0, c.prefix.size()), c.prefix);
    EXPECT_TRUE(IsMessageFileName(path.substr(c.prefix.size()))) << path;
    // git read the message through that very path, which is gone now.
    EXPECT_EQ(Logged("message"), kMessage);
    std::string left = path[0] == '/' ? path : c.cwd + "/" + path;
    EXPECT_FALSE(Exists(left)) << path;
    unlink(left.c_str());  // a broken build must not litter the shared /tmp
  }
}

TEST_F(FakeGit, RepeatedEnvironmentEntriesPassOnlyTheFirst) {
  if (!Emulator().empty()) {
    GTEST_SKIP() << Emulator() << " keeps only the last of repeated environment entries, so "
                 << "the program never sees them (the unit tests cover FirstOfEachName)";
  }
  std::string other = root + "/other";
  ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
  const std::vector<std::string> kEnv{
      "PATH=" + bin, "TMPDIR=" + tmp,   "FOO=first",         "PWD=/somewhere/else",
      "FOO=second",  "TMPDIR=" + other, "PATH=/nonexistent", "FAKE_GIT_DIR=" + root,
  };
  // Signing adds nothing when the answers come from a file: there is no
  // terminal to ask for a passphrase on.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-S"}}) {
    SCOPED_TRACE(args.empty() ? "unsigned" : "signed");
    RunResult r = Run({.Args = args, .Env = kEnv});
    EXPECT_EQ(r.ExitCode, 0) << r.Out;
    EXPECT_EQ(Lines(Logged("env")),
              (std::vector<std::string>{"PATH=" + bin, "TMPDIR=" + tmp, "FOO=first",
                                        "PWD=/somewhere/else", "FAKE_GIT_DIR=" + root}));
    EXPECT_EQ(MessagePath().substr(0, tmp.size() + 1), tmp + "/");
    EXPECT_EQ(ListDir(other), std::vector<std::string>{});
  }
}

// Without a terminal the help that asks git first stays off, whatever TERM
// says: one git run, and the same bytes.
TEST_F(FakeGit, WithoutATerminalGitRunsOnceWhateverTerm) {
  Behave("printf '%s\\n' \"$1\" >>\"$D/log/runs\"");
  RunResult plain = Run();
  EXPECT_EQ(Logged("runs"), "commit\n");
  std::vector<std::string> env = Env(bin);
  env.push_back("TERM=xterm-256color");
  RunResult withTerm = Run({.Env = env});
  EXPECT_EQ(Logged("runs"), "commit\n");
  EXPECT_EQ(withTerm.ExitCode, 0);
  EXPECT_EQ(withTerm.Out, plain.Out);
  EXPECT_EQ(withTerm.Err, plain.Err);
}

TEST_F(FakeGit, ReportIsTrimmedAndEndsTheOutput) {
  struct Case {
    const char* script;
    std::string shown;
    int exitCode;
  };
  const Case kCases[] = {
      {"printf '  hello\\n\\n'", "hello\n", 0},
      {":", "\n", 0},
      // Ideographic space, no-break space, tab and carriage return are all white space.
      {"printf '\\343\\200\\200done\\302\\240\\t\\r\\n'", "done\n", 0},
      {"echo out1; echo err1 >&2; echo out2; echo err2 >&2", "out1\nerr1\nout2\nerr2\n", 0},
      {"printf ' refused:\\n  nothing added \\n'; exit 3", "refused:\n  nothing added\n", 1},
      {"exit 1", "\n", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    Behave(c.script);
    RunResult r = Run();
    EXPECT_EQ(r.Out, DialogueOutput() + c.shown);
    EXPECT_EQ(r.ExitCode, c.exitCode);
    EXPECT_EQ(r.Err, "");
  }
}

TEST_F(FakeGit, ReportWaitsForEveryWriterOfThePipe) {
  // Like a hook leaving a background job that still holds git's output.
  Behave("(sleep 1; echo late) & echo early; exit 0");
  RunResult r = Run();
  EXPECT_EQ(r.Out, DialogueOutput() + "early\nlate\n");
  EXPECT_EQ(r.ExitCode, 0);
}

TEST_F(FakeGit, LargeReportIsShownWhole) {
  std::string report;
  for (int i = 0; report.size() < 5 * 1024 * 1024; ++i) {
    report += "line " + std::to_string(i) + "\n";
  }
  WriteFile(root + "/report", report);
  Behave("cat \"$D/report\"");
  RunResult r = Run();
  EXPECT_EQ(r.ExitCode, 0);
  ASSERT_EQ(r.Out.size(), DialogueOutput().size() + report.size());
  EXPECT_TRUE(r.Out == DialogueOutput() + report);
}

TEST_F(FakeGit, GitEndedBySignalIsAFailureWithoutItsReport) {
  struct Case {
    const char* script;
    const char* text;
  };
  const Case kCases[] = {
      {"echo noise; kill -KILL $$", "signal: killed"},
      {"echo noise; kill -TERM $$", "signal: terminated"},
      // No core image, so no " (core dumped)" either.
      {"echo noise; ulimit -c 0; kill -SEGV $$", "signal: segmentation fault"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    Behave(c.script);
    RunResult r = Run();
    EXPECT_TRUE(Ran());
    EXPECT_EQ(r.Out, DialogueOutput() + c.text + "\n");
    EXPECT_EQ(r.ExitCode, 1);
  }
}

class FakeGitSearch : public FakeGit {
 protected:
  std::string here;  // the current directory of the runs
  std::string marker;

  void SetUp() override {
    FakeGit::SetUp();
    here = root + "/here";
    marker = root + "/ran";
    std::string leaves = "#!/bin/sh\necho ran > " + Quote(marker) + "\n";
    for (const char* d :
         {"/here", "/here/sub", "/gitdir", "/gitdir/git", "/noexec", "/noshebang", "/empty"}) {
      ASSERT_EQ(mkdir((root + d).c_str(), 0755), 0) << d;
    }
    WriteFile(here + "/git", leaves, 0755);
    WriteFile(here + "/sub/git", leaves, 0755);
    WriteFile(root + "/noexec/git", leaves, 0644);
    // Without an interpreter line only a shell would run it; the program must not.
    WriteFile(root + "/noshebang/git", "echo ran > " + Quote(marker) + "\n", 0755);
  }
};

TEST_F(FakeGitSearch, FailuresToFindOrStartGit) {
  const std::string kNotFound = "exec: \"git\": executable file not found in $PATH";
  const std::string kRelative =
      "exec: \"git\": cannot run executable found relative to current directory";
  struct Case {
    std::optional<std::string> path;
    std::string text;
    bool spawnFailure = false;  // reported by posix_spawn itself
  };
  const Case kCases[] = {
      {std::nullopt, kNotFound},
      {"", kNotFound},
      {root + "/gitdir:" + root + "/noexec", kNotFound},
      // A git in the current directory comes first; the later real one is not used.
      {":" + bin, kRelative},
      {"/nonexistent::" + bin, kRelative},
      {".:" + bin, kRelative},
      {"sub:" + bin, kRelative},
      {root + "/noshebang:" + bin, "fork/exec " + root + "/noshebang/git: exec format error", true},
  };
  int skipped = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path ? "PATH=" + *c.path : "PATH unset");
    RunResult r = Run({.Env = Env(c.path), .Cwd = here});
    if (c.spawnFailure && !Emulator().empty()) {
      ++skipped;
    } else {
      EXPECT_EQ(r.Out, DialogueOutput() + c.text + "\n");
    }
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_FALSE(Ran());
    EXPECT_FALSE(Exists(marker));
  }
  if (skipped > 0) {
    // qemu-user runs the vfork inside posix_spawn as a fork, so a failed exec
    // shows only as exit status 127 of the child.
    GTEST_SKIP() << "the text of " << skipped << " rows needs posix_spawn to report a failed "
                 << "exec, which it cannot under " << Emulator();
  }
}

TEST_F(FakeGitSearch, SearchSkipsWhatCannotBeGit) {
  // A directory named git, a file without execute permission, and the
  // current directory without a git are passed over.
  std::string path = root + "/gitdir:" + root + "/noexec::/nonexistent:" + bin;
  RunResult r = Run({.Env = Env(path), .Cwd = root + "/empty"});
  EXPECT_EQ(r.Out, DialogueOutput() + "\n");
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(Ran());
  EXPECT_FALSE(Exists(marker));
}

TEST_F(FakeGit, MessageFileThatCannotBeCreated) {
  if (Emulator() == "valgrind") {
    GTEST_SKIP() << "valgrind itself cannot start where TMPDIR names no writable directory";
  }
  WriteFile(root + "/plain", "");
  struct Case {
    std::string tmpdir, reason;
  };
  const Case kCases[] = {
      {root + "/missing", "no such file or directory"},
      {root + "/plain", "not a directory"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tmpdir);
    RunResult r = Run({.Env = {"PATH=" + bin, "TMPDIR=" + c.tmpdir, "FAKE_GIT_DIR=" + root}});
    ASSERT_EQ(r.Out.substr(0, DialogueOutput().size()), DialogueOutput());
    std::string text = r.Out.substr(DialogueOutput().size());
    std::string prefix = "open " + c.tmpdir + "/", suffix = ": " + c.reason + "\n";
    ASSERT_GT(text.size(), prefix.size() + suffix.size()) << text;
    EXPECT_EQ(text.substr(0, prefix.size()), prefix);
    EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
    EXPECT_TRUE(
        IsMessageFileName(text.substr(prefix.size(), text.size() - prefix.size() - suffix.size())))
        << text;
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_FALSE(Ran());
  }
}

}  // namespace

#include "commit/git_run.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

// POSIX leaves this declaration to the program. Script tests pass it on so that tools such as cat
// are found through PATH.
extern char** environ;

namespace {

const char kNotFound[] = "exec: \"git\": executable file not found in $PATH";
// Expected when the first match comes from a relative or empty PATH entry, even if a later
// absolute entry holds a good git.
const char kRelative[] = "exec: \"git\": cannot run executable found relative to current directory";

TEST(CleanPath, Samples) {
  struct Case {
    std::string in, want;
  };
  // The cleaning works on the text alone. In a/b/../../.. the first two .. remove b and a, and the
  // third finds nothing left to remove and stays, giving "..". After a leading slash a surplus ..
  // disappears instead, so /a/../../b is /b. Names that merely contain dots, such as ..a or ...,
  // are ordinary components.
  const Case kCases[] = {
      {"", "."},
      {".", "."},
      {"./", "."},
      {"./git", "git"},
      {"a", "a"},
      {"a/", "a"},
      {"a//b", "a/b"},
      {"a/./b/.", "a/b"},
      {"bin//git", "bin/git"},
      {"/", "/"},
      {"//", "/"},
      {"//a///b//", "/a/b"},
      {"/usr/bin/../git", "/usr/git"},
      {"a/b/../c", "a/c"},
      {"a/..", "."},
      {"a/b/../..", "."},
      {"a/../..", ".."},
      {"a/b/../../..", ".."},
      {"../a", "../a"},
      {"../../a/../b", "../../b"},
      {"./../.", ".."},
      {"/..", "/"},
      {"/../a", "/a"},
      {"/a/../../b", "/b"},
      {"..a/b..", "..a/b.."},
      {".a/.../b", ".a/.../b"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(CleanPath(c.in), c.want) << '"' << c.in << '"';
  }
}

TEST(GitArgs, OptionsInTheirOrder) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(GitArgs({}, "/tmp/m"), (Args{"commit", "-F", "/tmp/m"}));
  EXPECT_EQ(GitArgs({.Amend = true}, "/tmp/m"), (Args{"commit", "--amend", "-F", "/tmp/m"}));
  EXPECT_EQ(GitArgs({.Sign = true}, "/tmp/m"), (Args{"commit", "-S", "-F", "/tmp/m"}));
  EXPECT_EQ(GitArgs({.Amend = true, .Sign = true}, "rel/m"),
            (Args{"commit", "--amend", "-S", "-F", "rel/m"}));
}

TEST(FirstOfEachName, KeepsTheFirstOfEachNameInOrder) {
  // A name ends at the first =, so A does not match AB, and C=c=d is named C. Entries 3, 5 and 6
  // repeat A, AB and B and are dropped. "B=" counts as set although its value is empty, so it wins
  // over B=late. The value of PWD passes through uncleaned.
  const char* const env[] = {"A=1",  "AB=2",   "B=",    "A=3",  "PWD=/x/../y",
                             "AB=4", "B=late", "C=c=d", nullptr};
  std::vector<const char*> got = FirstOfEachName(env);
  // The same pointers, not copies.
  std::vector<const char*> want = {env[0], env[1], env[2], env[4], env[7], nullptr};
  EXPECT_EQ(got, want);

  // With no environment at all the result still ends in a null pointer, the terminator that an
  // environment array needs.
  EXPECT_EQ(FirstOfEachName(nullptr), std::vector<const char*>{nullptr});
  const char* const empty[] = {nullptr};
  EXPECT_EQ(FirstOfEachName(empty), std::vector<const char*>{nullptr});
}

TEST(GitEnvironment, GpgTtyAddedOnlyWhenSigningAtATerminalWithoutOne) {
  using Env = std::vector<std::string>;
  struct Case {
    const char* what;
    Env env;
    bool sign;
    const char* tty;
    Env want;
  };
  // GPG_TTY is added at the end only if all three hold: signing is asked for, the terminal has a
  // non-empty name, and no GPG_TTY entry exists, where an empty one counts as existing. Repeated
  // names are dropped whether or not anything is added, as "not signing" shows with A=2.
  const Case kCases[] = {
      {"signing at a terminal",
       {"A=1", "A=2", "B="},
       true,
       "/dev/pts/3",
       {"A=1", "B=", "GPG_TTY=/dev/pts/3"}},
      {"empty environment", {}, true, "/dev/ttyp0", {"GPG_TTY=/dev/ttyp0"}},
      {"names that only look alike",
       {"GPG_TTYX=a", "XGPG_TTY=b", "GPG_TT=c"},
       true,
       "/dev/tty1",
       {"GPG_TTYX=a", "XGPG_TTY=b", "GPG_TT=c", "GPG_TTY=/dev/tty1"}},
      {"not signing", {"A=1", "A=2"}, false, "/dev/pts/3", {"A=1"}},
      {"no terminal", {"A=1"}, true, nullptr, {"A=1"}},
      {"a terminal without a name", {"A=1"}, true, "", {"A=1"}},
      {"already set",
       {"GPG_TTY=/dev/pts/9", "A=1"},
       true,
       "/dev/pts/3",
       {"GPG_TTY=/dev/pts/9", "A=1"}},
      {"set but empty", {"A=1", "GPG_TTY="}, true, "/dev/pts/3", {"A=1", "GPG_TTY="}},
      {"set twice", {"GPG_TTY=", "GPG_TTY=/dev/pts/9"}, true, "/dev/pts/3", {"GPG_TTY="}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Borrows the characters of the case's strings, which outlive the call. The null added below
    // marks the end, since GitEnvironment is given no length.
    std::vector<const char*> env;
    for (const std::string& entry : c.env) {
      env.push_back(entry.c_str());
    }
    env.push_back(nullptr);
    // The result is a list of bare pointers that owns no text. This string is handed over by
    // address and declared before the list, so it outlives it.
    std::string gpgTty;
    std::vector<const char*> got = GitEnvironment(env.data(), c.sign, c.tty, &gpgTty);
    // Has to be fatal, because back() and end() - 1 are undefined on an empty vector.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), nullptr);
    // Leaves out the closing null, from which no std::string may be built.
    EXPECT_EQ(Env(got.begin(), got.end() - 1), c.want);
  }
}

TEST(ErrnoText, LowerCaseDescriptions) {
  struct Case {
    int err;
    std::string want;
  };
  // The last number belongs to no known error and shows the fallback, which names the number
  // itself.
  const Case kCases[] = {
      {ENOENT, "no such file or directory"},
      {EACCES, "permission denied"},
      {ENOEXEC, "exec format error"},
      {ENOSPC, "no space left on device"},
      {123456, "errno 123456"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ErrnoText(c.err), c.want) << c.err;
  }
}

TEST(SignalText, LowerCaseNames) {
  struct Case {
    int sig;
    std::string want;
  };
  // As with ErrnoText, a number without a name of its own falls back to the number.
  const Case kCases[] = {
      {SIGKILL, "killed"}, {SIGTERM, "terminated"},         {SIGINT, "interrupt"},
      {SIGHUP, "hangup"},  {SIGSEGV, "segmentation fault"}, {123456, "signal 123456"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(SignalText(c.sig), c.want) << c.sig;
  }
}

TEST(SignalWording, PlainTextsAsTheyAreOthersFromTheTable) {
  // An appended number counts only if it is the signal's own, so the texts are built from the same
  // macros as the signals.
  const std::string kill = std::to_string(SIGKILL);
  struct Case {
    int sig;
    std::optional<std::string> text;  // nothing for a null pointer
    std::string want;
  };
  // A plain text is taken over with its first letter lowered, except that CPU keeps its capitals.
  // For signal 1000 the ending ": 1000" is cut off, while ": 29" is another number and stays. An
  // "Unknown signal" text says nothing useful, so it gives way to the table or, for 1000, to
  // "signal 1000".
  const Case kCases[] = {
      {SIGKILL, "Killed", "killed"},
      {SIGABRT, "Abort trap", "abort trap"},  // another system's words stay
      {SIGXCPU, "CPU time limit exceeded", "CPU time limit exceeded"},
      // With the number appended, or with no text, the table speaks.
      {SIGKILL, "Killed: " + kill, "killed"},
      {SIGABRT, "Abort trap: " + std::to_string(SIGABRT), "aborted"},
      {SIGKILL, std::nullopt, "killed"},
      {SIGKILL, "", "killed"},
      {SIGKILL, "Unknown signal: " + kill, "killed"},
      {SIGTERM, std::nullopt, "terminated"},
      {SIGINT, std::nullopt, "interrupt"},
      {SIGHUP, std::nullopt, "hangup"},
      {SIGSEGV, std::nullopt, "segmentation fault"},
      {SIGXCPU, std::nullopt, "CPU time limit exceeded"},
      // A signal the table lacks loses only the number.
      {1000, "Information request: 1000", "information request"},
      {1000, "Information request: 29", "information request: 29"},
      {1000, std::nullopt, "signal 1000"},
      {1000, "Unknown signal: 1000", "signal 1000"},
      {1000, "Unknown signal 1000", "signal 1000"},
  };
  for (const Case& c : kCases) {
    // A missing text becomes a null pointer and an empty one stays a pointer to "", so the two
    // inputs are tested apart.
    const char* text = c.text ? c.text->c_str() : nullptr;
    EXPECT_EQ(SignalWording(c.sig, text), c.want) << c.sig << ' ' << c.text.value_or("null");
  }
}

// The table holds every standard signal in glibc's words; where the system
// speaks them too, its texts and the table agree letter for letter.
TEST(SignalWording, TableAgreesWithTheSystem) {
  const int kStandard[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,
                           SIGFPE,  SIGKILL, SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM,
                           SIGTERM, SIGCHLD, SIGCONT, SIGSTOP,   SIGTSTP, SIGTTIN, SIGTTOU,
                           SIGURG,  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};
  for (int sig : kStandard) {
    // With a null text the words can come only from the table, and "signal N" is the fallback for
    // a number it lacks. Seeing that form here would mean a missing entry.
    EXPECT_NE(SignalWording(sig, nullptr), "signal " + std::to_string(sig));
  }
  // SIGABRT serves as the probe: if the system words it differently, the comparison below would
  // fail over wording alone. The loop above does not depend on the system's texts and has already
  // run by now.
  if (std::string_view(strsignal(SIGABRT)) != "Aborted") {
    GTEST_SKIP() << "this system's texts are not glibc's (SIGABRT: \"" << strsignal(SIGABRT)
                 << "\")";
  }
  for (int sig : kStandard) {
    // The text is used up within this expression, since a later strsignal call may overwrite it.
    EXPECT_EQ(SignalWording(sig, nullptr), SignalWording(sig, strsignal(sig))) << sig;
  }
}

TEST(SystemFailure, WithAndWithoutAPath) {
  // An empty path drops out together with the space before it, as "pipe2: permission denied" shows
  // below.
  EXPECT_EQ(SystemFailure("open", "/tmp/git_commit_1", ENOENT).Text,
            "open /tmp/git_commit_1: no such file or directory");
  EXPECT_EQ(SystemFailure("fork/exec", "/bin/git", ENOEXEC).Text,
            "fork/exec /bin/git: exec format error");
  EXPECT_EQ(SystemFailure("pipe2", "", EACCES).Text, "pipe2: permission denied");
  EXPECT_EQ(SystemFailure("wait", "", 123456).Text, "wait: errno 123456");
}

// A tree of directories for PATH searches, and a way back to the directory
// the test started in.
class LookPathTest : public testing::Test {
 protected:
  void SetUp() override {
    // Keeps the starting directory as a descriptor, so the way back needs no path. Close-on-exec
    // keeps the descriptor out of programs started meanwhile.
    saved_ = open(".", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(saved_, 0);
  }
  void TearDown() override {
    // TearDown runs even if SetUp failed, and then there may be no descriptor to return to. It
    // also runs before the members are destroyed, so the process has left the tree by the time
    // root_ goes.
    if (saved_ >= 0) {
      EXPECT_EQ(fchdir(saved_), 0);
      close(saved_);
    }
  }

  // A directory under the tree, made with its parents.
  std::string Dir(const std::string& name) {
    // Makes the parents from the top down: for "cwd/bin" this loop makes cwd, and the call after
    // it makes cwd/bin. The results are not checked, because tests ask for the same directory more
    // than once and mkdir then fails harmlessly with the directory in place.
    for (size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      mkdir((root_ / name.substr(0, slash)).c_str(), 0755);
    }
    std::string path = root_ / name;
    mkdir(path.c_str(), 0755);
    return path;
  }

  // A git file in a new directory of the tree.
  std::string Git(const std::string& dir, mode_t mode) {
    // The file always has the name the search looks for; the directory and the mode decide whether
    // it is reached and whether it qualifies.
    std::string path = Dir(dir) + "/git";
    WriteFile(path, "#!/bin/sh\nexit 0\n", mode);
    return path;
  }

  ScopedTempDir root_;
  int saved_ = -1;
};

TEST_F(LookPathTest, UnsetOrEmptyPathSearchesNowhere) {
  // Puts a usable git into the current directory, so a search that took an empty PATH for one
  // empty entry would find it and fail the test.
  Git("cwd", 0755);
  ASSERT_EQ(chdir((root_ / "cwd").c_str()), 0);  // even "." is not tried
  for (const char* path : {static_cast<const char*>(nullptr), ""}) {
    // A marker value: after a failure the output must be exactly what it was before.
    std::string found = "unchanged";
    std::optional<Failure> failure = LookPath(path, &found);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Text, kNotFound);
    EXPECT_EQ(found, "unchanged");
  }
}

TEST_F(LookPathTest, FirstQualifyingEntryWins) {
  // Each entry before good is turned down for a reason of its own: git is a directory, lacks
  // execute permission, or is not there, or the whole directory is missing. The later one shows
  // that the search stops at the first match.
  Dir("dir/git");      // a directory named git
  Git("plain", 0644);  // no execute permission
  Git("noexec", 0600);
  Dir("empty");
  std::string good = Git("good", 0755);
  Git("later", 0755);
  std::string pathEnv = root_ / "dir" + ":" + root_ / "plain" + ":" + root_ / "noexec" + ":" +
                        root_ / "missing" + ":" + root_ / "empty" + ":" + root_ / "good" + ":" +
                        root_ / "later";
  std::string found;
  std::optional<Failure> failure = LookPath(pathEnv.c_str(), &found);
  // The streamed part is evaluated only when the expectation fails, which is exactly when there is
  // a Failure to read.
  EXPECT_FALSE(failure.has_value()) << failure->Text;
  EXPECT_EQ(found, good);

  // The candidate is cleaned lexically.
  std::string messy = root_ / "empty" + "/..//./good//";
  // With /git appended, the entry empty/..//./good// shrinks to good/git, so the result equals the
  // path found above.
  failure = LookPath(messy.c_str(), &found);
  EXPECT_FALSE(failure.has_value()) << failure->Text;
  EXPECT_EQ(found, good);

  std::string none = root_ / "dir" + ":" + root_ / "plain" + ":" + root_ / "missing";
  found = "unchanged";
  failure = LookPath(none.c_str(), &found);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Text, kNotFound);
  EXPECT_EQ(found, "unchanged");
}

TEST_F(LookPathTest, SymbolicLinksAreFollowed) {
  std::string real = Git("real", 0755);
  Git("plain", 0644);
  // The first three links lead to nothing, to a directory and to a file without execute
  // permission. Each is judged by its target and passed over, although the link itself exists.
  ASSERT_EQ(symlink((root_ / "nowhere").c_str(), (Dir("dangling") + "/git").c_str()), 0);
  ASSERT_EQ(symlink(Dir("somedir").c_str(), (Dir("todir") + "/git").c_str()), 0);
  ASSERT_EQ(symlink((root_ / "plain/git").c_str(), (Dir("toplain") + "/git").c_str()), 0);
  ASSERT_EQ(symlink(real.c_str(), (Dir("link") + "/git").c_str()), 0);
  // link and real lead to the same file, so only the returned path tells which entry matched.
  std::string pathEnv = root_ / "dangling" + ":" + root_ / "todir" + ":" + root_ / "toplain" + ":" +
                        root_ / "link" + ":" + root_ / "real";
  std::string found;
  std::optional<Failure> failure = LookPath(pathEnv.c_str(), &found);
  EXPECT_FALSE(failure.has_value()) << failure->Text;
  EXPECT_EQ(found, root_ / "link/git");  // the link's own path
}

TEST_F(LookPathTest, RelativeMatchIsRefused) {
  // Both the current directory and its bin need a git, so that ".", an empty entry and "bin" all
  // have something to match.
  Git("cwd", 0755);
  Git("cwd/bin", 0755);
  std::string laterGit = Git("later", 0755);
  std::string later = Dir("later");
  std::string empty = Dir("empty");
  ASSERT_EQ(chdir((root_ / "cwd").c_str()), 0);
  // The directory sub does not exist, yet sub/.. matches: the candidate sub/../git is cleaned to
  // git before it is looked up. The absolute git in later must not rescue any of these searches,
  // as the relative match ends them.
  const std::string kCases[] = {
      ".:" + later,
      ":" + later,  // a leading empty entry
      empty + "::" + later,
      empty + ":",  // a trailing empty entry
      empty + ":.",         "sub/..:" + later, "bin:" + later, "./bin/:" + later,
  };
  for (const std::string& pathEnv : kCases) {
    std::string found = "unchanged";
    std::optional<Failure> failure = LookPath(pathEnv.c_str(), &found);
    ASSERT_TRUE(failure.has_value()) << pathEnv;
    EXPECT_EQ(failure->Text, kRelative) << pathEnv;
    EXPECT_EQ(found, "unchanged") << pathEnv;
  }

  // Without a git in the current directory an empty entry is simply skipped.
  ASSERT_EQ(chdir(empty.c_str()), 0);
  for (const std::string& pathEnv : {":" + later, later + ":", "::.:" + later}) {
    std::string found;
    std::optional<Failure> failure = LookPath(pathEnv.c_str(), &found);
    EXPECT_FALSE(failure.has_value()) << pathEnv << ": " << failure->Text;
    EXPECT_EQ(found, laterGit) << pathEnv;
  }
}

// Runs small shell scripts in place of git.
class RunGitTest : public testing::Test {
 protected:
  // Numbers the files, so that several scripts in one test do not overwrite each other. The
  // interpreter line is needed because RunGit does not fall back on a shell.
  std::string Script(const std::string& body) {
    std::string path = dir_ / ("git" + std::to_string(++scripts_));
    WriteFile(path, "#!/bin/sh\n" + body, 0755);
    return path;
  }

  ScopedTempDir dir_;
  int scripts_ = 0;
};

TEST_F(RunGitTest, CollectsBothStreamsInOrder) {
  // The lines alternate between the two streams, an order that survives only if both go into the
  // same pipe. The last one has no newline, which shows that none is added.
  std::string git = Script(
      "printf 'out1\\n'\n"
      "printf 'err1\\n' >&2\n"
      "printf 'out2\\n'\n"
      "printf 'err2' >&2\n");
  GitRun run;
  std::optional<Failure> failure = RunGit(git, {"commit", "-F", "m"}, environ, &run);
  ASSERT_FALSE(failure.has_value()) << failure->Text;
  EXPECT_TRUE(run.Exited);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Output, "out1\nerr1\nout2\nerr2");
  EXPECT_FALSE(run.ReadError.has_value());
}

TEST_F(RunGitTest, PassesTheArguments) {
  // The brackets mark where each argument starts and ends. A shell in between would split "a
  // b/'c'" at the space and take off the quotes.
  std::string git = Script("for a; do printf '[%s]' \"$a\"; done\n");
  GitRun run;
  std::optional<Failure> failure =
      RunGit(git, {"commit", "--amend", "-S", "-F", "a b/'c'"}, environ, &run);
  ASSERT_FALSE(failure.has_value()) << failure->Text;
  EXPECT_EQ(run.Output, "[commit][--amend][-S][-F][a b/'c']");
}

TEST_F(RunGitTest, PassesTheEnvironmentGivenNotOurs) {
  // The form ${NAME-unset} prints "unset" only for a variable that is absent, so an inherited HOME
  // would show up here.
  std::string git = Script("printf '%s|%s' \"${GPG_TTY-unset}\" \"${HOME-unset}\"\n");
  const char* const env[] = {"GPG_TTY=/dev/pts/3", nullptr};
  GitRun run;
  std::optional<Failure> failure = RunGit(git, {}, env, &run);
  ASSERT_FALSE(failure.has_value()) << failure->Text;
  EXPECT_EQ(run.Output, "/dev/pts/3|unset");
}

TEST_F(RunGitTest, StandardInputIsTheNullDeviceReadOnly) {
  // Our own standard input holds bytes that git must not see.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "leaked\n", 7), 7);
  // Without a writer left, a cat that wrongly read this pipe would print "leaked" and end instead
  // of blocking the test.
  close(ends[1]);
  int saved = dup(0);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(dup2(ends[0], 0), 0);
  close(ends[0]);

  // On the null device cat meets the end of input at once. The redirection to descriptor 0 lets
  // printf succeed only if that descriptor is open for writing.
  std::string git = Script(
      "printf 'read:'; cat\n"
      "if printf x >&0 2>/dev/null; then printf ' writable'; fi\n");
  GitRun run;
  std::optional<Failure> failure = RunGit(git, {}, environ, &run);
  // Standard input is put back before the assertion, because a fatal failure returns from the test
  // and would leave later tests with the pipe.
  dup2(saved, 0);
  close(saved);
  ASSERT_FALSE(failure.has_value()) << failure->Text;
  EXPECT_EQ(run.Output, "read:");
}

TEST_F(RunGitTest, ExitStatus) {
  GitRun run;
  std::optional<Failure> failure = RunGit(Script("echo refused; exit 3\n"), {}, environ, &run);
  // A nonzero exit is no Failure: git was started and its output collected, and how it ended is
  // told by the GitRun.
  ASSERT_FALSE(failure.has_value()) << failure->Text;
  EXPECT_TRUE(run.Exited);
  EXPECT_EQ(run.Status, 3);
  EXPECT_EQ(run.Output, "refused\n");
}

TEST_F(RunGitTest, KilledBySignal) {
  GitRun run;
  std::optional<Failure> failure =
      RunGit(Script("printf before; kill -KILL $$\nprintf after\n"), {}, environ, &run);
  ASSERT_FALSE(failure.has_value()) << failure->Text;
  EXPECT_FALSE(run.Exited);
  // When Exited is false, Status holds the signal number instead of an exit code. SIGKILL cannot
  // be caught and writes no core dump, so the outcome does not depend on system settings.
  EXPECT_EQ(run.Status, SIGKILL);
  EXPECT_FALSE(run.CoreDumped);
  EXPECT_EQ(run.Output, "before");
}

// True under an emulator (GIT_CMSG_EMULATOR) whose posix_spawn succeeds for a
// program that cannot be executed: qemu-user runs the vfork inside it as a
// fork, so a failed exec shows only as the child's exit status 127.
bool EmulatorHidesFailedExec() {
  const char* emulator = std::getenv("GIT_CMSG_EMULATOR");
  if (emulator == nullptr || *emulator == '\0') {
    return false;
  }
  // The argument array takes pointers to non-const characters, so a string literal will not do.
  char name[] = "git";
  char* argv[] = {name, nullptr};
  pid_t pid;
  // posix_spawn returns the error instead of setting errno. Any nonzero result means that the
  // failed start was reported as it should be.
  if (posix_spawn(&pid, "/nonexistent/git", nullptr, nullptr, argv, environ) != 0) {
    return false;
  }
  // Reaps the child, which NoChildLeft would otherwise find in a later test.
  waitpid(pid, nullptr, 0);
  return true;
}

TEST_F(RunGitTest, StartFailures) {
  // Without an interpreter line the system cannot execute it, and no shell
  // is asked to try instead.
  std::string noInterpreter = dir_ / "nointerpreter";
  WriteFile(noInterpreter, "echo ran by a shell\n", 0755);
  GitRun run;
  std::optional<Failure> failure = RunGit(noInterpreter, {}, environ, &run);
  // Checked before the skip, since a shell stepping in would show by its output under an emulator
  // as well.
  EXPECT_EQ(run.Output, "");
  if (EmulatorHidesFailedExec()) {
    GTEST_SKIP() << "posix_spawn cannot report a failed exec under "
                 << std::getenv("GIT_CMSG_EMULATOR");
  }
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Text, "fork/exec " + noInterpreter + ": exec format error");

  std::string missing = dir_ / "missing";
  failure = RunGit(missing, {}, environ, &run);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Text, "fork/exec " + missing + ": no such file or directory");
}

TEST_F(RunGitTest, WaitsForEveryWriterOfThePipe) {
  // A background process keeps the pipe open after the script has ended.
  std::string git = Script("(sleep 1; printf late) &\nprintf early\nexit 0\n");
  GitRun run;
  std::optional<Failure> failure = RunGit(git, {}, environ, &run);
  ASSERT_FALSE(failure.has_value()) << failure->Text;
  EXPECT_TRUE(run.Exited);
  EXPECT_EQ(run.Output, "earlylate");
}

TEST_F(RunGitTest, CollectsLargeOutputWhole) {
  // Far more than a pipe holds, and no two blocks alike.
  std::string data;
  // The growing numbers make a lost, repeated or swapped block visible. At 6 MiB cat blocks on a
  // full pipe, so a runner that waited for the exit before reading would never return.
  for (int i = 0; data.size() < 6 * 1024 * 1024; ++i) {
    data += std::to_string(i) + (i % 7 == 0 ? "\n" : " ");
  }
  WriteFile(dir_ / "data", data);
  std::string git = Script("cat '" + dir_ / "data" + "'\nprintf end >&2\n");
  GitRun run;
  std::optional<Failure> failure = RunGit(git, {}, environ, &run);
  ASSERT_FALSE(failure.has_value()) << failure->Text;
  EXPECT_EQ(run.Output.size(), data.size() + 3);
  // Compares by hand, because EXPECT_EQ would print megabytes on a mismatch.
  EXPECT_TRUE(run.Output == data + "end") << "the output differs";
}

TEST_F(RunGitTest, QueryCollectsTheStreamsApart) {
  std::string git = Script(
      "printf 'out1\\n'; printf 'err1\\n' >&2; printf 'out2'; printf 'err2' >&2\n"
      "for a; do printf '[%s]' \"$a\"; done\n"
      "exit 3\n");
  // The deadline and the limit are far beyond what this script needs. Its exit status of 3 still
  // counts as an answer, unlike an end by a signal.
  std::optional<QueryRun> run =
      RunQuery(git, {"log", "a b"}, std::chrono::seconds(20), 1024 * 1024);
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->Status, 3);
  EXPECT_EQ(run->Out, "out1\nout2[log][a b]");
  EXPECT_EQ(run->Err, "err1\nerr2");
}

// Whether this process has no child left, running or unreaped.
bool NoChildLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

TEST_F(RunGitTest, QueryCutShortYieldsNothingAndEndsGit) {
  struct Case {
    const char* name;
    std::string body;
  };
  // Each outlasts the deadline or the limit, by far: a runner that waited
  // for them would get their output and status 0, and a runner that did not
  // kill them would be back only when they end, 30 s on.
  const Case kCases[] = {
      {"late", "exec sleep 30\n"},
      {"late after some output", "echo partial; exec sleep 30\n"},
      {"over the limit",
       "i=0; while [ $i -lt 100000 ]; do echo xxxxxxxxxxxxxxxx; i=$((i+1)); done\n"},
  };
  // A child left by something else would make the check after each case fail for the wrong reason.
  ASSERT_TRUE(NoChildLeft());
  for (const Case& c : kCases) {
    auto start = std::chrono::steady_clock::now();
    std::optional<QueryRun> run =
        RunQuery(Script(c.body), {}, std::chrono::milliseconds(300), 64 * 1024);
    EXPECT_FALSE(run.has_value()) << c.name;
    // The bound lies between the 300 ms deadline and the 30 s sleep, with ample room for a slow
    // machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.name;
    EXPECT_TRUE(NoChildLeft()) << c.name << ": git was not killed and reaped";
  }
}

TEST_F(RunGitTest, QueryOfAGitThatLeavesTheStreamsOpenEndsByTheDeadline) {
  // git itself ends at once, but what it started keeps the pipe open.
  std::string git = Script("sleep 5 & echo $! >\"$0.pid\"; echo done\n");
  std::optional<QueryRun> run = RunQuery(git, {}, std::chrono::milliseconds(300), 64 * 1024);
  EXPECT_FALSE(run.has_value());
  std::string sleeper = ReadFile(git + ".pid");
  // std::stol throws on an empty string, so without a noted id there is nothing to kill.
  if (!sleeper.empty()) {
    kill(static_cast<pid_t>(std::stol(sleeper)), SIGKILL);  // started for this test
  }
}

TEST_F(RunGitTest, QueryEndedBySignalOrNotStartedYieldsNothing) {
  // RunGit would describe the signal in its GitRun; RunQuery gives no result at all, not even the
  // "x" already printed.
  EXPECT_FALSE(RunQuery(Script("printf x; kill -TERM $$\n"), {}, std::chrono::seconds(20), 1024));
  std::optional<QueryRun> missing = RunQuery(dir_ / "missing", {}, std::chrono::seconds(20), 1024);
  // Under such an emulator the start appears to succeed and the child exits with 127, so a result
  // is accepted there and nowhere else.
  if (missing && EmulatorHidesFailedExec()) {
    EXPECT_EQ(missing->Status, 127);  // the emulator's child could not exec
  } else {
    EXPECT_FALSE(missing.has_value());
  }
}

}  // namespace

// Faults of the system around the program: a temporary directory it may not
// write, a full file system, git dying with a core image. Each run must end
// with the exact failure text and status 1, and leave no message file.
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dialogue_texts.h"
#include "fake_git_sandbox.h"
#include "git_fixture.h"
#include "harness.h"

namespace ui_e2e {
namespace {

std::string Quote(const std::string& s) {
  std::string quoted = "'";
  for (char c : s) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

std::string Dialogue() { return TypeTurn() + LaterTurns(); }

// The output after the dialogue must be "<op> <dir>/git_commit_<digits>:
// <reason>" and a line feed; the digits are random, so they are matched.
void ExpectFileFailure(const RunResult& r, const std::string& op, const std::string& dir,
                       const std::string& reason) {
  ASSERT_EQ(r.Out.substr(0, Dialogue().size()), Dialogue()) << r.Out;
  std::string text = r.Out.substr(Dialogue().size());
  std::string prefix = op + " " + dir + "/", suffix = ": " + reason + "\n";
  ASSERT_GT(text.size(), prefix.size() + suffix.size()) << text;
  EXPECT_EQ(text.substr(0, prefix.size()), prefix);
  EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
  EXPECT_TRUE(git_e2e::IsMessageFileName(
      text.substr(prefix.size(), text.size() - prefix.size() - suffix.size())))
      << text;
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Err, "");
}

bool LauncherSet() {
  const char* launcher = std::getenv("GIT_CMSG_LAUNCHER");
  return launcher != nullptr && std::string(launcher).find_first_not_of(' ') != std::string::npos;
}

// The words that run a command as user and group 65534, or nothing when
// neither tool is at hand.
std::vector<std::string> AsUnprivilegedUser() {
  if (std::string dir = git_e2e::FindProgramDir("setpriv"); !dir.empty()) {
    return {dir + "/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  if (std::string dir = git_e2e::FindProgramDir("runuser"); !dir.empty()) {
    return {dir + "/runuser", "-u", "nobody", "--"};
  }
  return {};
}

// Whether `test <op> path` holds for the user that wrapper switches to.
bool TestAs(const std::vector<std::string>& wrapper, const std::string& op,
            const std::string& path) {
  std::string command;
  for (const std::string& word : wrapper) {
    command += Quote(word) + " ";
  }
  return Shell(command + "/bin/sh -c 'test " + op + " \"$1\"' sh " + Quote(path) +
               " >/dev/null 2>&1") == 0;
}

TEST(MessageFileFaults, TmpdirTheUserCannotWrite) {
  FakeGitSandbox box;
  // Another user has to reach TMPDIR through our private sandbox.
  ASSERT_EQ(chmod(box.Root.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(box.Tmp.c_str(), 0555), 0);
  RunOptions options{.Stdin = std::string(kTypicalAnswers), .Cwd = box.Root.Path()};

  if (access(box.Tmp.c_str(), W_OK) == 0) {
    // Root writes anywhere: the program has to run as somebody else.
    if (geteuid() != 0) {
      GTEST_SKIP() << "a mode 0555 directory stays writable to this user, who is not root "
                      "and so cannot run the program as another user";
    }
    if (LauncherSet()) {
      GTEST_SKIP() << "the program would have to run as another user under GIT_CMSG_LAUNCHER, "
                      "which this test does not combine";
    }
    std::vector<std::string> wrapper = AsUnprivilegedUser();
    if (wrapper.empty()) {
      GTEST_SKIP() << "running as root with neither setpriv nor runuser to drop privileges";
    }
    if (!TestAs(wrapper, "-x", "/bin/sh")) {
      GTEST_SKIP() << wrapper[0] << " cannot switch to user 65534 here";
    }
    if (!TestAs(wrapper, "-x", CmsgPath())) {
      GTEST_SKIP() << "user 65534 cannot reach the program at " << CmsgPath()
                   << " (a directory on the way lacks o+x)";
    }
    if (!TestAs(wrapper, "-x", box.Tmp) || TestAs(wrapper, "-w", box.Tmp)) {
      GTEST_SKIP() << "user 65534 cannot search " << box.Tmp
                   << ", or can write it: the test's temporary directory is not world-searchable";
    }
    options.Program = wrapper[0];
    options.Argv0 = wrapper[0];
    options.Args.assign(wrapper.begin() + 1, wrapper.end());
    options.Args.push_back(CmsgPath());
  }
  RunResult r = box.Run(options);
  ExpectFileFailure(r, "open", box.Tmp, "permission denied");
  EXPECT_FALSE(box.GitRan());
}

// TMPDIR is a tmpfs of 64 KiB, mounted for the test and unmounted after it.
class FullFileSystem : public testing::Test {
 protected:
  FakeGitSandbox box;
  bool mounted = false;

  void SetUp() override {
    if (geteuid() != 0) {
      GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    std::string errors = box.Root / "mount.err";
    if (Shell("mount -t tmpfs -o size=64k,mode=0700 tmpfs " + Quote(box.Tmp) + " 2>" +
              Quote(errors)) != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here: " << ReadFile(errors);
    }
    mounted = true;
  }

  void TearDown() override {
    if (mounted) {
      EXPECT_EQ(Shell("umount " + Quote(box.Tmp)), 0) << "tmpfs left mounted at " << box.Tmp;
    }
  }
};

TEST_F(FullFileSystem, MessageLargerThanTheSpaceIsNotWrittenAndRemoved) {
  std::string body(256 * 1024, 'x');
  RunResult r = box.Run({.Stdin = "2\nparser\nreject empty input\n" + body + "\n\n\n"});
  ExpectFileFailure(r, "write", box.Tmp, "no space left on device");
  EXPECT_FALSE(box.GitRan());
  EXPECT_EQ(ListDir(box.Tmp), std::vector<std::string>{});
}

// Whether the system marked program's end by SIGSEGV as core dumped, run in
// dir with our own resource limits; nothing when it ended otherwise.
std::optional<bool> DumpsCore(const std::string& program, const std::string& dir) {
  pid_t pid = fork();
  if (pid < 0) {
    return std::nullopt;
  }
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    if (null < 0 || chdir(dir.c_str()) != 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 ||
        dup2(null, 2) < 0) {
      _exit(126);
    }
    execl(program.c_str(), "git", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status;
  if (waitpid(pid, &status, 0) != pid || !WIFSIGNALED(status) || WTERMSIG(status) != SIGSEGV) {
    return std::nullopt;
  }
  return WCOREDUMP(status) != 0;
}

// A program built without WCOREDUMP cannot tell, and never says so.
TEST(GitFaults, SegfaultSaysCoreDumpedExactlyWhenTheSystemWroteOne) {
  FakeGitSandbox box;
  WriteFile(box.Bin + "/git",
            "#!/bin/sh\nulimit -c unlimited 2>/dev/null\necho noise\n"
            "kill -SEGV $$\n",
            0755);
  // A core image lands in git's current directory (unless the core pattern
  // sends it elsewhere); keep it inside the sandbox.
  std::string probe = box.Root / "probe", work = box.Root / "work";
  ASSERT_EQ(mkdir(probe.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
  std::optional<bool> cored = DumpsCore(box.Bin + "/git", probe);
  ASSERT_TRUE(cored.has_value()) << "the stand-in git did not end by SIGSEGV";

  RunResult r = box.Run({.Stdin = std::string(kTypicalAnswers), .Cwd = work});
  std::string text = *cored && HAVE_WCOREDUMP ? "signal: segmentation fault (core dumped)"
                                              : "signal: segmentation fault";
  EXPECT_EQ(r.Out, Dialogue() + text + "\n");
  EXPECT_EQ(r.ExitCode, 1);
  if (!*cored) {
    GTEST_SKIP() << "this system writes no core image here (see the core pattern and the hard "
                    "RLIMIT_CORE), so only the text without \" (core dumped)\" was checked";
  }
}

// Every drawn name is created afresh, so git is handed a plain file, never a
// link. A link planted at a drawn name needs control over the draw: the unit
// test MessageFileTest.PlantedLinksAreNotFollowed has it.
TEST(MessageFileFaults, GitReadsAPlainFileNotALink) {
  FakeGitSandbox box;
  WriteFile(box.Bin + "/git", R"(#!/bin/sh
prev=
for a in "$@"; do
  if [ "$prev" = -F ]; then f=$a; fi
  prev=$a
done
if [ -L "$f" ]; then echo "symbolic link"
elif [ -f "$f" ]; then set -- $(ls -ln "$f"); echo "plain file, $2 link"
else echo "no file"
fi
)",
            0755);
  RunResult r = box.Run({.Stdin = std::string(kTypicalAnswers)});
  EXPECT_EQ(r.Out, Dialogue() + "plain file, 1 link\n");
  EXPECT_EQ(r.ExitCode, 0);
}

}  // namespace
}  // namespace ui_e2e

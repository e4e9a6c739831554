#include "terminal/signals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/pty.h"

namespace {

constexpr tcflag_t kEditing = ICANON | ECHO;

// The terminal as the user had it (output written as it is, so that the
// bytes compare) and as the editor sets it.
termios Original(const Pty& pty) {
  termios original = pty.Settings();
  original.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  original.c_lflag |= kEditing;
  return original;
}

// In a child with the terminal on its standard output, in the editor's
// settings, the handlers installed and bracketed paste on: ignore makes the
// signal ignored first, then the child raises it. It exits 0 if it lives on.
pid_t RaiseInChild(const Pty& pty, const termios& original, int sig, bool ignore) {
  pid_t pid = fork();
  if (pid != 0) {
    return pid;
  }
  // A group of its own, whose parent is outside it: a stop stops it.
  setpgid(0, 0);
  rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  if (dup2(pty.Slave(), 1) != 1) {
    _exit(100);
  }
  termios editing = original;
  editing.c_lflag &= ~kEditing;
  if (tcsetattr(pty.Slave(), TCSANOW, &editing) != 0) {
    _exit(101);
  }
  if (ignore) {
    signal(sig, SIG_IGN);
  }
  InstallHandlers(pty.Slave(), original);
  SetEndingNote("given up\n");
  BracketedPaste(true);
  raise(sig);
  _exit(0);
}

// The child's status once it has ended (or stopped, with WUNTRACED); one
// that has done neither within a minute is killed, and the test fails.
int Wait(pid_t pid, int options = 0) {
  int status = 0;
  for (int tries = 0; tries < 60 * 100; ++tries) {
    pid_t got = waitpid(pid, &status, options | WNOHANG);
    if (got == pid) {
      return status;
    }
    if (got < 0 && errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << errno;
      return 0;
    }
    poll(nullptr, 0, 10);
  }
  ADD_FAILURE() << "the child neither ended nor stopped";
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return 0;
}

// Each case runs in a forked child, which qemu-user (the ARM build's tests)
// crashes at once, before any of the child's own code runs.
class SignalsTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* emulator = std::getenv("GIT_CMSG_EMULATOR")) {
      GTEST_SKIP() << "a forked child crashes under " << emulator;
    }
  }
};

TEST_F(SignalsTest, AnEndingSignalGivesTheTerminalBackAndEndsByTheSameSignal) {
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(testing::Message() << "signal " << sig);
    Pty pty;
    termios original = Original(pty);
    ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &original), 0);
    int status = Wait(RaiseInChild(pty, original, sig, false));
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(pty.Settings().c_lflag & kEditing, kEditing);
    // The note under what was drawn, then bracketed paste off.
    EXPECT_EQ(pty.Written(), "\033[?2004h\033[J\r\ngiven up\r\n\033[?2004l");
  }
}

TEST_F(SignalsTest, ASignalIgnoredWhenTheProgramStartedStaysIgnored) {
  Pty pty;
  termios original = Original(pty);
  ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &original), 0);
  int status = Wait(RaiseInChild(pty, original, SIGHUP, true));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(pty.Settings().c_lflag & kEditing, 0u);  // the editor's, untouched
  EXPECT_EQ(pty.Written(), "\033[?2004h");
}

TEST_F(SignalsTest, ASuspensionGivesTheTerminalBackUntilTheProgramContinues) {
  Pty pty;
  termios original = Original(pty);
  ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &original), 0);
  pid_t pid = RaiseInChild(pty, original, SIGTSTP, false);
  int status = Wait(pid, WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  EXPECT_EQ(pty.Settings().c_lflag & kEditing, kEditing);
  EXPECT_EQ(pty.Written(), "\033[?2004h\033[?2004l");
  ASSERT_EQ(kill(pid, SIGCONT), 0);
  status = Wait(pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The editor's settings again, and bracketed paste on.
  EXPECT_EQ(pty.Settings().c_lflag & kEditing, 0u);
  EXPECT_EQ(pty.Written(), "\033[?2004h");
}

}  // namespace

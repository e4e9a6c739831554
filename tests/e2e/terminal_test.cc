// The dialogue on a pseudo-terminal: every prompt must be on screen before
// the program waits for its answer, and the end-of-file key ends only the
// read it is pressed in.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dialogue_texts.h"
#include "fake_git_sandbox.h"
#include "harness.h"

namespace ui_e2e {
namespace {

// Only a guard against a program that never writes what is awaited; five
// times as long under a launcher (valgrind, an emulator), which slows it down.
const auto kSafetyTimeout = std::chrono::seconds(std::getenv("GIT_CMSG_LAUNCHER") ? 100 : 20);

// The program running with a pseudo-terminal on its standard streams.
class Terminal {
 public:
  Terminal(const std::vector<std::string>& env) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      return;
    }
    const char* name = ptsname(master_);
    if (name == nullptr) {
      return;
    }
    std::string slaveName = name;
    Launch launch = LaunchCmsg("git-cmsg");
    std::vector<std::string> envStrings = env;
    std::vector<char*> envp;
    for (std::string& s : envStrings) {
      envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& s : launch.Argv) {
      argv.push_back(s.data());
    }
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
      // A new session, so the terminal can become the controlling one.
      setsid();
      int slave = open(slaveName.c_str(), O_RDWR);
      if (slave < 0 || dup2(slave, 0) < 0 || dup2(slave, 1) < 0 || dup2(slave, 2) < 0) {
        _exit(126);
      }
      for (int fd = 3; fd < 64; ++fd) {
        close(fd);
      }
      signal(SIGPIPE, SIG_DFL);
      // Survives exec: a program stuck for good is ended.
      alarm(static_cast<unsigned>(3 * kSafetyTimeout.count()));
      execve(launch.Path.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    deadline_ = std::chrono::steady_clock::now() + kSafetyTimeout;
  }

  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  ~Terminal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);  // only when the test gave up on it
      Wait();
    }
    if (master_ >= 0) {
      close(master_);
    }
  }

  bool Started() const { return master_ >= 0 && pid_ > 0; }

  // Reads the screen until text shows after what was matched before. Each
  // wait gets its own safety deadline.
  bool WaitFor(std::string_view text) {
    deadline_ = std::chrono::steady_clock::now() + kSafetyTimeout;
    for (;;) {
      if (size_t at = screen_.find(text, seen_); at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      if (!ReadSome()) {
        return false;
      }
    }
  }

  // Types bytes as the user would.
  void Type(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n <= 0) {
        return;
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  // The end-of-file key of the terminal's current settings.
  std::string EofKey() const {
    termios settings;
    if (tcgetattr(master_, &settings) == 0 && settings.c_cc[VEOF] != 0) {
      return std::string(1, static_cast<char>(settings.c_cc[VEOF]));
    }
    return "\x04";
  }

  // Reads the rest of the screen, then returns the program's exit status
  // (-1 when it did not end by itself).
  int Finish() {
    deadline_ = std::chrono::steady_clock::now() + kSafetyTimeout;
    while (ReadSome()) {
    }
    int status = Wait();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& Screen() const { return screen_; }

 private:
  // One read from the terminal; false at its end or when the deadline passed.
  bool ReadSome() {
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline_ - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        return false;
      }
      pollfd p = {.fd = master_, .events = POLLIN};
      int ready = poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) {
        continue;
      }
      if (ready <= 0) {
        return false;
      }
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        return false;  // every holder of the terminal has closed it
      }
      screen_.append(buf, static_cast<size_t>(n));
      return true;
    }
  }

  int Wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::string screen_;
  size_t seen_ = 0;
  std::chrono::steady_clock::time_point deadline_;
};

// The terminal echoes typed text and may show each "\n" as "\r\n", so only
// the prompts are compared, never whole screens.
TEST(Terminal, EachPromptIsOnScreenBeforeTheAnswerIsTyped) {
  FakeGitSandbox box;
  {
    Terminal term(box.Env());
    ASSERT_TRUE(term.Started());
    struct Step {
      std::string_view prompt;
      std::string answer;
    };
    const Step kSteps[] = {
        {kTypePrompt, "2"}, {kScopePrompt, "parser"}, {kSubjectPrompt, "reject empty input"},
        {kBodyPrompt, ""},  {kBreakingPrompt, ""},    {kClosesPrompt, "#7"},
    };
    ASSERT_TRUE(term.WaitFor("[8] chore:")) << term.Screen();
    for (const Step& step : kSteps) {
      ASSERT_TRUE(term.WaitFor(step.prompt)) << term.Screen();
      term.Type(step.answer + "\n");
    }
    ASSERT_TRUE(term.WaitFor("[main 1234567] recorded")) << term.Screen();
    EXPECT_EQ(term.Finish(), 0) << term.Screen();
  }
  ExpectGitArgs(box, {});
  EXPECT_EQ(box.Message(), kTypicalMessage);
  EXPECT_EQ(ListDir(box.Tmp), std::vector<std::string>{});
}

TEST(Terminal, EndOfFileKeyOnceAsksAgainAndReadsAfresh) {
  FakeGitSandbox box;
  {
    Terminal term(box.Env());
    ASSERT_TRUE(term.Started());
    const std::string eof = term.EofKey();
    ASSERT_TRUE(term.WaitFor(kTypePrompt)) << term.Screen();
    term.Type(eof);
    // The whole list again, then the prompt; this read must not see an
    // end of input left over from the last one.
    ASSERT_TRUE(term.WaitFor("[1] feat:")) << term.Screen();
    ASSERT_TRUE(term.WaitFor(kTypePrompt)) << term.Screen();
    term.Type("2\n");
    ASSERT_TRUE(term.WaitFor(kScopePrompt)) << term.Screen();
    term.Type(eof);
    ASSERT_TRUE(term.WaitFor(kScopePrompt)) << term.Screen();
    term.Type("parser\n");
    ASSERT_TRUE(term.WaitFor(kSubjectPrompt)) << term.Screen();
    term.Type("reject empty input\n");
    ASSERT_TRUE(term.WaitFor(kBodyPrompt)) << term.Screen();
    term.Type(eof);  // an optional answer: absent, and no asking again
    ASSERT_TRUE(term.WaitFor(kBreakingPrompt)) << term.Screen();
    term.Type("\n");
    ASSERT_TRUE(term.WaitFor(kClosesPrompt)) << term.Screen();
    term.Type("#7\n");
    ASSERT_TRUE(term.WaitFor("[main 1234567] recorded")) << term.Screen();
    EXPECT_EQ(term.Finish(), 0) << term.Screen();
  }
  ExpectGitArgs(box, {});
  EXPECT_EQ(box.Message(), kTypicalMessage);
  EXPECT_EQ(ListDir(box.Tmp), std::vector<std::string>{});
}

TEST(Terminal, EndOfFileKeyTwiceEndsTheRun) {
  FakeGitSandbox box;
  {
    Terminal term(box.Env());
    ASSERT_TRUE(term.Started());
    const std::string eof = term.EofKey();
    ASSERT_TRUE(term.WaitFor(kTypePrompt)) << term.Screen();
    term.Type("1\n");
    ASSERT_TRUE(term.WaitFor(kScopePrompt)) << term.Screen();
    term.Type("ui\n");
    ASSERT_TRUE(term.WaitFor(kSubjectPrompt)) << term.Screen();
    term.Type(eof);
    ASSERT_TRUE(term.WaitFor(kSubjectPrompt)) << term.Screen();
    term.Type(eof);
    ASSERT_TRUE(term.WaitFor(kInputEnded.substr(0, kInputEnded.size() - 1))) << term.Screen();
    EXPECT_EQ(term.Finish(), 1) << term.Screen();
  }
  EXPECT_FALSE(box.GitRan());
  EXPECT_EQ(ListDir(box.Tmp), std::vector<std::string>{});
}

// Where the program starts, a git that fails but prints a line: its line is
// no answer. Here rev-parse prints "true" and fails, as no real git does on
// demand; only status's own failure counts, and its words end the run before
// any question.
TEST(Terminal, AFailedQueryIsNoAnswerWhateverItPrinted) {
  constexpr std::string_view kNotARepository =
      "fatal: not a git repository (or any of the parent directories): .git";
  for (const char* status : {"1", "128"}) {
    FakeGitSandbox box;
    WriteFile(box.Bin + "/git",
              std::string("#!/bin/sh\n"
                          "[ \"$1\" = --no-optional-locks ] && shift\n"
                          "case $1 in\n"
                          "  rev-parse) echo true; exit ") +
                  status +
                  " ;;\n"
                  "  status) echo '" +
                  std::string(kNotARepository) +
                  "' >&2; exit 128 ;;\n"
                  "esac\n"
                  "echo 'fake git: unexpected call' >&2; exit 99\n",
              0755);
    // A terminal the line editor drives, as only then is git asked first.
    std::vector<std::string> env = box.Env();
    env.push_back("TERM=xterm");
    Terminal term(env);
    ASSERT_TRUE(term.Started());
    ASSERT_TRUE(term.WaitFor(kNotARepository)) << term.Screen();
    EXPECT_EQ(term.Finish(), 1) << term.Screen();
    EXPECT_EQ(term.Screen().find(kTypePrompt), std::string::npos) << status << term.Screen();
    EXPECT_EQ(ListDir(box.Tmp), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace ui_e2e

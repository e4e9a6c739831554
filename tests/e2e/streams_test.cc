// Standard streams the program did not expect: closed at start, or a stdout
// pipe nobody reads.
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogue_texts.h"
#include "fake_git_sandbox.h"
#include "harness.h"

namespace ui_e2e {
namespace {

std::string TypicalOut() { return TypeTurn() + LaterTurns() + std::string(kFakeGitReport) + "\n"; }

// The hard link the fake git keeps shows the message file as it was left:
// had the file taken a closed stream's number, later output would be in it.
TEST(StartupStreams, ClosedStreamsAreNotTakenByTheMessageFile) {
  struct Case {
    std::vector<int> closed;
    std::string out;  // what stdout shows when it is open
  };
  const Case kCases[] = {
      {{1}, ""},
      {{2}, TypicalOut()},
      {{1, 2}, ""},
  };
  for (const Case& c : kCases) {
    std::string closed;
    for (int fd : c.closed) {
      closed.append(" ").append(std::to_string(fd));
    }
    SCOPED_TRACE("closed" + closed);
    FakeGitSandbox box;
    RunResult r = box.Run({.Stdin = std::string(kTypicalAnswers), .Closed = c.closed});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, c.out);
    EXPECT_EQ(r.Err, "");
    ExpectGitArgs(box, {});
    EXPECT_EQ(box.Message(), kTypicalMessage);
  }
}

TEST(StartupStreams, ClosedStdinIsTheEndOfInput) {
  for (const std::vector<int>& closed : {std::vector<int>{0}, std::vector<int>{0, 2}}) {
    SCOPED_TRACE(closed.size());
    FakeGitSandbox box;
    RunResult r = box.Run({.Closed = closed});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, TypeTurn() + TypeTurn() + std::string(kInputEnded));
    EXPECT_EQ(r.Err, "");
    EXPECT_FALSE(box.GitRan());
  }
}

TEST(StartupStreams, OptionErrorWithStderrClosedStillFails) {
  FakeGitSandbox box;
  RunResult r = box.Run({.Args = {"-x"}, .Stdin = std::string(kTypicalAnswers), .Closed = {2}});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.StdinOffset, 0);
  EXPECT_FALSE(box.GitRan());
}

TEST(BrokenPipe, EndsTheRunUnlessSigpipeWasIgnored) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    bool ignore;
    int signal;  // 0 when the run ends by itself
    int status;
    bool committed;
  };
  const std::string kAnswers(kTypicalAnswers);
  const Case kCases[] = {
      {{}, kAnswers, false, SIGPIPE, -1, false},
      {{"-author"}, kAnswers, false, SIGPIPE, -1, false},
      {{"-h"}, kAnswers, false, 0, 0, false},  // the usage goes to stderr
      {{"-x"}, kAnswers, false, 0, 2, false},
      {{}, kAnswers, true, 0, 0, true},
      {{"-amend"}, kAnswers, true, 0, 0, true},
      {{}, "", true, 0, 1, false},
      {{"-author"}, kAnswers, true, 0, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.ignore ? "ignored" : "default") + " args " +
                 std::to_string(c.args.size()) + " input " + std::to_string(c.input.size()));
    FakeGitSandbox box;
    RunResult r = box.Run(
        {.Args = c.args, .Stdin = c.input, .IgnoreSigpipe = c.ignore, .StdoutBrokenPipe = true});
    EXPECT_EQ(r.Signal, c.signal);
    EXPECT_EQ(r.ExitCode, c.status);
    EXPECT_EQ(box.GitRan(), c.committed);
    if (c.signal == SIGPIPE) {
      // The first write is the type list or the notice, before any read.
      EXPECT_EQ(r.StdinOffset, 0);
    }
    if (c.committed) {
      EXPECT_EQ(box.Message(), kTypicalMessage);
    }
  }
}

}  // namespace
}  // namespace ui_e2e

#include "base/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

extern char** environ;

namespace {

// A run of `sh -c script sh args...`: only the shell's builtins, so an
// environment without PATH works too.
struct Sh {
  explicit Sh(const std::string& script, const std::vector<std::string>& args = {}) {
    argv_ = {"-c", script, "sh"};
    argv_.insert(argv_.end(), args.begin(), args.end());
    Options.Path = "/bin/sh";
    Options.Name = "sh";
    Options.Args = argv_;
    Options.Env = environ;
  }

  ProcessRun Run() {
    ProcessRun run;
    std::optional<Failure> failure = RunProcess(Options, &run);
    EXPECT_FALSE(failure.has_value()) << failure->Text;
    return run;
  }

  ProcessOptions Options;

 private:
  std::vector<std::string> argv_;
};

// Whether this process has no child left, running or unreaped.
bool NoChildLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

TEST(RunProcess, StreamsTogetherOrApart) {
  const std::string script =
      "printf 'o1 '; printf 'e1 ' >&2; printf 'o2 '; printf 'e2' >&2; printf '[%s]' \"$@\"; exit 3";
  Sh together(script, {"a b", "c"});
  ProcessRun run = together.Run();
  EXPECT_TRUE(run.Exited);
  EXPECT_EQ(run.Status, 3);
  EXPECT_EQ(run.Out, "o1 e1 o2 e2[a b][c]");
  EXPECT_EQ(run.Err, "");

  Sh apart(script, {"a b", "c"});
  apart.Options.Output = ChildOutput::kApart;
  run = apart.Run();
  EXPECT_EQ(run.Status, 3);
  EXPECT_EQ(run.Out, "o1 o2 [a b][c]");
  EXPECT_EQ(run.Err, "e1 e2");
}

TEST(RunProcess, StandardInputIsTheNullDeviceAndTheEnvironmentTheOneGiven) {
  // Our own standard input holds a line that the child must not see.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "leaked\n", 7), 7);
  close(ends[1]);
  int saved = dup(0);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(dup2(ends[0], 0), 0);
  close(ends[0]);

  Sh sh(
      "if read line; then printf 'read %s' \"$line\"; fi\n"
      "if printf x >&0 2>/dev/null; then printf ' writable'; fi\n"
      "printf '%s|%s' \"${GIVEN-unset}\" \"${HOME-unset}\"");
  const char* const env[] = {"GIVEN=yes", nullptr};
  sh.Options.Env = env;
  ProcessRun run = sh.Run();
  dup2(saved, 0);
  close(saved);
  EXPECT_EQ(run.Out, "yes|unset");
}

TEST(RunProcess, WatchGetsTheOutputAsItArrives) {
  // The second part is written only once the first has been seen: the watch
  // makes the file the child waits for (a minute at most).
  ScopedTempDir dir;
  const std::string flag = dir / "seen";
  Sh sh(
      "printf first\n"
      "i=0; while [ ! -f \"$1\" ] && [ $i -lt 6000 ]; do sleep 0.01; i=$((i+1)); done\n"
      "printf second >&2",
      {flag});
  std::vector<std::string> pieces;
  ProcessWatch watch;
  watch.Output = [&](std::string_view bytes) {
    pieces.emplace_back(bytes);
    WriteFile(flag, "");
  };
  sh.Options.Watch = &watch;
  ProcessRun run = sh.Run();
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces[0], "first");
  std::string all;
  for (const std::string& piece : pieces) {
    all += piece;
  }
  EXPECT_EQ(all, "firstsecond");
  EXPECT_EQ(run.Out, "") << "given to the watch, so not collected";
  EXPECT_TRUE(run.Exited);
}

TEST(RunProcess, WatchTicksWhileTheChildIsSilent) {
  Sh sh("sleep 1; printf done");
  int ticks = 0;
  ProcessRun run;
  ProcessWatch watch;
  watch.TickIn = [] { return 20; };
  watch.Tick = [&] {
    if (run.Out.empty()) {
      ++ticks;
    }
  };
  sh.Options.Watch = &watch;
  ASSERT_FALSE(RunProcess(sh.Options, &run).has_value());
  EXPECT_EQ(run.Out, "done");
  // Some 50 wake-ups are due; a loop that only woke for output gives one.
  EXPECT_GE(ticks, 5);
}

TEST(RunProcess, OutOfBoundsIsCutShortKilledAndReaped) {
  struct Case {
    const char* name;
    std::string script;
  };
  // Each outlasts the deadline or the limit by far: a runner that waited
  // for them would be back only after 30 s, with their output and status 0.
  const Case kCases[] = {
      {"late", "exec sleep 30"},
      {"late after some output", "echo partial; exec sleep 30"},
      {"over the limit on standard error",
       "i=0; while [ $i -lt 100000 ]; do echo xxxxxxxxxxxxxxxx >&2; i=$((i+1)); done"},
  };
  ASSERT_TRUE(NoChildLeft());
  for (ChildOutput output : {ChildOutput::kTogether, ChildOutput::kApart}) {
    for (const Case& c : kCases) {
      Sh sh(c.script);
      sh.Options.Output = output;
      sh.Options.Bounds = ProcessBounds{std::chrono::milliseconds(300), 64 * 1024};
      auto start = std::chrono::steady_clock::now();
      ProcessRun run = sh.Run();
      EXPECT_TRUE(run.CutShort) << c.name;
      EXPECT_FALSE(run.Exited) << c.name;
      EXPECT_EQ(run.Status, SIGKILL) << c.name;
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.name;
      EXPECT_TRUE(NoChildLeft()) << c.name << ": not killed and reaped";
    }
  }

  // Within bounds nothing is cut: exactly the limit is allowed.
  Sh sh("printf 0123456789");
  sh.Options.Bounds = ProcessBounds{std::chrono::seconds(20), 10};
  ProcessRun run = sh.Run();
  EXPECT_FALSE(run.CutShort);
  EXPECT_EQ(run.Out, "0123456789");
}

volatile sig_atomic_t alarms = 0;
void CountAlarm(int) { alarms = alarms + 1; }

TEST(RunProcess, InterruptedCallsAreResumed) {
  // A signal every millisecond, caught without SA_RESTART, interrupts the
  // reads, polls and waits of every kind of run.
  struct sigaction action = {}, old = {};
  action.sa_handler = CountAlarm;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGALRM, &action, &old), 0);
  itimerval every = {{0, 1000}, {0, 1000}}, off = {};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every, nullptr), 0);
  alarms = 0;

  const std::string script =
      "i=0; while [ $i -lt 20 ]; do printf \"$i,\"; printf . >&2; sleep 0.01; i=$((i+1)); done\n"
      // End of file first, then the end of the child, waited for.
      "exec >/dev/null 2>&1; sleep 0.2";
  const std::string expected = "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,";
  for (int kind = 0; kind < 3; ++kind) {
    Sh sh(script);
    ProcessWatch watch;
    watch.TickIn = [] { return 5; };
    watch.Tick = [] {};
    if (kind == 1) {
      sh.Options.Watch = &watch;
    } else if (kind == 2) {
      sh.Options.Output = ChildOutput::kApart;
      sh.Options.Bounds = ProcessBounds{std::chrono::seconds(60), 1024};
    }
    ProcessRun run = sh.Run();
    EXPECT_TRUE(run.Exited) << kind;
    EXPECT_EQ(run.Status, 0) << kind;
    EXPECT_FALSE(run.CutShort) << kind;
    EXPECT_FALSE(run.ReadError.has_value()) << kind;
    std::string out, err = run.Err;
    for (char c : run.Out) {
      (c == '.' ? err : out) += c;
    }
    EXPECT_EQ(out, expected) << kind;
    EXPECT_EQ(err, std::string(20, '.')) << kind;
  }
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_GT(alarms, 50) << "the calls were hardly interrupted";
}

}  // namespace

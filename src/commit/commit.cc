#include "commit/commit.h"

#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "base/io.h"
#include "base/text.h"
#include "commit/git_run.h"
#include "commit/message_file.h"
#include "terminal/progress.h"

namespace {

std::string GitProgress(long long seconds) {
  return "git 正在运行… " + std::to_string(seconds) + " 秒";
}

// git's report, trimmed: shown once git has ended (CollectedReport), or at
// a terminal while git runs (LiveReport).
class Report {
 public:
  virtual ~Report() = default;
  // What follows the run as it goes; nothing when the report is collected.
  virtual const ProcessWatch* Watch() const { return nullptr; }
  // git has ended: the whole report, or what is left of it.
  virtual void Show(const std::string& collected) = 0;
  // A failure's text follows. What a terminal has already shown stays (the
  // report itself is not shown), on rows of its own above the text.
  virtual void Abandon() {}
};

class CollectedReport final : public Report {
 public:
  void Show(const std::string& collected) override {
    WriteOut(Trim(collected));
    WriteOut("\n");
  }
};

// Shown as it comes, as git alone would show it at the terminal, and the
// bytes are in the end the same; the line that counts the seconds shows only
// until git's first byte, even white space, and never comes back.
class LiveReport final : public Report {
 public:
  LiveReport() : line_(true, GitProgress) {
    watch_.TickIn = [this] { return line_.Timeout(); };
    watch_.Tick = [this] { line_.Tick(); };
    watch_.Output = [this](std::string_view bytes) {
      line_.Stop();
      std::string shown;
      trim_.Feed(bytes, &shown);
      WriteOut(shown);
    };
  }
  LiveReport(const LiveReport&) = delete;
  LiveReport& operator=(const LiveReport&) = delete;

  const ProcessWatch* Watch() const override { return &watch_; }

  void Show(const std::string&) override {
    line_.Stop();
    std::string rest;
    trim_.Finish(&rest);
    WriteOut(rest);
  }

  void Abandon() override {
    line_.Stop();
    std::string end;
    trim_.Break(&end);
    WriteOut(end);
  }

 private:
  ProgressLine line_;
  StreamingTrim trim_;
  ProcessWatch watch_;
};

}  // namespace

extern char** environ;

std::optional<Failure> GitCommit(const std::string& message, const CommitOptions& options,
                                 ReportShown shown, bool* recorded) {
  *recorded = false;
  MessageFile messageFile;  // closed and removed on every return from here on
  if (auto failure = CreateMessageFile(TempDir(), RandomNumber, &messageFile)) {
    return failure;
  }
  if (auto failure = WriteMessage(messageFile, message)) {
    return failure;
  }
  std::vector<std::string> args = GitArgs(options, messageFile.Path);
  std::string git;
  if (auto failure = LookPath(std::getenv("PATH"), &git)) {
    return failure;
  }
  // A passphrase is asked for on the terminal the answers came from; only a
  // signing run looks for one.
  std::string gpgTty;
  std::vector<const char*> env = GitEnvironment(
      environ, options.Sign, options.Sign ? ttyname(STDIN_FILENO) : nullptr, &gpgTty);
  GitRun run;
  CollectedReport collected;
  std::optional<LiveReport> live;
  if (shown == ReportShown::kLive) {
    live.emplace();
  }
  Report& report = live ? static_cast<Report&>(*live) : collected;
  if (auto failure = RunGit(git, args, env.data(), &run, report.Watch())) {
    report.Abandon();
    return failure;
  }
  if (run.Exited && run.Status != 0) {
    report.Show(run.Output);  // git's own refusal, whatever else went wrong
    return std::nullopt;
  }
  if (!run.Exited) {
    report.Abandon();
    return Failure{"signal: " + SignalText(run.Status) + (run.CoreDumped ? " (core dumped)" : "")};
  }
  if (run.ReadError) {
    report.Abandon();
    return run.ReadError;
  }
  report.Show(run.Output);
  *recorded = true;
  return std::nullopt;
}

#include "cli/hook.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "base/failure.h"
#include "base/fd.h"
#include "base/io.h"
#include "cli/hints.h"
#include "commit/commit.h"
#include "commit/git_file.h"
#include "commit/repository.h"
#include "dialogue/dialogue.h"
#include "terminal/editor.h"
#include "terminal/signals.h"

namespace {

constexpr std::string_view kCancelled = "git-cmsg: 已取消, 未提交\n";
constexpr std::string_view kUnseen =
    "git-cmsg: 钩子管理器在它自己的伪终端上运行本钩子, 提问无人看得见, 未提问 "
    "(lefthook: 为该任务设置 interactive: true)\n";

// git runs its hooks in its own session, with /dev/null to read. A session
// begun by the hook itself or by its parent, whose terminal is what the hook
// reads, is a pseudo-terminal a program between git and the hook made and
// holds the other end of (lefthook runs a job's command so, and shows what
// it wrote only when it has ended): no one sees the terminal git was started
// from there, and an answer would be waited for forever. git itself leading
// the session (run as a terminal's first program) gives the hook /dev/null
// all the same.
bool OnTerminalOfItsOwn() {
  pid_t session = getsid(0);
  if (session != getpid() && session != getppid()) {
    return false;
  }
  return isatty(0) && tcgetsid(0) == session;
}

// Up must not keep the user waiting; what comes before the first question
// may wait a little longer.
constexpr std::chrono::milliseconds kKeyDeadline{500};
constexpr std::chrono::milliseconds kQueryDeadline{2000};

// The file as git wrote it; empty when it cannot be read, as nothing of it
// is then kept.
std::string ReadGitText(const std::string& path) {
  std::string text;
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) {
    return text;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd.Get(), buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      return text;
    } else if (errno != EINTR) {
      return {};
    }
  }
}

std::optional<Failure> WriteGitFile(const std::string& path, std::string_view text) {
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.Valid()) {
    return SystemFailure("open", path, errno);
  }
  if (int err = WriteFully(fd.Get(), text); err != 0) {
    return SystemFailure("write", path, err);
  }
  if (close(fd.Release()) != 0) {
    return SystemFailure("close", path, errno);
  }
  return std::nullopt;
}

// Whether each of trailers is a trailer git reads in what parsed keeps,
// which the message ends with, whatever the answers.
bool KeepsTrailers(const ParsedMessage& parsed, const std::vector<std::string_view>& trailers,
                   std::string_view comment) {
  std::string ending = "title\n\n" + parsed.Kept;
  std::vector<std::string_view> kept = TrailerLines(ending, comment);
  for (std::string_view trailer : trailers) {
    auto found = std::find(kept.begin(), kept.end(), trailer);
    if (found == kept.end()) {
      return false;
    }
    kept.erase(found);  // each once
  }
  return true;
}

// The note under an answer of which git's clean-up will drop a line.
std::string DroppedNote(const Cleanup& cleanup, std::string_view written) {
  size_t line = FirstDroppedLine(written, cleanup);
  if (line == 0) {
    return "";
  }
  std::string note = "注意: 第 " + std::to_string(line) + " 行";
  if (cleanup.DropsComments) {
    return note + "以 \"" + cleanup.Comment + "\" 开头, git 会把它当作注释删除";
  }
  return note + "是 git 的剪切线, git 会删除它和之后的全部内容";
}

}  // namespace

bool IsHookName(std::string_view program) {
  // rfind gives npos without a "/", and npos + 1 is the start.
  return program.substr(program.rfind('/') + 1) == "prepare-commit-msg";
}

HookQuestions HookDecision(const std::vector<std::string_view>& args, const HookEnvironment& env) {
  if (args.empty() || args[0].empty()) {
    return HookQuestions::kNone;  // no file to write
  }
  // A rebase's reword, squash or fixup, a cherry-pick: git's own commands
  // carry their messages over.
  if (env.ReflogAction != nullptr && *env.ReflogAction != '\0') {
    return HookQuestions::kNone;
  }
  // Given the file alone, the source may be where the pre-commit framework
  // keeps it; git itself then named none, and the variable is unset.
  std::string_view source = args.size() > 1 ? args[1] : "";
  std::string_view object = args.size() > 2 ? args[2] : "";
  if (args.size() == 1 && env.PreCommitSource != nullptr) {
    source = env.PreCommitSource;
    object = env.PreCommitObject != nullptr ? env.PreCommitObject : "";
  }
  if (source.empty() || source == "template") {
    return HookQuestions::kAsk;
  }
  // --amend names the commit "HEAD" (so does -c HEAD, which edits the same
  // message). With --no-edit (or -C HEAD) git opens no editor and means to
  // keep the message as it is.
  if (source == "commit" && object == "HEAD") {
    bool editing = env.Editor == nullptr || std::string_view(env.Editor) != ":";
    return editing ? HookQuestions::kAskAmend : HookQuestions::kNone;
  }
  // message (-m, -F, --fixup, --squash), merge, squash, and another
  // commit's message (-c, -C).
  return HookQuestions::kNone;
}

std::string HookFileText(std::string_view message, std::string_view comments) {
  while (!message.empty() && message.back() == '\n') {
    message.remove_suffix(1);
  }
  std::string text(message);
  text.push_back('\n');
  if (!comments.empty()) {
    text.push_back('\n');
    text.append(comments);
  }
  return text;
}

StartingPoint HookStart(std::string_view message, std::string_view comment, bool amend) {
  ParsedMessage parsed = ParseMessage(message);
  std::vector<std::string_view> trailers = TrailerLines(message, comment);
  if (!trailers.empty() && !KeepsTrailers(parsed, trailers, comment)) {
    std::string_view block = TrailerBlock(message, comment);
    parsed = ParseMessage(message.substr(0, static_cast<size_t>(block.data() - message.data())));
    if (!parsed.Kept.empty()) {
      parsed.Kept.append("\n\n");
    }
    parsed.Kept.append(block);
  }
  return StartFrom(std::move(parsed), amend);
}

int RunHook(const std::vector<std::string_view>& args) {
  HookEnvironment env;
  env.Editor = std::getenv("GIT_EDITOR");
  env.ReflogAction = std::getenv("GIT_REFLOG_ACTION");
  env.PreCommitSource = std::getenv("PRE_COMMIT_COMMIT_MSG_SOURCE");
  env.PreCommitObject = std::getenv("PRE_COMMIT_COMMIT_OBJECT_NAME");
  HookQuestions questions = HookDecision(args, env);
  if (questions == HookQuestions::kNone) {
    return 0;
  }
  // git gives its hooks /dev/null to read and its standard error to write:
  // the questions go to the terminal git was started from. Without one (a
  // graphical tool, a script without a controlling terminal) nothing is
  // asked and git goes on as it would without the hook.
  UniqueFd tty(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!tty.Valid()) {
    return 0;
  }
  // Only in the foreground: git started in the background (by a program that
  // was itself started with "&") would be stopped by the first setting of
  // the terminal, and never go on.
  if (tcgetpgrp(tty.Get()) != getpgrp()) {
    return 0;
  }
  // Before anything is written to the terminal: its answer to a question
  // the editor asks would otherwise reach whoever reads it next, the shell.
  if (OnTerminalOfItsOwn()) {
    WriteAll(2, kUnseen);
    return 0;
  }
  // The dialogue reads descriptor 0 and writes 1, as in every other run.
  if (dup2(tty.Get(), 0) != 0 || dup2(tty.Get(), 1) != 1) {
    return 0;
  }
  std::unique_ptr<LineEditor> editor = OpenAnswerEditor();
  if (editor == nullptr) {
    return 0;
  }
  // Ctrl-C ends git and the hook alike; the user is told the commit is off.
  SetEndingNote(kCancelled);
  // git's file starts the questions: what git, a template or an earlier hook
  // wrote there, all but git's comment block, found as git finds it.
  std::string path(args[0]);
  std::string gitText = ReadGitText(path);
  EditSettings settings = EditSettingsHere(kQueryDeadline).value_or(EditSettings{});
  std::string comment = CommentString(gitText, settings.Comment);
  GitFileParts parts = SplitGitFile(gitText, comment);
  Hints hints = RepositoryHints(false);
  hints.Start = [message = std::string(parts.Message), comment,
                 amend = questions == HookQuestions::kAskAmend] {
    return HookStart(message, comment, amend);
  };
  // git has written this commit's file over the last message it was given:
  // Up offers the last one composed here, kept for that.
  hints.LastGiven = [] {
    std::optional<std::string> message = LastComposed(kKeyDeadline);
    return message ? StartFrom(ParseMessage(*message), false).Answers : AnswerTexts{};
  };
  // With its editor, git cleans the message up after it: an answer is told
  // what of it will go, while it can still be changed.
  const char* gitEditor = env.Editor;
  Cleanup cleanup = EditorCleanup(settings.Cleanup, comment);
  if ((gitEditor == nullptr || std::string_view(gitEditor) != ":") &&
      (cleanup.DropsComments || cleanup.Cuts)) {
    hints.Dropped = [cleanup](std::string_view written) { return DroppedNote(cleanup, written); };
  }
  std::optional<CommitDetails> details =
      Dialogue(editor.get(), std::move(hints)).InputCommitDetails();
  editor.reset();  // the terminal as it was
  if (!details) {
    // Any status but 0 makes git give up the commit.
    WriteAll(2, kCancelled);
    return 1;
  }
  std::string message = GenerateCommit(*details);
  // For Up at the next commit, should git refuse this one; a copy that
  // cannot be kept costs only that.
  static_cast<void>(KeepComposed(message, kQueryDeadline));
  std::string text = HookFileText(message, parts.Comments);
  if (std::optional<Failure> failure = WriteGitFile(path, text)) {
    WriteAll(2, "git-cmsg: " + failure->Text + "\n");
    return 1;
  }
  return 0;
}

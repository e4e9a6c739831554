#include "commit/commit.h"

#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "base/io.h"
#include "base/memory.h"
#include "base/text.h"
#include "commit/git_run.h"
#include "commit/message_file.h"
#include "terminal/progress.h"

std::string GenerateCommit(const CommitDetails& details) {
  // Answers are copied as they are; nothing is escaped, wrapped or shortened.
  std::vector<std::string_view> pieces = {
      details.Type->Name, "(", details.Scope, "): ", details.Subject, "\n\n"};
  if (details.Body) {
    pieces.insert(pieces.end(), {*details.Body, "\n\n"});
  }
  if (details.BreakingChange) {
    pieces.insert(pieces.end(), {"BREAKING CHANGE: ", *details.BreakingChange, "\n\n"});
  }
  if (details.Closes) {
    // "fix #7" is itself a closing keyword for hosting services.
    pieces.insert(pieces.end(), {"Closes fix ", *details.Closes});
  }
  // One allocation of the exact size: a long answer is copied once, not twice.
  size_t size = 0;
  for (std::string_view piece : pieces) {
    size += piece.size();
  }
  std::string message;
  GrowCapacity(&message, size);
  for (std::string_view piece : pieces) {
    message.append(piece);
  }
  return message;
}

namespace {

constexpr std::string_view kBreakingPrefix = "BREAKING CHANGE: ";
constexpr std::string_view kClosesPrefix = "Closes fix ";

// The text after prefix when paragraph is one line that starts with it and
// has more; nothing otherwise.
std::optional<std::string_view> Footer(std::string_view paragraph, std::string_view prefix) {
  if (paragraph.size() <= prefix.size() || !paragraph.starts_with(prefix) ||
      paragraph.find('\n') != std::string_view::npos) {
    return std::nullopt;
  }
  return paragraph.substr(prefix.size());
}

bool IsOneLine(std::string_view paragraph) {
  return !paragraph.empty() && paragraph.find('\n') == std::string_view::npos;
}

// Whether every line is a trailer such as "Signed-off-by: name".
bool IsTrailerBlock(std::string_view paragraph) {
  while (!paragraph.empty()) {
    size_t end = paragraph.find('\n');
    std::string_view line = paragraph.substr(0, end);
    paragraph.remove_prefix(end == std::string_view::npos ? paragraph.size() : end + 1);
    size_t colon = line.find(": ");
    if (colon == 0 || colon == std::string_view::npos || colon + 2 == line.size()) {
      return false;
    }
    for (char c : line.substr(0, colon)) {
      if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '-') {
        return false;
      }
    }
  }
  return true;
}

// Reads "type(scope): subject" into parsed; false when line is not one.
bool ParseHeader(std::string_view line, ParsedMessage* parsed) {
  size_t open = 0;
  while (open < line.size() && IsAsciiLetter(line[open])) {
    ++open;
  }
  if (open == 0 || open == line.size() || line[open] != '(') {
    return false;
  }
  size_t close = line.find("): ", open + 1);
  if (close == std::string_view::npos || close == open + 1 || close + 3 == line.size()) {
    return false;
  }
  parsed->Type = std::string(line.substr(0, open));
  parsed->Scope = std::string(line.substr(open + 1, close - open - 1));
  parsed->Subject = std::string(line.substr(close + 3));
  return true;
}

std::string GitProgress(long long seconds) {
  return "git 正在运行… " + std::to_string(seconds) + " 秒";
}

// git's report, trimmed. At a terminal it is shown while git runs, as it
// comes, as git alone would show it there, and the bytes are in the end the
// same; the line that counts the seconds shows only until git's first byte,
// even white space, and never comes back. Otherwise it is collected and shown
// once git has ended.
class Report {
 public:
  explicit Report(bool live) : live_(live), line_(live, GitProgress) {
    if (live_) {
      watch_.TickIn = [this] { return line_.Timeout(); };
      watch_.Tick = [this] { line_.Tick(); };
      watch_.Output = [this](std::string_view bytes) {
        line_.Stop();
        std::string shown;
        trim_.Feed(bytes, &shown);
        WriteOut(shown);
      };
    }
  }
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  const ProcessWatch* Watch() const { return live_ ? &watch_ : nullptr; }

  // git has ended: the whole report, or what is left of it.
  void Show(const std::string& collected) {
    if (live_) {
      line_.Stop();
      std::string rest;
      trim_.Finish(&rest);
      WriteOut(rest);
    } else {
      WriteOut(Trim(collected));
      WriteOut("\n");
    }
  }

  // A failure's text follows. What a terminal has already shown stays (the
  // report itself is not shown), on rows of its own above the text.
  void Abandon() {
    if (live_) {
      line_.Stop();
      std::string end;
      trim_.Break(&end);
      WriteOut(end);
    }
  }

 private:
  bool live_;
  ProgressLine line_;
  StreamingTrim trim_;
  ProcessWatch watch_;
};

}  // namespace

extern char** environ;

ParsedMessage ParseMessage(std::string_view message) {
  ParsedMessage parsed;
  while (message.ends_with('\n')) {
    message.remove_suffix(1);
  }
  std::vector<std::string_view> paragraphs;
  for (size_t start = 0;;) {
    size_t end = message.find("\n\n", start);
    paragraphs.push_back(message.substr(start, end - start));
    if (end == std::string_view::npos) {
      break;
    }
    start = end + 2;
  }
  std::string_view header = paragraphs[0];
  bool headerParsed = ParseHeader(header.substr(0, header.find('\n')), &parsed);
  std::span<const std::string_view> rest = std::span(paragraphs).subspan(1);

  // The whole layout: the paragraphs after the header are, in order, those of
  // some choice of body, breaking change and closes. Choices without a body
  // come first, so a footer is never taken for the body.
  if (headerParsed && IsOneLine(header) && rest.size() <= 3) {
    for (int withBody = 0; withBody < 2; ++withBody) {
      for (int footers = 0; footers < 4; ++footers) {  // bit 1: breaking change, bit 2: closes
        bool breaking = footers & 1, closes = footers & 2;
        if (static_cast<size_t>(withBody + breaking + closes) != rest.size()) {
          continue;
        }
        size_t i = 0;
        bool fits = true;
        std::optional<std::string_view> body, breakingText, closesText;
        if (withBody) {
          fits = IsOneLine(rest[i]);
          body = rest[i++];
        }
        if (fits && breaking) {
          fits = (breakingText = Footer(rest[i++], kBreakingPrefix)).has_value();
        }
        if (fits && closes) {
          fits = (closesText = Footer(rest[i++], kClosesPrefix)).has_value();
        }
        if (fits) {
          parsed.Body = body;
          parsed.BreakingChange = breakingText;
          parsed.Closes = closesText;
          parsed.Whole = true;
          return parsed;
        }
      }
    }
  }

  // Another form: each footer when it occurs once, and the body when it is
  // the one other paragraph and comes first.
  if (!rest.empty() && !Footer(rest.back(), kBreakingPrefix) &&
      !Footer(rest.back(), kClosesPrefix) && rest.size() >= 2 && IsTrailerBlock(rest.back())) {
    rest = rest.first(rest.size() - 1);
  }
  size_t breakings = 0, closings = 0, others = 0;
  for (std::string_view paragraph : rest) {
    if (auto breaking = Footer(paragraph, kBreakingPrefix)) {
      parsed.BreakingChange = breaking;
      ++breakings;
    } else if (auto closes = Footer(paragraph, kClosesPrefix)) {
      parsed.Closes = closes;
      ++closings;
    } else {
      ++others;
    }
  }
  if (breakings != 1) {
    parsed.BreakingChange.reset();
  }
  if (closings != 1) {
    parsed.Closes.reset();
  }
  if (others == 1 && IsOneLine(rest[0]) && !Footer(rest[0], kBreakingPrefix) &&
      !Footer(rest[0], kClosesPrefix)) {
    parsed.Body = std::string(rest[0]);
  }
  return parsed;
}

std::optional<Failure> GitCommit(const std::string& message, bool amend, bool sign, bool progress,
                                 bool* recorded) {
  *recorded = false;
  MessageFile messageFile;  // closed and removed on every return from here on
  if (auto failure = CreateMessageFile(TempDir(), RandomNumber, &messageFile)) {
    return failure;
  }
  if (auto failure = WriteMessage(messageFile, message)) {
    return failure;
  }
  std::vector<std::string> args = GitArgs(amend, sign, messageFile.Path);
  std::string git;
  if (auto failure = LookPath(std::getenv("PATH"), &git)) {
    return failure;
  }
  // A passphrase is asked for on the terminal the answers came from; only a
  // signing run looks for one.
  std::string gpgTty;
  std::vector<const char*> env =
      GitEnvironment(environ, sign, sign ? ttyname(STDIN_FILENO) : nullptr, &gpgTty);
  GitRun run;
  Report report(progress);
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

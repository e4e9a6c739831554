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

std::string GenerateCommit(const CommitDetails& details) {
  // Answers are copied as they are; nothing is escaped, wrapped or shortened.
  // One allocation of the exact size: a long answer is copied once, not twice.
  size_t size = 0;
  for (const FieldSpec& spec : kFields) {
    if (std::optional<std::string_view> text = AnswerIn(details, spec.Id)) {
      size += spec.Prefix.size() + text->size() + spec.End.size();
    }
  }
  std::string message;
  GrowCapacity(&message, size);
  for (const FieldSpec& spec : kFields) {
    if (std::optional<std::string_view> text = AnswerIn(details, spec.Id)) {
      message.append(spec.Prefix).append(*text).append(spec.End);
    }
  }
  return message;
}

namespace {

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

// Reads "type(scope): subject" into answers; false when line is not one.
bool ParseHeader(std::string_view line, AnswerTexts* answers) {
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
  (*answers)[Field::kType] = std::string(line.substr(0, open));
  (*answers)[Field::kScope] = std::string(line.substr(open + 1, close - open - 1));
  (*answers)[Field::kSubject] = std::string(line.substr(close + 3));
  return true;
}

// The footer field whose paragraph this is, with its text; nothing when it is
// none.
std::optional<Field> FooterOf(std::string_view paragraph, std::string_view* text) {
  for (const FieldSpec& spec : kFields) {
    if (!spec.InHeader && !spec.Prefix.empty()) {
      if (std::optional<std::string_view> found = Footer(paragraph, spec.Prefix)) {
        *text = *found;
        return spec.Id;
      }
    }
  }
  return std::nullopt;
}

// Gives rest, in order, to the paragraph fields from index from on, each
// paragraph to one field it fits: a footer by its prefix, the body as one
// line. A footer is tried before the body, so that it is never taken for
// the body.
bool FitLayout(std::span<const std::string_view> rest, size_t from, AnswerTexts* answers) {
  if (rest.empty()) {
    return true;
  }
  for (int footer = 1; footer >= 0; --footer) {
    for (size_t i = from; i < kFieldCount; ++i) {
      const FieldSpec& spec = kFields[i];
      if (spec.InHeader || spec.Prefix.empty() != (footer == 0)) {
        continue;
      }
      std::optional<std::string_view> text =
          footer ? Footer(rest[0], spec.Prefix)
                 : (IsOneLine(rest[0]) ? std::optional(rest[0]) : std::nullopt);
      if (text && FitLayout(rest.subspan(1), i + 1, answers)) {
        (*answers)[spec.Id] = std::string(*text);
        return true;
      }
    }
  }
  return false;
}

void ShowReport(const std::string& output) {
  WriteOut(Trim(output));
  WriteOut("\n");
}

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
  bool headerParsed = ParseHeader(header.substr(0, header.find('\n')), &parsed.Answers);
  std::span<const std::string_view> rest = std::span(paragraphs).subspan(1);

  // The whole layout: the paragraphs after the header are, in order, those of
  // some of the paragraph fields.
  if (headerParsed && IsOneLine(header) && FitLayout(rest, 0, &parsed.Answers)) {
    parsed.Whole = true;
    return parsed;
  }

  // Another form: each footer when it occurs once, and the body when it is
  // the one other paragraph and comes first.
  std::string_view text;
  if (rest.size() >= 2 && !FooterOf(rest.back(), &text) && IsTrailerBlock(rest.back())) {
    rest = rest.first(rest.size() - 1);
  }
  size_t footers[kFieldCount] = {}, others = 0;
  for (std::string_view paragraph : rest) {
    if (std::optional<Field> field = FooterOf(paragraph, &text)) {
      if (++footers[static_cast<size_t>(*field)] == 1) {
        parsed.Answers[*field] = std::string(text);
      } else {
        parsed.Answers[*field].reset();
      }
    } else {
      ++others;
    }
  }
  if (others == 1 && IsOneLine(rest[0]) && !FooterOf(rest[0], &text)) {
    for (const FieldSpec& spec : kFields) {
      if (!spec.InHeader && spec.Prefix.empty()) {
        parsed.Answers[spec.Id] = std::string(rest[0]);
        break;
      }
    }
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
  if (auto failure = RunGit(git, args, env.data(), &run, progress)) {
    return failure;
  }
  if (run.Exited && run.Status != 0) {
    ShowReport(run.Output);  // git's own refusal, whatever else went wrong
    return std::nullopt;
  }
  if (!run.Exited) {
    return Failure{"signal: " + SignalText(run.Status) + (run.CoreDumped ? " (core dumped)" : "")};
  }
  if (run.ReadError) {
    return run.ReadError;
  }
  ShowReport(run.Output);
  *recorded = true;
  return std::nullopt;
}

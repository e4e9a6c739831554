// The hook's file: git's file read (its comment string, message part and
// comment block), the questions started from it, and the file written back,
// with the answers as they started (Enter at each question) and with others.
// Every trailer git reads in the message part is a trailer git reads in the
// message written; git's comment block comes once, at the end, unchanged;
// the split loses nothing.
//
// Input: one byte choosing core.commentChar (unset, ";", "auto", "//") and
// whether it is an amend, then git's file, then, after a NUL byte, answers
// for the body and the closed issues, apart by another.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "cli/hook.h"
#include "commit/commit.h"
#include "commit/git_file.h"
#include "dialogue/choice.h"
#include "support.h"

namespace {

// Every one of want is among got, each as often.
bool AllAmong(const std::vector<std::string_view>& want, std::vector<std::string_view> got) {
  for (std::string_view line : want) {
    auto found = std::find(got.begin(), got.end(), line);
    if (found == got.end()) {
      return false;
    }
    got.erase(found);
  }
  return true;
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

// The file the hook writes for these answers, and the check of it.
void WriteAndCheck(const StartingPoint& start, const std::optional<std::string>& body,
                   const std::optional<std::string>& closes, const GitFileParts& parts,
                   const std::string& comment) {
  CommitDetails details;
  const AnswerTexts& answers = start.Answers;
  details.Type = ChooseType(answers[Field::kType].value_or("fix"));
  FUZZ_CHECK(details.Type != nullptr);  // only the catalogue's types start it
  details.Scope = answers[Field::kScope].value_or("core");
  details.Subject = answers[Field::kSubject].value_or("s");
  details.Body = body ? body : answers[Field::kBody];
  details.BreakingChange = answers[Field::kBreakingChange];
  details.Closes = closes ? closes : answers[Field::kCloses];
  details.Kept = start.Kept;
  std::string message = GenerateCommit(details);
  std::string file = HookFileText(message, parts.Comments);
  FUZZ_CHECK(std::string_view(file).ends_with(parts.Comments));
  std::string_view written = std::string_view(file).substr(0, file.size() - parts.Comments.size());
  // git refuses a message with a NUL byte and reads no trailer after one.
  if (parts.Message.find('\0') == std::string_view::npos) {
    FUZZ_CHECK(AllAmong(TrailerLines(parts.Message, comment), TrailerLines(written, comment)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  std::string_view input = fuzz::AsText(data + 1, size - 1);
  const std::optional<std::string> kSettings[] = {std::nullopt, ";", "auto", "//"};
  std::optional<std::string> setting = kSettings[data[0] & 3];
  bool amend = (data[0] & 4) != 0;
  std::string_view file = input.substr(0, input.find('\0'));
  std::optional<std::string> body, closes;
  if (file.size() < input.size()) {
    std::string_view answers = input.substr(file.size() + 1);
    std::string_view first = answers.substr(0, answers.find('\0'));
    std::string text(first);
    TrimLinesInPlace(text);
    TrimInPlace(text);
    if (!text.empty()) {
      body = text;
    }
    if (first.size() < answers.size()) {
      std::string line(answers.substr(first.size() + 1));
      std::replace(line.begin(), line.end(), '\n', ' ');
      TrimInPlace(line);
      if (!line.empty()) {
        closes = line;
      }
    }
  }

  std::string comment = CommentString(file, setting);
  FUZZ_CHECK(!comment.empty());
  GitFileParts parts = SplitGitFile(file, comment);
  // Nothing lost, nothing doubled: the two parts are the file.
  FUZZ_CHECK(parts.Message.data() == file.data() || file.empty());
  FUZZ_CHECK(parts.Message.size() + parts.Comments.size() == file.size());
  // The block is git's: up to its scissors line, only comment lines and
  // blank lines, the first a comment line.
  FUZZ_CHECK(parts.Comments.empty() || parts.Comments.starts_with(comment));
  for (std::string_view line : SplitLines(parts.Comments)) {
    if (line.starts_with(comment) && line.substr(comment.size()) == kScissors) {
      break;
    }
    FUZZ_CHECK(line.starts_with(comment) || IsBlank(line));
  }

  StartingPoint start = HookStart(parts.Message, comment, amend);
  WriteAndCheck(start, std::nullopt, std::nullopt, parts, comment);
  WriteAndCheck(start, body, closes, parts, comment);
  return 0;
}

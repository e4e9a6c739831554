#include "dialogue/dialogue.h"

#include <array>

#include "dialogue/choice.h"
#include "dialogue/console.h"
#include "dialogue/editor.h"
#include "dialogue/reader.h"
#include "dialogue/text.h"

const CommitType commitTypes[kCommitTypeCount] = {
    {"feat", "新的功能"},     {"fix", "修补错误"},  {"docs", "文档修改"}, {"style", "格式变化"},
    {"refactor", "重构代码"}, {"perf", "性能提高"}, {"test", "测试用例"}, {"chore", "构建变动"},
};

namespace {

constexpr std::string_view kTypePrompt = "选择或输入一个提交类型(必填): ";
constexpr std::string_view kScopePrompt = "说明本次提交的影响范围(必填): ";
constexpr std::string_view kSubjectPrompt = "对本次提交进行简短描述(必填): ";
constexpr std::string_view kBodyPrompt = "对本次提交进行完整描述(选填): ";
constexpr std::string_view kBreakingChangePrompt =
    "如果当前代码版本与上一版本不兼容, 对变动、变动的理由及迁移的方法进行描述(选填): ";
constexpr std::string_view kClosesPrompt = "如果本次提交针对某个issue, 列出关闭的issues(选填): ";

// The type names, which Tab completes at the type question on a terminal.
const std::array<std::string_view, kCommitTypeCount> kTypeNames = [] {
  std::array<std::string_view, kCommitTypeCount> names;
  for (size_t i = 0; i < kCommitTypeCount; ++i) {
    names[i] = commitTypes[i].Name;
  }
  return names;
}();

// One turn of the cycle every question follows: prompt, read, trim, and the
// line feed that comes after every answer, accepted or not. On a terminal the
// line editor shows the prompt and reads the line (editor.h); everything else
// is read by the one buffered reader, as the prompt is written here.
LineEnd Ask(std::string_view prompt, std::string* answer,
            std::span<const std::string_view> completions = {}) {
  LineEnd end;
  bool edited = inputReader.Begin == inputReader.End &&
                ReadEdited(inputReader.Fd, prompt, completions, answer, &end);
  if (!edited) {
    WriteOut(prompt);
    end = ReadLine(inputReader, answer);
  }
  TrimInPlace(*answer);
  NewLine();
  return end;
}

// Counts reads that met the end of input with nothing read; a second one in a
// row means the input is over for good (a pipe or file at its end, or the
// end-of-file key pressed twice).
struct EndOfInput {
  bool seenOnce = false;
  bool Over(LineEnd end) {
    bool nothing = end == LineEnd::kNothing;
    bool over = nothing && seenOnce;
    seenOnce = nothing;
    return over;
  }
};

std::optional<std::string> InputRequired(std::string_view prompt) {
  std::string answer;
  EndOfInput input;
  for (;;) {
    LineEnd end = Ask(prompt, &answer);
    if (!answer.empty()) {
      return answer;
    }
    if (input.Over(end)) {
      return std::nullopt;
    }
  }
}

std::optional<std::string> InputOptional(std::string_view prompt) {
  std::string answer;
  Ask(prompt, &answer);
  if (answer.empty()) {
    return std::nullopt;
  }
  return answer;
}

}  // namespace

size_t ParseNumberInRange(std::string_view text, size_t max) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return 0;
  }
  for (char c : text) {
    if (c < '0' || c > '9') {
      return 0;
    }
  }
  // Compare exact digit strings, leading zeros dropped: nothing is converted
  // before it is known not to exceed max, so no value can wrap around.
  size_t zeros = text.find_first_not_of('0');
  if (zeros == std::string_view::npos || negative) {
    return 0;  // zero, or a negative value
  }
  text.remove_prefix(zeros);
  std::string maxDigits = std::to_string(max);
  if (text.size() > maxDigits.size() || (text.size() == maxDigits.size() && text > maxDigits)) {
    return 0;
  }
  size_t value = 0;
  for (char c : text) {
    value = value * 10 + static_cast<size_t>(c - '0');
  }
  return value;
}

const CommitType* ChooseType(std::string_view answer) {
  // Numbers first; no name consists of digits, so the two never compete.
  if (size_t n = ParseNumberInRange(answer, kCommitTypeCount); n != 0) {
    return &commitTypes[n - 1];
  }
  for (const CommitType& type : commitTypes) {
    if (type.Name == answer) {
      return &type;
    }
  }
  return nullptr;
}

std::string TypeList() {
  std::string list;
  for (size_t i = 0; i < kCommitTypeCount; ++i) {
    list.append("[").append(std::to_string(i + 1)).append("] ");
    list.append(commitTypes[i].Name).append(":\t");
    list.append(commitTypes[i].Description).append("\n");
  }
  return list;
}

void NewLine() { WriteOut("\n"); }

const CommitType* InputType() {
  const std::string list = TypeList();
  std::string answer;
  EndOfInput input;
  for (;;) {
    WriteOut(list);
    LineEnd end = Ask(kTypePrompt, &answer, kTypeNames);
    if (const CommitType* type = ChooseType(answer)) {
      return type;
    }
    if (input.Over(end)) {
      return nullptr;
    }
  }
}

std::optional<std::string> InputScope() { return InputRequired(kScopePrompt); }
std::optional<std::string> InputSubject() { return InputRequired(kSubjectPrompt); }
std::optional<std::string> InputBody() { return InputOptional(kBodyPrompt); }
std::optional<std::string> InputBreakingChange() { return InputOptional(kBreakingChangePrompt); }
std::optional<std::string> InputCloses() { return InputOptional(kClosesPrompt); }

std::optional<CommitDetails> InputCommitDetails() {
  // The terminal is given back, as it was, on every way out.
  struct EndEditingOnReturn {
    ~EndEditingOnReturn() { EndEditing(); }
  } endEditing;
  CommitDetails details;
  details.Type = InputType();
  if (details.Type == nullptr) {
    return std::nullopt;
  }
  std::optional<std::string> scope = InputScope();
  if (!scope) {
    return std::nullopt;
  }
  details.Scope = std::move(*scope);
  std::optional<std::string> subject = InputSubject();
  if (!subject) {
    return std::nullopt;
  }
  details.Subject = std::move(*subject);
  details.Body = InputBody();
  details.BreakingChange = InputBreakingChange();
  details.Closes = InputCloses();
  return details;
}

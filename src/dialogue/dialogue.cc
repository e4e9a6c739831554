#include "dialogue/dialogue.h"

#include <string>
#include <utility>
#include <vector>

#include "base/io.h"
#include "base/text.h"
#include "dialogue/choice.h"
#include "dialogue/reader.h"
#include "terminal/editor.h"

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

enum class Field { kType, kScope, kSubject, kBody, kBreakingChange, kCloses };

// What the questions know from the repository, each asked for once.
struct Known {
  Hints hints;
  std::optional<KnownAnswers> start;
  std::optional<KnownAnswers> lastGiven;
  std::optional<std::vector<std::string>> scopes;
  std::optional<std::optional<std::string>> issue;
  bool started[6] = {};
  // The header so far, for its length.
  std::string_view type;
  std::string scope;
};
Known known;

const std::optional<std::string>& Of(const KnownAnswers& answers, Field field) {
  switch (field) {
    case Field::kType:
      return answers.Type;
    case Field::kScope:
      return answers.Scope;
    case Field::kSubject:
      return answers.Subject;
    case Field::kBody:
      return answers.Body;
    case Field::kBreakingChange:
      return answers.BreakingChange;
    case Field::kCloses:
      break;
  }
  return answers.Closes;
}

// Whether the answer may have several lines.
bool Multiline(Field field) { return field == Field::kBody || field == Field::kBreakingChange; }

// The line the cursor is on, within the answer, as it will be committed:
// without white space at its end, nor at its start when nothing comes before.
std::string_view CommittedLine(std::string_view answer, std::string_view line) {
  std::string_view before = answer.substr(0, static_cast<size_t>(line.data() - answer.data()));
  return Trim(before).empty() ? Trim(line) : TrimEnd(line);
}

// The length the usual commit linter checks, as the answer would be
// committed: the header at the scope and subject questions, the line of the
// answer the cursor is on at the others, each against its limit of 100.
std::string Guidance(Field field, std::string_view answer, std::string_view cursorLine) {
  constexpr size_t kLimit = 100;
  std::string_view text = Trim(answer);
  size_t length = 0;
  std::string_view label = "行长度";
  switch (field) {
    case Field::kType:
      return "";
    case Field::kScope:
      label = "标题长度";
      length = Utf16Length(known.type) + Utf16Length("(") + Utf16Length(text) + Utf16Length("): ");
      break;
    case Field::kSubject:
      label = "标题长度";
      length = Utf16Length(known.type) + Utf16Length("(") + Utf16Length(known.scope) +
               Utf16Length("): ") + Utf16Length(text);
      break;
    case Field::kBody:
      length = Utf16Length(CommittedLine(answer, cursorLine));
      break;
    case Field::kBreakingChange: {
      // The first line follows the prefix.
      std::string_view line = CommittedLine(answer, cursorLine);
      bool first = line.data() == text.data();
      length =
          line.empty() ? 0 : (first ? Utf16Length("BREAKING CHANGE: ") : 0) + Utf16Length(line);
      break;
    }
    case Field::kCloses:
      length = text.empty() ? 0 : Utf16Length("Closes fix ") + Utf16Length(text);
      break;
  }
  std::string guidance(label);
  guidance += ": " + std::to_string(length) + "/" + std::to_string(kLimit);
  if (length > kLimit) {
    guidance += " 超出上限";
  }
  return guidance;
}

// What the line editor is asked for at one question.
EditRequest Request(std::string_view prompt, Field field) {
  EditRequest request;
  request.Prompt = prompt;
  request.IsSpace = IsWhiteSpace;
  size_t index = static_cast<size_t>(field);
  if (!known.started[index]) {
    known.started[index] = true;
    if (known.hints.Start && !known.start) {
      known.start = known.hints.Start();
    }
    if (known.start && Of(*known.start, field)) {
      request.Initial = *Of(*known.start, field);
    }
  }
  if (field == Field::kType) {
    request.Candidates = [] {
      std::vector<std::string> names;
      for (const CommitType& type : commitTypes) {
        names.emplace_back(type.Name);
      }
      return names;
    };
  } else if (field == Field::kScope && known.hints.Scopes) {
    request.Candidates = [] {
      if (!known.scopes) {
        known.scopes = known.hints.Scopes();
      }
      return *known.scopes;
    };
  } else if (field == Field::kCloses && known.hints.Issue) {
    request.Candidates = [] {
      if (!known.issue) {
        known.issue = known.hints.Issue();
      }
      return *known.issue ? std::vector<std::string>{**known.issue} : std::vector<std::string>{};
    };
  }
  if (known.hints.LastGiven) {
    request.Recalled = [field] {
      if (!known.lastGiven) {
        known.lastGiven = known.hints.LastGiven();
      }
      return Of(*known.lastGiven, field);
    };
  }
  request.Multiline = Multiline(field);
  request.Guidance = [field](std::string_view answer, std::string_view cursorLine) {
    return Guidance(field, answer, cursorLine);
  };
  return request;
}

// One turn of the cycle every question follows: prompt, read, trim, and the
// line feed that comes after every answer, accepted or not. On a terminal the
// line editor shows the prompt and reads the line (terminal/editor.h), where
// the body and the breaking change may have several lines, each trimmed at
// its end; everything else is read by the one buffered reader, as the prompt
// is written here.
LineEnd Ask(LineEditor* editor, std::string_view prompt, Field field, std::string* answer) {
  LineEnd end = LineEnd::kNothing;
  // The hints are looked at only when the line editor reads the answer.
  if (inputReader.Begin == inputReader.End && editor != nullptr) {
    EditEnd edited = editor->Read(Request(prompt, field), answer);
    end = edited == EditEnd::kNewline      ? LineEnd::kNewline
          : edited == EditEnd::kEndOfInput ? LineEnd::kEndOfInput
                                           : LineEnd::kNothing;
    if (Multiline(field)) {
      TrimLinesInPlace(*answer);
    }
  } else {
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

std::optional<std::string> InputRequired(LineEditor* editor, std::string_view prompt, Field field) {
  std::string answer;
  EndOfInput input;
  for (;;) {
    LineEnd end = Ask(editor, prompt, field, &answer);
    if (!answer.empty()) {
      return answer;
    }
    if (input.Over(end)) {
      return std::nullopt;
    }
  }
}

std::optional<std::string> InputOptional(LineEditor* editor, std::string_view prompt, Field field) {
  std::string answer;
  Ask(editor, prompt, field, &answer);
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

const CommitType* InputType(LineEditor* editor) {
  const std::string list = TypeList();
  std::string answer;
  EndOfInput input;
  for (;;) {
    WriteOut(list);
    LineEnd end = Ask(editor, kTypePrompt, Field::kType, &answer);
    if (const CommitType* type = ChooseType(answer)) {
      known.type = type->Name;
      return type;
    }
    if (input.Over(end)) {
      return nullptr;
    }
  }
}

std::optional<std::string> InputScope(LineEditor* editor) {
  std::optional<std::string> scope = InputRequired(editor, kScopePrompt, Field::kScope);
  known.scope = scope.value_or("");
  return scope;
}
std::optional<std::string> InputSubject(LineEditor* editor) {
  return InputRequired(editor, kSubjectPrompt, Field::kSubject);
}
std::optional<std::string> InputBody(LineEditor* editor) {
  return InputOptional(editor, kBodyPrompt, Field::kBody);
}
std::optional<std::string> InputBreakingChange(LineEditor* editor) {
  return InputOptional(editor, kBreakingChangePrompt, Field::kBreakingChange);
}
std::optional<std::string> InputCloses(LineEditor* editor) {
  return InputOptional(editor, kClosesPrompt, Field::kCloses);
}

void SetHints(Hints hints) { known = Known{.hints = std::move(hints)}; }

std::unique_ptr<LineEditor> OpenAnswerEditor() { return LineEditor::Open(inputReader.Fd); }

std::optional<CommitDetails> InputCommitDetails(LineEditor* editor) {
  CommitDetails details;
  details.Type = InputType(editor);
  if (details.Type == nullptr) {
    return std::nullopt;
  }
  if (known.hints.AfterFirstAnswer && editor != nullptr) {
    if (std::optional<std::string> line = known.hints.AfterFirstAnswer()) {
      WriteOut(*line + "\n");
    }
  }
  std::optional<std::string> scope = InputScope(editor);
  if (!scope) {
    return std::nullopt;
  }
  details.Scope = std::move(*scope);
  std::optional<std::string> subject = InputSubject(editor);
  if (!subject) {
    return std::nullopt;
  }
  details.Subject = std::move(*subject);
  details.Body = InputBody(editor);
  details.BreakingChange = InputBreakingChange(editor);
  details.Closes = InputCloses(editor);
  return details;
}

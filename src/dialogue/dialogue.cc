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

// The line the cursor is on, within the answer, as it will be committed:
// without white space at its end, nor at its start when nothing comes before.
std::string_view CommittedLine(std::string_view answer, std::string_view line) {
  std::string_view before = answer.substr(0, static_cast<size_t>(line.data() - answer.data()));
  return Trim(before).empty() ? Trim(line) : TrimEnd(line);
}

// The white space that starts the first line of text, when text starts with
// a line that is not blank.
std::string_view Indentation(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  std::string_view trimmed = Trim(line);
  return trimmed.empty() ? "" : line.substr(0, static_cast<size_t>(trimmed.data() - line.data()));
}

// Whether the first line of answer that is not blank is the first line of
// start, but for white space at its end.
bool StartsWithLine(std::string_view answer, std::string_view start) {
  std::string_view first = start.substr(0, start.find('\n'));
  for (std::string_view line : SplitLines(answer)) {
    if (!Trim(line).empty()) {
      return TrimEnd(line) == TrimEnd(first);
    }
  }
  return false;
}

}  // namespace

Dialogue::Dialogue(LineEditor* editor, Hints hints) : editor_(editor), hints_(std::move(hints)) {}

// The length the commit linter checks, as the answer would be committed:
// the header at the questions of the header, the line of the answer the
// cursor is on, with the prefix on the first line, at the others; each
// against its limit (100, or what the repository's rules set), and under it
// the notes of those rules.
std::string Dialogue::Guidance(const FieldSpec& spec, std::string_view answer,
                               std::string_view cursorLine) const {
  if (spec.Id == Field::kType) {
    return "";  // a choice, not the text it stands for
  }
  std::string_view text = Trim(answer);
  size_t length = 0;
  std::string guidance;
  if (spec.InHeader) {
    // The header with this answer, those before it, and none after it.
    std::string header;
    for (const FieldSpec& other : kFields) {
      if (other.InHeader) {
        header.append(other.Prefix);
        if (other.Id == spec.Id) {
          header.append(text);
        } else if (other.Id < spec.Id && given_[other.Id]) {
          header.append(*given_[other.Id]);
        }
        header.append(other.End);
      }
    }
    length = Utf16Length(std::string_view(header).substr(0, header.find('\n')));
    guidance = "标题长度";
  } else {
    // An empty line of the answer is written without the prefix, and an
    // empty answer writes no line at all.
    std::string_view line = CommittedLine(answer, cursorLine);
    bool first = line.data() == text.data();
    length = line.empty() ? 0 : (first ? Utf16Length(spec.Prefix) : 0) + Utf16Length(line);
    guidance = "行长度";
  }
  Advice advice = hints_.Advise ? hints_.Advise(spec.Id, given_, text) : Advice{};
  guidance += ": ";
  guidance += std::to_string(length);
  if (advice.Limit) {
    guidance += '/';
    guidance += std::to_string(*advice.Limit);
    if (length > *advice.Limit) {
      guidance += " 超出上限";
    }
  }
  for (const std::string& note : advice.Notes) {
    guidance += '\n';
    guidance += note;
  }
  if (hints_.Dropped && !spec.InHeader) {
    std::string written(spec.Prefix);
    std::string note = hints_.Dropped(written.append(text));
    if (!note.empty()) {
      guidance.append("\n").append(note);  // a row of its own
    }
  }
  return guidance;
}

// Where the answers start, asked for once; nothing without that hint.
const StartingPoint* Dialogue::Started() {
  if (hints_.Start && !start_) {
    start_ = hints_.Start();
  }
  return start_ ? &*start_ : nullptr;
}

// What the line editor is asked for at one question.
EditRequest Dialogue::Request(const FieldSpec& spec) {
  EditRequest request;
  request.Prompt = spec.Prompt;
  request.IsSpace = IsWhiteSpace;
  size_t index = static_cast<size_t>(spec.Id);
  if (!started_[index]) {
    started_[index] = true;
    if (const StartingPoint* start = Started(); start != nullptr && start->Answers[spec.Id]) {
      request.Initial = *start->Answers[spec.Id];
    }
  }
  if (spec.Completed && spec.Id == Field::kType) {
    request.Candidates = [] {
      std::vector<std::string> names;
      for (const CommitType& type : commitTypes) {
        names.emplace_back(type.Name);
      }
      return names;
    };
  } else if (spec.Completed && hints_.Candidates) {
    request.Candidates = [this, field = spec.Id] { return hints_.Candidates(field); };
    if (spec.Id == Field::kScope) {
      request.Separators = L",/";  // the linter's delimiters of a scope list
    }
  }
  // Up offers only this question's answers: the last message's first, then
  // this run's earlier ones, the latest first.
  request.Recalled = [this, field = spec.Id] {
    std::vector<std::string> texts;
    for (const auto& [asked, text] : earlier_) {
      if (asked == field && (texts.empty() || texts.back() != text)) {
        texts.push_back(text);
      }
    }
    if (hints_.LastGiven && !lastGiven_) {
      lastGiven_ = hints_.LastGiven();
    }
    if (lastGiven_) {
      const std::optional<std::string>& last = (*lastGiven_)[field];
      if (last && !last->empty() && (texts.empty() || texts.back() != *last)) {
        texts.push_back(*last);
      }
    }
    return texts;
  };
  request.Multiline = spec.Lines;
  request.Guidance = [this, &spec](std::string_view answer, std::string_view cursorLine) {
    return Guidance(spec, answer, cursorLine);
  };
  return request;
}

// One turn of the cycle every question follows: prompt, read, trim, and the
// line feed that comes after every answer, accepted or not. On a terminal the
// line editor shows the prompt and reads the line (terminal/editor.h), where
// an answer the table marks Lines may have several lines, each trimmed at its
// end; everything else is read by the one buffered reader, as the prompt is
// written here. An answer the table marks Lines that still starts with the
// line it started with keeps that line's indentation (an amend's code block).
LineEnd Dialogue::Ask(const FieldSpec& spec, std::string* answer) {
  LineEnd end = LineEnd::kNothing;
  // The hints are looked at only when the line editor reads the answer.
  if (inputReader.Begin == inputReader.End && editor_ != nullptr) {
    EditRequest request = Request(spec);
    EditEnd edited = editor_->Read(request, answer);
    end = edited == EditEnd::kNewline      ? LineEnd::kNewline
          : edited == EditEnd::kEndOfInput ? LineEnd::kEndOfInput
                                           : LineEnd::kNothing;
    std::string_view indentation = spec.Lines ? Indentation(request.Initial) : "";
    bool indented = !indentation.empty() && StartsWithLine(*answer, request.Initial);
    if (spec.Lines) {
      TrimLinesInPlace(*answer);
    }
    TrimInPlace(*answer);
    if (indented) {
      answer->insert(0, indentation);
    }
    if (!answer->empty()) {
      earlier_.emplace_back(spec.Id, *answer);
    }
  } else {
    WriteOut(spec.Prompt);
    end = ReadLine(inputReader, answer);
    TrimInPlace(*answer);
  }
  NewLine();
  return end;
}

// The questions that take a text: a required one asks until it gets one, an
// optional one once.
std::optional<std::string> Dialogue::InputText(Field field) {
  const FieldSpec& spec = Spec(field);
  std::string answer;
  EndOfInput input;
  for (;;) {
    LineEnd end = Ask(spec, &answer);
    if (!answer.empty()) {
      if (spec.InHeader && editor_ != nullptr) {
        given_[field] = answer;  // for the header's length at the next question
      }
      return answer;
    }
    if (!spec.Required || input.Over(end)) {
      return std::nullopt;
    }
  }
}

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

const CommitType* Dialogue::InputType() {
  const std::string list = TypeList();
  std::string answer;
  EndOfInput input;
  for (;;) {
    WriteOut(list);
    LineEnd end = Ask(Spec(Field::kType), &answer);
    if (const CommitType* type = ChooseType(answer)) {
      if (editor_ != nullptr) {
        given_[Field::kType] = type->Name;
        // The rules' notes on the type come at once, and stay.
        if (hints_.Advise) {
          for (const std::string& note : hints_.Advise(Field::kType, given_, type->Name).Notes) {
            WriteOut(note);
            NewLine();
          }
        }
      }
      return type;
    }
    if (input.Over(end)) {
      return nullptr;
    }
  }
}

std::optional<std::string> Dialogue::InputScope() { return InputText(Field::kScope); }
std::optional<std::string> Dialogue::InputSubject() { return InputText(Field::kSubject); }
std::optional<std::string> Dialogue::InputBody() { return InputText(Field::kBody); }
std::optional<std::string> Dialogue::InputBreakingChange() {
  return InputText(Field::kBreakingChange);
}
std::optional<std::string> Dialogue::InputCloses() { return InputText(Field::kCloses); }

std::optional<CommitDetails> Dialogue::InputCommitDetails() {
  CommitDetails details;
  if (const StartingPoint* start = Started()) {
    if (!start->Note.empty()) {
      WriteOut(start->Note);
      NewLine();
    }
    details.Kept = start->Kept;
    details.Amended = start->Amended;
  }
  for (const FieldSpec& spec : kFields) {
    if (spec.Id == Field::kType) {
      details.Type = InputType();
      if (details.Type == nullptr) {
        return std::nullopt;
      }
    } else if (spec.Text != nullptr) {
      std::optional<std::string> text = InputText(spec.Id);
      if (!text) {
        return std::nullopt;
      }
      details.*spec.Text = std::move(*text);
    } else {
      details.*spec.OptionalText = InputText(spec.Id);
    }
    if (&spec == &kFields[0] && hints_.AfterFirstAnswer && editor_ != nullptr) {
      if (std::optional<Hints::Aside> aside = hints_.AfterFirstAnswer()) {
        WriteOut(aside->Line);
        NewLine();
        if (aside->End) {
          return std::nullopt;
        }
      }
    }
  }
  return details;
}

const CommitType* InputType(LineEditor* editor) { return Dialogue(editor).InputType(); }
std::optional<std::string> InputScope(LineEditor* editor) { return Dialogue(editor).InputScope(); }
std::optional<std::string> InputSubject(LineEditor* editor) {
  return Dialogue(editor).InputSubject();
}
std::optional<std::string> InputBody(LineEditor* editor) { return Dialogue(editor).InputBody(); }
std::optional<std::string> InputBreakingChange(LineEditor* editor) {
  return Dialogue(editor).InputBreakingChange();
}
std::optional<std::string> InputCloses(LineEditor* editor) {
  return Dialogue(editor).InputCloses();
}
std::optional<CommitDetails> InputCommitDetails(LineEditor* editor) {
  return Dialogue(editor).InputCommitDetails();
}

std::unique_ptr<LineEditor> OpenAnswerEditor() { return LineEditor::Open(inputReader.Fd); }

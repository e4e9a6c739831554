#pragma once

// The answers of a commit, declared once: the fields, where the record keeps
// each, how each is asked and where it stands in the message. The dialogue,
// the composition, the reading of a message back and the repository's hints
// all go over this table rather than name the fields one by one.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// One entry of the commit type catalogue.
struct CommitType {
  std::string_view Name;         // the keyword written into the header
  std::string_view Description;  // shown in the list
};

inline constexpr size_t kCommitTypeCount = 8;
extern const CommitType commitTypes[kCommitTypeCount];

// The message an amend starts from, as the commit layer read it: only that
// layer looks inside; the questions carry it to the composition, which writes
// back as it was every part of the message whose answer was left as it
// started.
struct MessageLayout;

// The answers, in the order asked.
enum class Field { kType, kScope, kSubject, kBody, kBreakingChange, kCloses };
inline constexpr size_t kFieldCount = 6;

// The answers of one dialogue. Every text is trimmed; Scope and Subject are
// never empty, and the optional fields hold nothing rather than an empty text.
// Only the answers the table marks Lines, the body and the breaking change,
// may hold line feeds, and none of their lines ends in white space; read at a
// terminal, such an answer keeps the indentation of a first line left as an
// amend started it.
struct CommitDetails {
  const CommitType* Type = nullptr;  // into commitTypes, never a copy
  std::string Scope;
  std::string Subject;
  std::optional<std::string> Body;
  std::optional<std::string> BreakingChange;
  std::optional<std::string> Closes;
  // Not asked: what the message amended holds that no question does (git's
  // trailers), written after the footers as it was.
  std::string Kept;
  // With an amend, the message amended: what the answers leave as it was
  // is written as it was there, in its place (Kept among it).
  std::shared_ptr<const MessageLayout> Amended;
};

// What sets one answer apart. In the message each present answer is written
// as Prefix, the answer, End, in the order of the table; the header is the
// answers marked InHeader, the others are paragraphs of their own.
struct FieldSpec {
  Field Id;
  std::string_view Prompt;
  bool Required;  // asked again until answered
  // Where the record keeps the answer: a required text, an optional one, or
  // neither for the type, a catalogue entry.
  std::string CommitDetails::*Text;
  std::optional<std::string> CommitDetails::*OptionalText;
  bool InHeader;
  std::string_view Prefix;
  std::string_view End;
  bool Completed;  // Tab completes it, from the catalogue or the repository
  bool Lines;      // it may run over several lines
};

inline constexpr FieldSpec kFields[kFieldCount] = {
    {Field::kType, "选择或输入一个提交类型(必填): ", true, nullptr, nullptr, true, "", "", true,
     false},
    {Field::kScope, "说明本次提交的影响范围(必填): ", true, &CommitDetails::Scope, nullptr, true,
     "(", ")", true, false},
    {Field::kSubject, "对本次提交进行简短描述(必填): ", true, &CommitDetails::Subject, nullptr,
     true, ": ", "\n\n", false, false},
    {Field::kBody, "对本次提交进行完整描述(选填): ", false, nullptr, &CommitDetails::Body, false,
     "", "\n\n", false, true},
    {Field::kBreakingChange,
     "如果当前代码版本与上一版本不兼容, 对变动、变动的理由及迁移的方法进行描述(选填): ", false,
     nullptr, &CommitDetails::BreakingChange, false, "BREAKING CHANGE: ", "\n\n", false, true},
    // The last footer ends the message without a line feed; "fix #7" is
    // itself a closing keyword for hosting services.
    {Field::kCloses, "如果本次提交针对某个issue, 列出关闭的issues(选填): ", false, nullptr,
     &CommitDetails::Closes, false, "Closes fix ", "", true, false},
};

// Each entry where its Field says, and a required text kept as one.
static_assert([] {
  for (size_t i = 0; i < kFieldCount; ++i) {
    const FieldSpec& spec = kFields[i];
    if (spec.Id != static_cast<Field>(i) || (spec.OptionalText != nullptr && spec.Required) ||
        (spec.Text != nullptr && !spec.Required)) {
      return false;
    }
  }
  return true;
}());

inline const FieldSpec& Spec(Field field) { return kFields[static_cast<size_t>(field)]; }

// The answer to field in details, the type's by its name; nothing when absent.
inline std::optional<std::string_view> AnswerIn(const CommitDetails& details, Field field) {
  const FieldSpec& spec = Spec(field);
  if (spec.Text != nullptr) {
    return details.*spec.Text;
  }
  if (spec.OptionalText != nullptr) {
    const std::optional<std::string>& text = details.*spec.OptionalText;
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
  }
  return details.Type != nullptr ? std::optional<std::string_view>(details.Type->Name)
                                 : std::nullopt;
}

// A text for each field: what a message says, or what a question starts
// with; a field not known holds nothing. The type is a name, maybe not one
// of the catalogue's.
struct AnswerTexts {
  std::optional<std::string> Texts[kFieldCount];

  std::optional<std::string>& operator[](Field field) { return Texts[static_cast<size_t>(field)]; }
  const std::optional<std::string>& operator[](Field field) const {
    return Texts[static_cast<size_t>(field)];
  }
};

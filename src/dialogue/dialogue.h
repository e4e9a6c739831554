#pragma once

#include <cstddef>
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

// The answers of one dialogue, in the order asked. Every text is trimmed and
// holds no line feed; Scope and Subject are never empty, and the optional
// fields hold nothing rather than an empty text.
struct CommitDetails {
  const CommitType* Type = nullptr;  // into commitTypes, never a copy
  std::string Scope;
  std::string Subject;
  std::optional<std::string> Body;
  std::optional<std::string> BreakingChange;
  std::optional<std::string> Closes;
};

// The questions. Each writes its prompt, reads one answer through inputReader
// (on a terminal: shows the prompt and reads the answer through the line
// editor, editor.h) and ends the line with NewLine. The type question and the
// required ones ask again until they get an acceptable answer; they give up
// (nullptr, nothing) only when two reads in a row meet the end of input with
// nothing read.
const CommitType* InputType();
std::optional<std::string> InputScope();
std::optional<std::string> InputSubject();
// The optional questions: nothing when the answer trims to nothing.
std::optional<std::string> InputBody();
std::optional<std::string> InputBreakingChange();
std::optional<std::string> InputCloses();

// Asks the six questions in order; nothing when input ended first. The
// terminal is given back as it was (EndEditing) before it returns.
std::optional<CommitDetails> InputCommitDetails();

// Writes a single line feed to standard output.
void NewLine();

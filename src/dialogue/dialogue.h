#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LineEditor;

// One entry of the commit type catalogue.
struct CommitType {
  std::string_view Name;         // the keyword written into the header
  std::string_view Description;  // shown in the list
};

inline constexpr size_t kCommitTypeCount = 8;
extern const CommitType commitTypes[kCommitTypeCount];

// The answers of one dialogue, in the order asked. Every text is trimmed and
// holds no line feed, but for Body and BreakingChange typed in the line
// editor, whose lines may be several (none with white space at its end);
// Scope and Subject are never empty, and the optional fields hold nothing
// rather than an empty text.
struct CommitDetails {
  const CommitType* Type = nullptr;  // into commitTypes, never a copy
  std::string Scope;
  std::string Subject;
  std::optional<std::string> Body;
  std::optional<std::string> BreakingChange;
  std::optional<std::string> Closes;
};

// The questions. Each writes its prompt, reads one answer through inputReader
// (given the line editor, editor.h: shows the prompt and reads the answer
// through it) and ends the line with NewLine. The type question and the
// required ones ask again until they get an acceptable answer; they give up
// (nullptr, nothing) only when two reads in a row meet the end of input with
// nothing read.
const CommitType* InputType(LineEditor* editor = nullptr);
std::optional<std::string> InputScope(LineEditor* editor = nullptr);
std::optional<std::string> InputSubject(LineEditor* editor = nullptr);
// The optional questions: nothing when the answer trims to nothing.
std::optional<std::string> InputBody(LineEditor* editor = nullptr);
std::optional<std::string> InputBreakingChange(LineEditor* editor = nullptr);
std::optional<std::string> InputCloses(LineEditor* editor = nullptr);

// Asks the six questions in order; nothing when input ended first.
std::optional<CommitDetails> InputCommitDetails(LineEditor* editor = nullptr);

// Writes a single line feed to standard output.
void NewLine();

// Answers known before a question is asked, for instance from an earlier
// message; a field that is not known holds nothing.
struct KnownAnswers {
  std::optional<std::string> Type;
  std::optional<std::string> Scope;
  std::optional<std::string> Subject;
  std::optional<std::string> Body;
  std::optional<std::string> BreakingChange;
  std::optional<std::string> Closes;
};

// What the repository can tell the questions when they are answered in the
// line editor; never used otherwise. Each is called at most once a run, and
// only when the user needs what it gives; any may be left empty.
struct Hints {
  // The answers each question starts with, on the line and editable (-amend).
  std::function<KnownAnswers()> Start;
  // Tab at the scope question: scopes to complete, the most used first.
  std::function<std::vector<std::string>()> Scopes;
  // Tab at the closes question: the issue the branch is named after ("#12").
  std::function<std::optional<std::string>()> Issue;
  // Up: the answers of the last message git was given, recalled first.
  std::function<KnownAnswers()> LastGiven;
  // After the first answer, before the next question: a line to show there,
  // such as a note on the repository the first question did not wait for.
  std::function<std::optional<std::string>()> AfterFirstAnswer;
};

// Sets the hints for the questions that follow.
void SetHints(Hints hints);

// The line editor the answers are read in, when standard input and output
// are terminals it can drive; nullptr otherwise.
std::unique_ptr<LineEditor> OpenAnswerEditor();

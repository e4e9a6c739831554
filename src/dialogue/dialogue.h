#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialogue/answers.h"
#include "dialogue/reader.h"

class LineEditor;
struct EditRequest;

// What the answers of an amend start from: the message amended, read back.
struct StartingPoint {
  AnswerTexts Answers;  // each question starts with its answer, editable
  std::string Kept;     // what no question holds, kept after the footers
  std::string Note;     // one line shown before the first question, or nothing
  std::shared_ptr<const MessageLayout> Amended;  // the message itself, for the record
};

// What the repository's own commit rules say of an answer as it is typed:
// advice shown under it, never a reason to refuse or change it.
struct Advice {
  std::optional<size_t> Limit = 100;  // the length the rules allow; nothing when they set none
  std::vector<std::string> Notes;     // each on a row of its own
};

// What the repository can tell the questions when they are answered in the
// line editor; never used otherwise. Any may be left empty.
struct Hints {
  // Where the questions start (-amend); called once, before the first.
  std::function<StartingPoint()> Start;
  // Tab at a question the table marks Completed, but the type's: the words
  // to complete to, the most likely first. Called on the first Tab each time
  // a question is read.
  std::function<std::vector<std::string>(Field)> Candidates;
  // Up: the answers of the last message git was given; called once, on the
  // first Up.
  std::function<AnswerTexts()> LastGiven;
  // After the first answer, before the next question: a line to show there,
  // such as a note on the repository the first question did not wait for,
  // and whether the questions end with it (the dialogue then gives nothing).
  struct Aside {
    std::string Line;
    bool End = false;
  };
  std::function<std::optional<Aside>()> AfterFirstAnswer;
  // Under the answer while it is edited: a line saying what of the text
  // given (the lines the answer writes into the message, its field's prefix
  // first) git will drop when it cleans the message up, or nothing.
  std::function<std::string(std::string_view written)> Dropped;
  // The repository's rules on the answer typed at a question, given the
  // answers taken before it (the type by its name): asked at every key at
  // the questions that take a text, and once a type is chosen, whose notes
  // are then shown under its answer.
  std::function<Advice(Field, const AnswerTexts& given, std::string_view answer)> Advise;
};

// The questions of one run and what they keep between them: the hints and
// what they gave, and the answers so far. Each question writes its prompt,
// reads one answer through inputReader (given the line editor, editor.h:
// shows the prompt and reads the answer through it, where the answers the
// table marks Lines may have several lines, none with white space at its
// end) and ends the line with NewLine. The type question and the required
// ones ask again until they get an acceptable answer; they give up (nullptr,
// nothing) only when two reads in a row meet the end of input with nothing
// read.
class Dialogue {
 public:
  // editor, when given, must outlive the dialogue.
  explicit Dialogue(LineEditor* editor = nullptr, Hints hints = {});

  const CommitType* InputType();
  std::optional<std::string> InputScope();
  std::optional<std::string> InputSubject();
  // The optional questions: nothing when the answer trims to nothing.
  std::optional<std::string> InputBody();
  std::optional<std::string> InputBreakingChange();
  std::optional<std::string> InputCloses();

  // Asks the questions in the order of the table; nothing when input ended
  // first. The note of where they start comes first, and what they do not
  // hold of it is kept in the record.
  std::optional<CommitDetails> InputCommitDetails();

 private:
  std::optional<std::string> InputText(Field field);
  LineEnd Ask(const FieldSpec& spec, std::string* answer);
  EditRequest Request(const FieldSpec& spec);
  std::string Guidance(const FieldSpec& spec, std::string_view answer,
                       std::string_view cursorLine) const;

  const StartingPoint* Started();

  LineEditor* editor_;
  Hints hints_;
  std::optional<StartingPoint> start_;
  std::optional<AnswerTexts> lastGiven_;
  bool started_[kFieldCount] = {};
  // In the line editor, the answers taken so far, the type by its name.
  AnswerTexts given_;
  // What the questions were answered in the line editor, oldest first, for
  // Up when a question is asked again.
  std::vector<std::pair<Field, std::string>> earlier_;
};

// Each question asked alone, with no hints, as a dialogue of its own.
const CommitType* InputType(LineEditor* editor = nullptr);
std::optional<std::string> InputScope(LineEditor* editor = nullptr);
std::optional<std::string> InputSubject(LineEditor* editor = nullptr);
std::optional<std::string> InputBody(LineEditor* editor = nullptr);
std::optional<std::string> InputBreakingChange(LineEditor* editor = nullptr);
std::optional<std::string> InputCloses(LineEditor* editor = nullptr);
std::optional<CommitDetails> InputCommitDetails(LineEditor* editor = nullptr);

// Writes a single line feed to standard output.
void NewLine();

// The line editor the answers are read in, when standard input and output
// are terminals it can drive; nullptr otherwise.
std::unique_ptr<LineEditor> OpenAnswerEditor();

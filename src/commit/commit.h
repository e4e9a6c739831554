#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "dialogue/dialogue.h"

// Composes the message: header, then the body and footers that are present,
// then details.Kept after an empty line. An answer of several lines (a field
// the table marks Lines) loses each line's trailing white space and the
// blank lines at either end.
std::string GenerateCommit(const CommitDetails& details);

// A message read back into answers; a field that is absent holds nothing.
struct ParsedMessage {
  AnswerTexts Answers;  // the type a word of ASCII letters, maybe not a catalogue name
  std::string Kept;     // trailers no question holds, one a line, in their order
  bool Whole = false;   // GenerateCommit writes the message back as it is
  // For CommitDetails::Amended: the message and where its answers stand.
  std::shared_ptr<const MessageLayout> Layout;
};

// Reads message back, nothing dropped: its header "type(scope)!: subject"
// (scope and "!" optional; a header of another form is the subject), the
// footers that end it, and the body between them, as it is, of any number of
// paragraphs. Footers are paragraphs of "BREAKING CHANGE: " (or
// "BREAKING-CHANGE: ") text, of closed issues as this tool writes them or as
// hosting services read them ("Closes #5", "Fixes #5, #6", several lines
// joined), and of trailers ("Signed-off-by: ...", kept as they are); the
// answers' footers come in the order of the table, or the paragraph is part
// of the body. With "!" and no breaking change footer, the subject is the
// breaking change. Line feeds at the end are ignored.
ParsedMessage ParseMessage(std::string_view message);

// Records message as a commit through git's "commit" command, through a
// private temporary file that is removed again before returning. Shows git's
// trimmed report when git ran to its end. With progress (standard output is a
// terminal someone watches) the report is shown while git runs, as it comes,
// with the same bytes in the end, and until git writes anything a line counts
// the seconds of a run longer than one (see ProgressLine). Returns a failure
// when git could not be run or was ended by a signal; otherwise *recorded
// tells whether git recorded the commit (status 0) or refused it.
std::optional<Failure> GitCommit(const std::string& message, bool amend, bool sign, bool progress,
                                 bool* recorded);

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "commit/git_run.h"
#include "dialogue/dialogue.h"

// Composes the message: header, then the body and footers that are present,
// then details.Kept after an empty line. An answer of several lines (a field
// the table marks Lines) loses each line's trailing white space and the
// blank lines at either end. With details.Amended (an amend), the message
// amended instead, each part whose answer is as its question started written
// as it was, the others in their place; see ParseMessage.
std::string GenerateCommit(const CommitDetails& details);

// A message read back into answers; a field that is absent holds nothing.
struct ParsedMessage {
  // As the questions show them (see ParseMessage); the type a word of ASCII
  // letters, maybe not a catalogue name.
  AnswerTexts Answers;
  std::string Kept;    // footer lines no question holds, one a line, in their order
  bool Whole = false;  // GenerateCommit without Layout writes the message back as it is
  // For CommitDetails::Amended: the message and where its answers stand.
  std::shared_ptr<const MessageLayout> Layout;
};

// Reads message back, nothing dropped: its header "type(scope)!: subject"
// (scope and "!" optional; "word: subject" with a word that is not a type
// gives the scope; a header of another form is the subject), the footers
// that end it, and the body between them, as it is, of any number of
// paragraphs. git's trailer block (the last paragraph, as git finds it) is
// kept where it is: only a closing line without a colon ("Closes #5") in it
// is an answer, and a "BREAKING-CHANGE: " one when every line there is a
// trailer. Footers before it are paragraphs of "BREAKING CHANGE: " (or
// "BREAKING-CHANGE: ") text, of closed issues as this tool writes them or as
// hosting services read them ("Closes #5", "Fixes #5, #6", several lines
// joined), and of trailers, kept as they are; the answers' footers come in
// the order of the table, or the paragraph is part of the body. With "!" and
// no breaking change footer, the subject is the breaking change. Answers are
// shown as the line editor can show them and give them back untouched: a tab
// as spaces to the next stop of eight, another control character as its
// picture, a byte that is not UTF-8 as U+FFFD, no white space at the end of
// a line nor blank lines at either end; the first line of the body keeps its
// indentation.
ParsedMessage ParseMessage(std::string_view message);

// How git's report is shown: once git has ended (kCollected), or, where
// standard output is a terminal someone watches, while git runs, as it comes,
// with the same bytes in the end, a line counting the seconds of a run longer
// than one until git writes anything (kLive, see ProgressLine).
enum class ReportShown { kCollected, kLive };

// Records message as a commit through git's "commit" command, through a
// private temporary file that is removed again before returning. Shows git's
// trimmed report when git ran to its end, as shown says. Returns a failure
// when git could not be run or was ended by a signal; otherwise *recorded
// tells whether git recorded the commit (status 0) or refused it.
std::optional<Failure> GitCommit(const std::string& message, const CommitOptions& options,
                                 ReportShown shown, bool* recorded);

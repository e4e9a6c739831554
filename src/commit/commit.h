#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "dialogue/dialogue.h"

// Composes the message: header, then the body and footers that are present.
std::string GenerateCommit(const CommitDetails& details);

// The answers of a message read back in the layout GenerateCommit writes,
// each as it stands in the text; a field that is absent or does not parse
// holds nothing.
struct ParsedMessage {
  AnswerTexts Answers;  // the type a word of ASCII letters, maybe not a catalogue name
  bool Whole = false;   // the whole message is in the layout, with nothing else
};

// Reads message back: the header "type(scope): subject" (the scope ends at
// the first "): "), then paragraphs apart by one empty line: a one-line body,
// "BREAKING CHANGE: text", "Closes fix text", each optional, in that order.
// Line feeds at the end are ignored. Where the text could be either, a footer
// is read as a footer rather than as the body. Of a message in another form
// it takes what still parses: the header from the first line, a footer that
// occurs once, and the body when it is the one paragraph of a line after the
// header (a final block of "Token: value" trailers aside).
ParsedMessage ParseMessage(std::string_view message);

// Records message as a commit through git's "commit" command, through a
// private temporary file that is removed again before returning. Shows git's
// trimmed report when git ran to its end; with progress (standard output is a
// terminal), a line counts the seconds while git runs longer than one (see
// RunGit). Returns a failure when git could not be run or was ended by a
// signal; otherwise *recorded tells whether git recorded the commit (status
// 0) or refused it.
std::optional<Failure> GitCommit(const std::string& message, bool amend, bool sign, bool progress,
                                 bool* recorded);

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "dialogue/dialogue.h"

// Composes the message: header, then the body and footers that are present.
std::string GenerateCommit(const CommitDetails& details);

// The fields of a message read back in the layout GenerateCommit writes, each
// as it stands in the text; a field that is absent or does not parse is
// empty.
struct ParsedMessage {
  std::optional<std::string> Type;  // a word of ASCII letters, maybe not a catalogue name
  std::optional<std::string> Scope;
  std::optional<std::string> Subject;
  std::optional<std::string> Body;
  std::optional<std::string> BreakingChange;
  std::optional<std::string> Closes;
  bool Whole = false;  // the whole message is in the layout, with nothing else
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
// trimmed report when git ran to its end. With progress (standard output is a
// terminal someone watches) the report is shown while git runs, as it comes,
// with the same bytes in the end, and until git writes anything a line counts
// the seconds of a run longer than one (see ProgressLine). Returns a failure
// when git could not be run or was ended by a signal; otherwise *recorded
// tells whether git recorded the commit (status 0) or refused it.
std::optional<Failure> GitCommit(const std::string& message, bool amend, bool sign, bool progress,
                                 bool* recorded);

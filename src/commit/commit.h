#pragma once

#include <optional>
#include <string>

#include "dialogue/dialogue.h"

// Why a commit could not be attempted: one line, no line feed.
struct Failure {
  std::string Text;
};

// Composes the message: header, then the body and footers that are present.
std::string GenerateCommit(const CommitDetails& details);

// Records message as a commit through git's "commit" command, through a
// private temporary file that is removed again before returning. Shows git's
// trimmed report when git ran to its end. Returns a failure when git could not
// be run or was ended by a signal; otherwise *recorded tells whether git
// recorded the commit (status 0) or refused it.
std::optional<Failure> GitCommit(const std::string& message, bool amend, bool sign, bool* recorded);

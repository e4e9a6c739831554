#pragma once

#include "commit/commit.h"
#include "dialogue/dialogue.h"

// What the repository tells the questions at a terminal: the answers to start
// from (with amend, the previous commit's), scopes from history, the branch's
// issue, and the answers of the last message git was given. Each runs git
// only when the dialogue first asks for it.
Hints RepositoryHints(bool amend);

// Where the questions start from a message already written, read back: as
// an amend starts from the previous commit's (amend), or, for a text that is
// no commit's (a template, a draft), the same without the note on a type the
// catalogue has no place for. The text itself comes along, so that what the
// answers leave as it started is committed as it was.
StartingPoint StartFrom(ParsedMessage parsed, bool amend);

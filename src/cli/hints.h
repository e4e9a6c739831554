#pragma once

#include <string_view>

#include "dialogue/dialogue.h"

// What the repository tells the questions at a terminal: the answers to start
// from (with amend, the previous commit's), scopes from history, the branch's
// issue, and the answers of the last message git was given. Each runs git
// only when the dialogue first asks for it.
Hints RepositoryHints(bool amend);

// Where an amend of message starts: its answers (the type only when it is
// one of the catalogue's, else a note saying so), its trailers, and the
// message itself, so that what the answers leave as it started is committed
// as it was.
StartingPoint AmendFrom(std::string_view message);

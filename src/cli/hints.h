#pragma once

#include "dialogue/dialogue.h"

// What the repository tells the questions at a terminal: the answers to start
// from (with amend, the previous commit's), scopes from history, the branch's
// issue, and the answers of the last message git was given. Each runs git
// only when the dialogue first asks for it.
Hints RepositoryHints(bool amend);

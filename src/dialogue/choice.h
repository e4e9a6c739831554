#pragma once

#include <string>
#include <string_view>

#include "dialogue/dialogue.h"

// The entry a type answer chooses, by number (an optional sign and ASCII
// digits whose exact value is 1 to the catalogue size) or else by exact name;
// nullptr when it chooses none.
const CommitType* ChooseType(std::string_view answer);

// The exact value of text when it is an optional "+" or "-" followed by
// decimal digits only and lies between 1 and max; otherwise 0. No answer,
// however long, overflows into a small value.
size_t ParseNumberInRange(std::string_view text, size_t max);

// The numbered list shown before the type prompt.
std::string TypeList();

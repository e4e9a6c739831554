#pragma once

// Where one character the user sees ends and the next begins: the extended
// grapheme clusters of Unicode's text segmentation, which utf8proc knows. A
// flag (two regional indicators), an emoji with its skin tone or variation
// selector, a sequence of emoji joined by zero width joiners, a letter with
// its combining marks and a Hangul syllable written in jamo are each one.
//
// utf8proc is loaded the first time it is needed (LoadClusterRules, which the
// editor calls when it opens), never at start-up. Without it, a character of
// no width (a combining mark) goes with the one before it, and every other
// character stands alone.

#include <cstddef>
#include <string_view>

// Loads utf8proc's rules for cluster boundaries; whether they could be had.
bool LoadClusterRules();

// The end of the cluster that starts at from (a boundary), text.size() at
// most; from itself when from is the end.
size_t ClusterEnd(std::wstring_view text, size_t from);

// The last boundary before at (0 at the start): where the cluster that holds
// the character before at begins.
size_t BoundaryBefore(std::wstring_view text, size_t at);

// The first boundary after at (text.size() at the end).
size_t BoundaryAfter(std::wstring_view text, size_t at);

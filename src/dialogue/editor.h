#pragma once

#include <span>
#include <string>
#include <string_view>

#include "dialogue/reader.h"

// The line editor (BSD libedit) that reads answers on a terminal, so that the
// line taken is the line shown. It is used only when the input descriptor and
// standard output are both terminals, TERM is set and names a terminal the
// editor can drive (not "dumb"), the terminal's attributes can be read and
// set, and a UTF-8 character type exists; otherwise every answer is read by
// ReadLine exactly as before.
//
// Once opened the editor stays open, with the terminal in its own settings
// between answers, until EndEditing gives it back. The terminal is in the
// editor's mode only while an answer is being read, and only then are signal
// handlers installed: an interrupt or quit restores the terminal and ends the
// program by the same signal, a suspension restores it and redraws the line on
// continuing, and a change of window size redraws the line.

// Reads one answer through the editor, which shows the prompt itself: the
// line, with its line feed when Enter ended it, goes into *line and *end tells
// how it ended (kNothing for the end-of-file key on an empty line or a failed
// read). Tab completes a word of completions from its beginning when there
// are any. Returns false, having read and written nothing, when the editor is
// not to be used for fd.
bool ReadEdited(int fd, std::string_view prompt, std::span<const std::string_view> completions,
                std::string* line, LineEnd* end);

// Gives the terminal back with the settings it had before the editor opened,
// without discarding typed-ahead input, and frees the editor and the answers
// it remembered; nothing when no editor is open.
void EndEditing();

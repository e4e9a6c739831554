#pragma once

#include <csignal>
#include <string_view>

#include <termios.h>

// Set by the handlers, read by the editor between keys.
extern volatile sig_atomic_t windowResized;
extern volatile sig_atomic_t programResumed;

// A descriptor that becomes readable whenever a handler sets one of the flags
// above, so that a wait for the terminal wakes up for a signal that came just
// before it began (reads of it are the waiter's to drain); -1 when there is
// none. Made on first use, kept to the end.
int SignalWake();

// While an answer is read: an interrupt, quit, termination or hang-up gives
// the terminal its original settings back and ends the program by the same
// signal; a suspension gives them back while the program is stopped and takes
// the editor's again when it continues; a change of window size is noted.
// Signals ignored when the program started stay ignored.
void InstallHandlers(int fd, const termios& original);
void RemoveHandlers();

// A line written on the terminal, first thing, when an interrupt, quit,
// termination or hang-up ends the program while an answer is read (the
// hook's word that the commit is given up, before git's own end hands the
// terminal to the shell): what is under the cursor is cleared and the note
// stands on the next row.
void SetEndingNote(std::string_view note);

// While a line counts below the cursor (ProgressLine), with the editor's
// handlers gone: an interrupt, quit, termination or hang-up first clears from
// the cursor to the end of the screen, so that the shell does not draw its
// prompt over the count, and then ends the program by the same signal.
// Signals ignored when the program started stay ignored.
void ClearBelowOnEndingSignal(bool on);

// Bracketed paste (the terminal marks a paste, so that it is taken as text):
// asked for while an answer is read. An interrupt or a suspension turns it
// off with the terminal's settings, and a continue on again.
void BracketedPaste(bool on);

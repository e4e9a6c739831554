#pragma once

#include <csignal>

#include <termios.h>

// Set by the handlers, read by the editor between keys.
extern volatile sig_atomic_t windowResized;
extern volatile sig_atomic_t programResumed;

// While an answer is read: an interrupt, quit, termination or hang-up gives
// the terminal its original settings back and ends the program by the same
// signal; a suspension gives them back while the program is stopped and takes
// the editor's again when it continues; a change of window size is noted.
// Signals ignored when the program started stay ignored.
void InstallHandlers(int fd, const termios& original);
void RemoveHandlers();

// Bracketed paste (the terminal marks a paste, so that it is taken as text):
// asked for while an answer is read. An interrupt or a suspension turns it
// off with the terminal's settings, and a continue on again.
void BracketedPaste(bool on);

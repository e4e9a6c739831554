#pragma once

// Whether the answers will be read through the line editor: standard input
// and standard output are terminals and TERM names a usable one (set, not
// "dumb"). Only then does the program give the help that starts more git
// runs or draws on the screen; anywhere else it writes what it always wrote.
bool UsesLineEditor();

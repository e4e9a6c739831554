/*
 * Checks descriptors 0 and 1 first, so redirecting either rules out editing whatever TERM says.
 */
#include "cli/at_terminal.h"

#include <cstdlib>
#include <cstring>

#include <unistd.h>

bool UsesLineEditor() {
  if (!isatty(0) || !isatty(1)) {
    return false;
  }
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

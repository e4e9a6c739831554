#pragma once

// Connects each closed standard stream (0, 1, 2) to /dev/null, so that no file
// opened later, the message file above all, can take its number.
void ReopenClosedStreams();

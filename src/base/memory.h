#pragma once

#include <cstddef>
#include <string>

// Makes room in *text for extra more bytes, growing geometrically. Large
// buffers (long answers, git's report, the message) get their new storage
// advised for huge pages, where the system has that advice, before it is
// filled: touching hundreds of megabytes in small pages costs far more than
// copying them.
void GrowCapacity(std::string* text, size_t extra);

#pragma once

#include <string>

// The about notice: six lines naming where to find the developers.
std::string AboutNotice();

// Writes the about notice to standard output.
void Author();

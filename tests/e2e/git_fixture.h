#pragma once

#include <string>
#include <vector>

// Helpers shared by the tests that run git, fake or real.
namespace git_e2e {

// The directory of the first absolute PATH entry (of this test process) that
// holds an executable named name, or "" when there is none.
std::string FindProgramDir(const std::string& name);

// What the dialogue writes to a pipe when every answer is accepted at once:
// the type list, then the six prompts, each ended by the line feed that
// follows an answer.
std::string DialogueOutput();

// text split at line feeds; a final line feed ends the last line.
std::vector<std::string> Lines(const std::string& text);

// Whether name is "git_commit_" and a random unsigned 32-bit number written
// in decimal without leading zeros.
bool IsMessageFileName(const std::string& name);

}  // namespace git_e2e

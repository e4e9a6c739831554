/*
 * Looks up tools on the tests' own PATH and supplies the expected dialogue text, the line
 * splitting and the file name check with which tests judge a run's output.
 */
#include "git_fixture.h"

#include "dialogue_texts.h"

#include <cstdlib>
#include <regex>

#include <sys/stat.h>
#include <unistd.h>

namespace git_e2e {

std::string FindProgramDir(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path == nullptr ? "" : path;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t colon = rest.find(':', start);
    if (colon == std::string::npos) {
      colon = rest.size();
    }
    std::string dir = rest.substr(start, colon - start);
    start = colon + 1;
    struct stat st;
    std::string candidate = dir + "/" + name;
    // Empty and relative entries are passed over, since what they mean depends on the current
    // directory. stat follows links, so a link to an executable counts.
    if (!dir.empty() && dir[0] == '/' && stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return dir;
    }
  }
  return "";
}

std::string DialogueOutput() { return ui_e2e::TypeTurn() + ui_e2e::LaterTurns(); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool IsMessageFileName(const std::string& name) {
  static const std::regex pattern("git_commit_(0|[1-9][0-9]{0,9})");
  std::smatch m;
  // At most ten digits match, so stoull cannot overflow; the comparison then turns away 4294967296
  // to 9999999999.
  return std::regex_match(name, m, pattern) && std::stoull(m[1].str()) <= 4294967295ull;
}

}  // namespace git_e2e

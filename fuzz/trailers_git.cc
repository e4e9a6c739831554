// The trailer model over messages given on standard input, each ended by a
// NUL byte: prints what it reads in each, one trailer a line, each message's
// list ended by a NUL byte, for trailers_git.py to hold against git.
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "trailers.h"

int main() {
  std::string all((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::string_view rest = all;
  while (!rest.empty()) {
    size_t end = rest.find('\0');
    for (const std::string& trailer : fuzz::GitTrailers(rest.substr(0, end))) {
      std::cout << trailer << '\n';
    }
    std::cout << '\0';
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return 0;
}

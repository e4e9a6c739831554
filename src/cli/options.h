#pragma once

#include <string>
#include <string_view>
#include <vector>

// The three options, named after the git options they control or what they show.
struct Options {
  bool amend = false;
  bool S = false;
  bool author = false;
};

enum class ParseOutcome {
  kRun,    // go on with values
  kHelp,   // -h or -help: the usage listing, status 0
  kError,  // message, then the usage listing, status 2
};

struct ParseResult {
  ParseOutcome Outcome = ParseOutcome::kRun;
  Options Values;
  std::string Message;  // for kError, without its line end
};

// Parses the arguments that follow the program name. Options take one or two
// leading hyphens and an optional "=value"; "--" ends them and is dropped, and
// so does the first argument that is not an option. The first error ends it.
ParseResult ParseOptions(const std::vector<std::string_view>& args);

// The usage listing, headed with the program name as invoked.
std::string Usage(std::string_view program);

// value between double quotes with escapes for everything that is not a
// printable character (letters, marks, numbers, punctuation, symbols, and the
// ASCII space), and for each byte outside a valid UTF-8 sequence.
std::string QuoteValue(std::string_view value);

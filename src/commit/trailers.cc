#include "commit/trailers.h"

#include <algorithm>
#include <string>

#include "base/text.h"

namespace {

// The start of the line before the one at end, or npos at the start.
size_t LineBefore(std::string_view text, size_t end) {
  if (end == 0) {
    return std::string_view::npos;
  }
  if (end == 1) {
    return 0;
  }
  size_t feed = text.rfind('\n', end - 2);
  return feed == std::string_view::npos ? 0 : feed + 1;
}

size_t NextLine(std::string_view text, size_t at) {
  size_t feed = text.find('\n', at);
  return feed == std::string_view::npos ? text.size() : feed + 1;
}

bool BlankAt(std::string_view text, size_t at) {
  return IsGitBlank(text.substr(at, text.find('\n', at) - at));
}

}  // namespace

bool IsGitSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsGitBlank(std::string_view line) { return std::all_of(line.begin(), line.end(), IsGitSpace); }

size_t TrailerSeparator(std::string_view line) {
  bool blank = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == ':') {
      return i;
    }
    if (!blank && (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-')) {
      continue;
    }
    if (i != 0 && (c == ' ' || c == '\t')) {
      blank = true;
      continue;
    }
    break;
  }
  return std::string_view::npos;
}

bool IsGeneratedTrailer(std::string_view line) {
  return line.starts_with("Signed-off-by: ") || line.starts_with("(cherry picked from commit ");
}

bool IsGitTrailer(std::string_view line) {
  size_t separator = TrailerSeparator(line);
  return IsGeneratedTrailer(line) ||
         (separator != std::string_view::npos && separator >= 1 && !IsGitSpace(line[0]));
}

size_t IgnoredEnd(std::string_view text, std::string_view comment) {
  std::string scissors(1, '\n');
  scissors.append(comment).append(kScissors).push_back('\n');
  size_t cutoff = text.size();
  if (text.starts_with(std::string_view(scissors).substr(1))) {
    cutoff = 0;
  } else if (size_t at = text.find(scissors); at != std::string_view::npos) {
    cutoff = at + 1;
  }
  size_t comments = 0;  // where the run of lines left out started, 0 for none
  bool conflicts = false;
  for (size_t line = 0; line < cutoff;) {
    size_t next = text.find('\n', line);
    next = next == std::string_view::npos || next >= cutoff ? cutoff : next + 1;
    std::string_view rest = text.substr(line);
    if (rest.starts_with(comment) || rest[0] == '\n') {
      comments = comments != 0 ? comments : line;
    } else if (rest.starts_with("Conflicts:\n")) {
      conflicts = true;
      comments = comments != 0 ? comments : line;
    } else if (conflicts && rest[0] == '\t') {
      // a path of the conflicts list
    } else if (comments != 0) {
      comments = 0;
      conflicts = false;
    }
    line = next;
  }
  return comments != 0 ? text.size() - comments : text.size() - cutoff;
}

TrailerRange FindTrailers(std::string_view message, std::string_view comment) {
  std::string_view text = message.substr(0, message.find('\0'));
  size_t end = text.size() - IgnoredEnd(text, comment);
  // The first paragraph is the title and never holds trailers.
  size_t title = 0;
  for (; title < end; title = NextLine(text, title)) {
    if (text.substr(title).starts_with(comment)) {
      continue;
    }
    if (BlankAt(text, title)) {
      break;
    }
  }
  bool onlySpaces = true, recognized = false;
  size_t trailers = 0, others = 0, continuations = 0;
  for (size_t line = LineBefore(text, end); line != std::string_view::npos && line >= title;
       line = LineBefore(text, line)) {
    std::string_view rest = text.substr(line, NextLine(text, line) - line);
    if (rest.starts_with(comment)) {
      others += continuations;
      continuations = 0;
      continue;
    }
    if (IsGitBlank(rest)) {
      if (onlySpaces) {
        continue;
      }
      others += continuations;
      if ((recognized && trailers * 3 >= others) || (trailers != 0 && others == 0)) {
        return {NextLine(text, line), end};
      }
      return {end, end};
    }
    onlySpaces = false;
    if (IsGitTrailer(rest)) {
      ++trailers;
      continuations = 0;
      recognized = recognized || IsGeneratedTrailer(rest);
    } else if (IsGitSpace(rest[0])) {
      ++continuations;
    } else {
      others += 1 + continuations;
      continuations = 0;
    }
  }
  return {end, end};
}

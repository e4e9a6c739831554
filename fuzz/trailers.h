#pragma once

// A model of the trailers git reads in a commit message (trailer.c and
// commit.c of git 2.39), written apart from the product's reading of them:
// the amend fuzz target checks the product against it, and
// trailers_git.py checks it against git itself.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// git's isspace, of its own table.
inline bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The lines of s, each with its line feed.
inline std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < s.size()) {
    size_t feed = s.find('\n', at);
    size_t end = feed == std::string::npos ? s.size() : feed + 1;
    lines.push_back(s.substr(at, end - at));
    at = end;
  }
  return lines;
}

inline bool BlankLine(const std::string& line) {
  for (char c : line) {
    if (!Space(c)) {
      return false;
    }
  }
  return true;
}

// git's separator search for ":" (trailer.c): -1 for none.
inline long Separator(const std::string& line) {
  bool whitespace = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == ':') {
      return static_cast<long>(i);
    }
    bool word =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!whitespace && word) {
      continue;
    }
    if (i != 0 && (c == ' ' || c == '\t')) {
      whitespace = true;
      continue;
    }
    break;
  }
  return -1;
}

inline std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && Space(s[b])) {
    ++b;
  }
  while (e > b && Space(s[e - 1])) {
    --e;
  }
  return s.substr(b, e - b);
}

// What "git interpret-trailers --parse --no-divider" prints for message, one
// "token: value" a trailer, as a model over whole lines: the message up to a
// NUL, then up to the scissors line; trailing comment, empty and old
// "Conflicts:" lines left out; the last paragraph after the title if all its
// lines are trailers or continuations, or a quarter and one git writes.
inline std::vector<std::string> GitTrailers(std::string_view message) {
  std::string text(message.substr(0, message.find('\0')));
  std::vector<std::string> lines = Lines(text);
  size_t cut = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "# ------------------------ >8 ------------------------\n") {
      cut = i;
      break;
    }
  }
  // Trailing comments and conflict lists; git marks where their run starts
  // by its offset, where 0 stands for none.
  size_t end = cut;
  long run = -1;
  bool conflicts = false;
  for (size_t i = 0; i < cut; ++i) {
    const std::string& l = lines[i];
    if (l[0] == '#' || l[0] == '\n') {
      run = run < 0 && i != 0 ? static_cast<long>(i) : run;
    } else if (l.rfind("Conflicts:\n", 0) == 0) {
      conflicts = true;
      run = run < 0 && i != 0 ? static_cast<long>(i) : run;
    } else if (conflicts && l[0] == '\t') {
    } else if (run >= 0) {
      run = -1, conflicts = false;
    }
  }
  if (run >= 0) {
    end = static_cast<size_t>(run);
  }
  size_t title = 0;
  while (title < end && (lines[title][0] == '#' || !BlankLine(lines[title]))) {
    ++title;
  }
  bool onlySpaces = true, recognized = false;
  size_t trailers = 0, others = 0, possible = 0;
  std::optional<size_t> start;
  for (long i = static_cast<long>(end) - 1; i >= static_cast<long>(title); --i) {
    const std::string& l = lines[static_cast<size_t>(i)];
    if (l[0] == '#') {
      others += possible;
      possible = 0;
      continue;
    }
    if (BlankLine(l)) {
      if (onlySpaces) {
        continue;
      }
      others += possible;
      if ((recognized && trailers * 3 >= others) || (trailers > 0 && others == 0)) {
        start = static_cast<size_t>(i) + 1;
      }
      break;
    }
    onlySpaces = false;
    if (l.rfind("Signed-off-by: ", 0) == 0 || l.rfind("(cherry picked from commit ", 0) == 0) {
      ++trailers, possible = 0, recognized = true;
    } else if (Separator(l) >= 1 && !Space(l[0])) {
      ++trailers, possible = 0;
    } else if (Space(l[0])) {
      ++possible;
    } else {
      others += 1 + possible, possible = 0;
    }
  }
  std::vector<std::string> parsed;
  if (!start) {
    return parsed;
  }
  std::vector<std::string> entries;
  bool lastIsTrailer = false;
  for (size_t i = *start; i < end; ++i) {
    if (lastIsTrailer && Space(lines[i][0])) {
      entries.back() += lines[i];
      continue;
    }
    entries.push_back(lines[i]);
    lastIsTrailer = Separator(lines[i]) >= 1;
  }
  for (const std::string& entry : entries) {
    long at = Separator(entry);
    if (entry[0] == '#' || at < 1) {
      continue;
    }
    std::string value = entry.substr(static_cast<size_t>(at) + 1), unfolded;
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\n') {
        while (i + 1 < value.size() && Space(value[i + 1])) {
          ++i;
        }
        unfolded += ' ';
      } else {
        unfolded += value[i];
      }
    }
    parsed.push_back(Trimmed(entry.substr(0, static_cast<size_t>(at))) + ": " + Trimmed(unfolded));
  }
  return parsed;
}

}  // namespace fuzz

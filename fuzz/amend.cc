// An amend of an arbitrary previous message. With every answer as it starts,
// the message is written back byte for byte; where the header names no type
// of the catalogue or no scope, those are given and everything after the
// header is still the same bytes. With answers edited (chosen from the
// input's length), every trailer git reads in the message is still one git
// reads, but one the edits themselves take away: a trailer in the header
// paragraph, the breaking change's trailer form (and none is checked in a
// message with a NUL byte, which git refuses).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/hints.h"
#include "commit/commit.h"
#include "support.h"

namespace {

// git's isspace, of its own table.
bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The lines of s, each with its line feed.
std::vector<std::string> Lines(const std::string& s) {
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

bool BlankLine(const std::string& line) {
  for (char c : line) {
    if (!Space(c)) {
      return false;
    }
  }
  return true;
}

// git's separator search for ":" (trailer.c): -1 for none.
long Separator(const std::string& line) {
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

std::string Trimmed(const std::string& s) {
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
std::vector<std::string> GitTrailers(std::string_view message) {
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

// Where the first paragraph (the header) ends: after its last line, before
// that line's line feed.
size_t HeaderEnd(std::string_view message) {
  size_t at = 0, end = 0;
  bool seen = false;
  while (at < message.size()) {
    size_t feed = message.find('\n', at);
    size_t stop = feed == std::string_view::npos ? message.size() : feed;
    bool blank = true;
    for (size_t i = at; i < stop; ++i) {
      blank = blank && Space(message[i]);
    }
    if (blank && seen) {
      break;
    }
    if (!blank) {
      seen = true;
      end = stop;
    }
    at = stop + 1;
  }
  return end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view message = fuzz::AsText(data, size);
  StartingPoint start = AmendFrom(message);
  auto details = [&] {
    CommitDetails d;
    const std::optional<std::string>& type = start.Answers[Field::kType];
    d.Type = fuzz::ChosenType(type ? *type : "feat");
    if (d.Type == nullptr) {
      d.Type = &commitTypes[0];
    }
    d.Scope = start.Answers[Field::kScope].value_or("s");
    d.Subject = start.Answers[Field::kSubject].value_or("s");
    d.Body = start.Answers[Field::kBody];
    d.BreakingChange = start.Answers[Field::kBreakingChange];
    d.Closes = start.Answers[Field::kCloses];
    d.Kept = start.Kept;
    d.Amended = start.Amended;
    return d;
  };
  if (message.find_first_not_of(" \t\n\r") == std::string_view::npos) {
    FUZZ_CHECK(start.Amended == nullptr || !start.Answers[Field::kSubject]);
    return 0;
  }

  // Left as it starts.
  CommitDetails unedited = details();
  std::string written = GenerateCommit(unedited);
  bool headerGiven =
      start.Answers[Field::kType] && start.Answers[Field::kScope] && start.Answers[Field::kSubject];
  if (headerGiven) {
    FUZZ_CHECK(written == message);
  } else {
    std::string_view rest = message.substr(HeaderEnd(message));
    FUZZ_CHECK(std::string_view(written).ends_with(rest));
  }

  // Edited: git's trailers stay.
  unsigned edits = static_cast<unsigned>(size % 64);
  CommitDetails d = details();
  if (edits & 1) {
    d.Subject = "edited";
  }
  if (edits & 2) {
    d.Body = (edits & 4) ? std::optional<std::string>("new body\n\tline two") : std::nullopt;
  }
  if (edits & 8) {
    d.BreakingChange = (edits & 16) ? std::optional<std::string>("a\nb") : std::nullopt;
  }
  if (edits & 32) {
    d.Closes = d.Closes ? std::optional<std::string>() : std::optional<std::string>("#1");
  }
  std::string composed = GenerateCommit(d);
  std::vector<std::string> after = GitTrailers(composed);
  bool headerTrailers = false;
  std::vector<std::string> before = GitTrailers(message);
  if (!before.empty()) {
    // A trailer in the header paragraph is the subject's, when git's
    // title is empty (blank lines first).
    std::string text(message.substr(0, message.find('\0')));
    headerTrailers =
        text.find_first_not_of(" \t\n\r") != 0 &&
        text.substr(0, text.find('\n')).find_first_not_of(" \t\r") == std::string::npos;
  }
  // git refuses a message with a NUL byte, and reads one only up to it.
  if (!headerTrailers && message.find('\0') == std::string_view::npos) {
    for (const std::string& trailer : before) {
      if ((edits & 8) && trailer.rfind("BREAKING-CHANGE:", 0) == 0) {
        continue;
      }
      size_t want = 0, got = 0;
      for (const std::string& t : before) {
        want += t == trailer;
      }
      for (const std::string& t : after) {
        got += t == trailer;
      }
      if (got < want) {
        std::fprintf(stderr, "lost trailer: %s\n", trailer.c_str());
        for (const std::string& t : after) {
          std::fprintf(stderr, "left: %s\n", t.c_str());
        }
        FUZZ_FAIL("a trailer git read is gone");
      }
    }
  }
  return 0;
}

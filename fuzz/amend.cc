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
#include "trailers.h"

namespace {

using fuzz::GitTrailers;
using fuzz::Space;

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
  StartingPoint start = StartFrom(ParseMessage(message), true);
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

// Trim, which every answer and git's report go through: cut the input into
// characters independently, and the result must be exactly what is left after
// dropping whole White_Space characters from both ends.
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz::AsText(data, size);
  const std::vector<fuzz::Unit> units = fuzz::Units(text);

  // The decoder Trim stands on agrees with the model at every unit.
  for (const fuzz::Unit& unit : units) {
    char32_t cp = 0;
    size_t n = DecodeUtf8(text.substr(unit.Begin), &cp);
    FUZZ_CHECK(n == (unit.Valid ? unit.Length : 0));
    if (unit.Valid) {
      FUZZ_CHECK(cp == unit.Cp);
      FUZZ_CHECK(IsWhiteSpace(cp) == fuzz::WhiteSpace(unit.Cp));
    }
  }

  const std::string_view kept = Trim(text);
  size_t begin = 0;
  if (!kept.empty()) {
    FUZZ_CHECK(kept.data() >= text.data() &&
               kept.data() + kept.size() <= text.data() + text.size());
    begin = static_cast<size_t>(kept.data() - text.data());
  }
  size_t end = begin + kept.size();

  // Both cuts fall between characters, and what lies outside them is white
  // space and nothing else; the first and last character kept are not.
  auto space = [](const fuzz::Unit& u) { return u.Valid && fuzz::WhiteSpace(u.Cp); };
  bool beginCut = false, endCut = false;
  for (const fuzz::Unit& unit : units) {
    size_t unitEnd = unit.Begin + unit.Length;
    beginCut = beginCut || unit.Begin == begin;
    endCut = endCut || unitEnd == end;
    if (unitEnd <= begin || unit.Begin >= end) {
      FUZZ_CHECK(space(unit));
    } else {
      FUZZ_CHECK(unit.Begin >= begin && unitEnd <= end);  // not split
    }
    if (!kept.empty() && (unit.Begin == begin || unitEnd == end)) {
      FUZZ_CHECK(!space(unit));
    }
  }
  FUZZ_CHECK(kept.empty() || (beginCut && endCut));

  // Idempotent, and the in-place form agrees.
  std::string_view again = Trim(kept);
  FUZZ_CHECK(again.data() == kept.data() && again.size() == kept.size());
  std::string copy(text);
  TrimInPlace(copy);
  FUZZ_CHECK(copy == kept);
  return 0;
}

// The type-number rule: ParseNumberInRange and ChooseType against the model's
// comparison of decimal strings, for the catalogue's size and for other
// limits, including ones next to the value itself and ones the input names.
//
// Input: the answer, then optionally a NUL and a limit, given as decimal
// digits or else as raw bytes.
#include <cstring>
#include <limits>
#include <string_view>

#include "dialogue/choice.h"
#include "support.h"

namespace {

void CheckLimit(std::string_view answer, size_t max) {
  FUZZ_CHECK(ParseNumberInRange(answer, max) == fuzz::NumberInRange(answer, max));
}

size_t LimitFrom(std::string_view extra) {
  if (!extra.empty() && extra.find_first_not_of("0123456789") == std::string_view::npos) {
    std::string_view digits = extra.substr(std::min(extra.find_first_not_of('0'), extra.size()));
    if (digits.empty()) {
      return 0;
    }
    std::string limit = fuzz::Decimal(std::numeric_limits<size_t>::max());
    if (digits.size() < limit.size() || (digits.size() == limit.size() && digits <= limit)) {
      size_t max = 0;
      for (char c : digits) {
        max = max * 10 + static_cast<size_t>(c - '0');
      }
      return max;
    }
  }
  size_t max = 0;
  std::memcpy(&max, extra.data(), std::min(extra.size(), sizeof max));
  return max;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = fuzz::AsText(data, size);
  std::string_view answer = input.substr(0, input.find('\0'));

  CheckLimit(answer, kCommitTypeCount);
  FUZZ_CHECK(ChooseType(answer) == fuzz::ChosenType(answer));

  constexpr size_t kLargest = std::numeric_limits<size_t>::max();
  for (size_t max : {size_t{0}, size_t{1}, size_t{9}, size_t{10}, kLargest, kLargest - 1}) {
    CheckLimit(answer, max);
  }
  // Where the answer names a representable value, the limits on either side.
  if (size_t value = fuzz::NumberInRange(answer, kLargest); value != 0) {
    CheckLimit(answer, value);
    CheckLimit(answer, value - 1);
    if (value != kLargest) {
      CheckLimit(answer, value + 1);
    }
  }
  if (answer.size() < input.size()) {
    CheckLimit(answer, LimitFrom(input.substr(answer.size() + 1)));
  }
  return 0;
}

// The data reader (JSON and YAML through libyaml): any input is read or
// refused without a crash, within the depth and value limits, with every
// text well-formed UTF-8; what it reads, written back as JSON, reads back
// the same, through it and through the JavaScript literal reader alike.
#include <optional>
#include <string>

#include "commit/js_literal.h"
#include "data_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<DataValue> value = ParseData(fuzz::AsText(data, size));
  if (!value.has_value()) {
    return 0;
  }
  FUZZ_CHECK(fuzz::Known(*value));  // data has no unknown part
  std::string json = fuzz::Json(*value);
  if (fuzz::gLongestKey <= fuzz::kYamlKeyLimit) {
    std::optional<DataValue> again = ParseData(json);
    FUZZ_CHECK(again.has_value() && fuzz::Same(*value, *again));
  }
  std::optional<DataValue> literal = ParseJsLiteral("module.exports = " + json);
  FUZZ_CHECK(literal.has_value() && fuzz::Same(*value, *literal));
  return 0;
}

// The JavaScript literal reader: any input is read or refused without a
// crash, within the depth and value limits, with every text well-formed
// UTF-8; a value read with no unknown part, written back as JSON, reads back
// the same, through it and through the data reader alike.
#include <optional>
#include <string>

#include "commit/js_literal.h"
#include "data_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<DataValue> value = ParseJsLiteral(fuzz::AsText(data, size));
  if (!value.has_value()) {
    return 0;
  }
  size_t values = 0;
  fuzz::CheckShape(*value, 1, &values);
  if (!fuzz::Known(*value)) {
    return 0;
  }
  std::string json = fuzz::Json(*value);
  std::optional<DataValue> literal = ParseJsLiteral("export default " + json + ";");
  FUZZ_CHECK(literal.has_value() && fuzz::Same(*value, *literal));
  if (fuzz::gLongestKey <= fuzz::kYamlKeyLimit) {
    std::optional<DataValue> again = ParseData(json);
    FUZZ_CHECK(again.has_value() && fuzz::Same(*value, *again));
  }
  return 0;
}

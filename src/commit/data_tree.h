#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A value read from a repository's data file (JSON, YAML) or from the literal
// part of a JavaScript one: what the rest of the program looks at, with no
// trace of the library that read it.
struct DataValue {
  enum class Kind {
    kNull,
    kBool,
    kNumber,
    kString,
    kList,
    kMap,
    kUnknown,  // there, but not data (a call, a function, a name in code)
  };
  Kind Type = Kind::kNull;
  bool Bool = false;
  double Number = 0;
  std::string Text;  // a string's text; a number as written
  // A list's items; a map's values, in the order first written, each key
  // once (a later one replaces the value, as in JavaScript).
  std::vector<DataValue> Items;
  std::vector<std::string> Keys;  // a map's keys, beside Items
  // Some members of this list or map could not be read (a spread of a
  // variable, a computed key): the ones present are known, others may exist.
  bool Partial = false;

  bool Is(Kind kind) const { return Type == kind; }
  // The value of key in a map; nullptr when absent or not a map.
  const DataValue* Find(std::string_view key) const;
  // Adds key's value to a map, or replaces the one already there.
  void Set(std::string key, DataValue value);
};

// Builds a map key by key, in time linear in its size.
class MapBuilder {
 public:
  void Set(std::string key, DataValue value);
  // The map built; the builder is empty again.
  DataValue Take();
  std::size_t Size() const { return map_.Keys.size(); }

 private:
  DataValue map_{.Type = DataValue::Kind::kMap};
  std::unordered_map<std::string, std::size_t> index_;
};

// Nesting deeper than this makes a text unreadable, for every reader: no
// configuration comes near it, and it keeps the readers' stacks small.
inline constexpr int kMaxDataDepth = 64;
// No more values than this in one text (YAML aliases can repeat a part).
inline constexpr std::size_t kMaxDataValues = 100000;

// The value of a JSON or YAML text (JSON is read as the YAML it is); nothing
// when the text is not well formed, holds more than one document, nests
// deeper than kMaxDataDepth or cannot be read because the YAML library is
// missing. A text of only comments or spaces is null. The library is loaded
// on the first call.
std::optional<DataValue> ParseData(std::string_view text);

// The value of a decimal number (digits, a point, an exponent; the callers
// check the form), nothing when it is out of range. Through the C library's
// strtod rather than std::from_chars, whose floating-point form brings
// libstdc++'s locale machinery and libm into every start of the program.
std::optional<double> DecimalNumber(std::string_view text);

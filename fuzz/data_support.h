#pragma once

// What the two readers' fuzz targets share: a JSON text of a value, written
// apart from the readers, so that each value read can be read back by both,
// and the checks every value read must pass.

#include <algorithm>
#include <cstdio>
#include <string>

#include "commit/data_tree.h"
#include "support.h"

namespace fuzz {

// The longest key Json wrote last, as written: YAML takes a key of at most
// 1024 characters, so the data reader reads back only texts whose keys fit.
inline size_t gLongestKey = 0;
inline constexpr size_t kYamlKeyLimit = 1024;

// Whether v holds no unknown part.
inline bool Known(const DataValue& v) {
  if (v.Is(DataValue::Kind::kUnknown) || v.Partial) {
    return false;
  }
  for (const DataValue& item : v.Items) {
    if (!Known(item)) {
      return false;
    }
  }
  return true;
}

inline void AppendJsonString(std::string* out, std::string_view s) {
  *out += '"';
  for (const Unit& u : Units(s)) {
    FUZZ_CHECK(u.Valid);  // every text read is well-formed UTF-8
    uint32_t cp = u.Cp;
    if (cp == '"' || cp == '\\') {
      *out += '\\';
      *out += static_cast<char>(cp);
    } else if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0) || cp == 0x2028 || cp == 0x2029 ||
               cp == 0xfeff || cp == 0xfffe || cp == 0xffff) {
      // What YAML or JavaScript would take as a line end or a mark, escaped.
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(cp));
      *out += buffer;
    } else {
      out->append(s.substr(u.Begin, u.Length));
    }
  }
  *out += '"';
}

// v as JSON; v must be known. Counts the values and checks the depth.
inline void AppendJson(std::string* out, const DataValue& v, int depth, size_t* values) {
  FUZZ_CHECK(depth <= kMaxDataDepth);
  FUZZ_CHECK(++*values <= kMaxDataValues);
  switch (v.Type) {
    case DataValue::Kind::kNull:
      *out += "null";
      return;
    case DataValue::Kind::kBool:
      *out += v.Bool ? "true" : "false";
      return;
    case DataValue::Kind::kNumber: {
      FUZZ_CHECK(v.Number - v.Number == 0);  // finite
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.17g", v.Number);
      *out += buffer;
      return;
    }
    case DataValue::Kind::kString:
      AppendJsonString(out, v.Text);
      return;
    case DataValue::Kind::kList:
      FUZZ_CHECK(v.Keys.empty());
      *out += '[';
      for (size_t i = 0; i < v.Items.size(); ++i) {
        *out += i > 0 ? "," : "";
        AppendJson(out, v.Items[i], depth + 1, values);
      }
      *out += ']';
      return;
    case DataValue::Kind::kMap:
      FUZZ_CHECK(v.Keys.size() == v.Items.size());
      *out += '{';
      for (size_t i = 0; i < v.Items.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
          FUZZ_CHECK(v.Keys[j] != v.Keys[i]);  // each key once
        }
        *out += i > 0 ? "," : "";
        size_t before = out->size();
        AppendJsonString(out, v.Keys[i]);
        gLongestKey = std::max(gLongestKey, out->size() - before);
        *out += ':';
        AppendJson(out, v.Items[i], depth + 1, values);
      }
      *out += '}';
      return;
    case DataValue::Kind::kUnknown:
      FUZZ_FAIL("an unknown value written as JSON");
  }
}

inline std::string Json(const DataValue& v) {
  gLongestKey = 0;
  std::string out;
  size_t values = 0;
  AppendJson(&out, v, 1, &values);
  return out;
}

// Whether two values are the same data (a number's text as written aside).
inline bool Same(const DataValue& a, const DataValue& b) {
  if (a.Type != b.Type || a.Partial != b.Partial || a.Keys != b.Keys ||
      a.Items.size() != b.Items.size()) {
    return false;
  }
  switch (a.Type) {
    case DataValue::Kind::kBool:
      return a.Bool == b.Bool;
    case DataValue::Kind::kNumber:
      return a.Number == b.Number;
    case DataValue::Kind::kString:
      return a.Text == b.Text;
    default:
      break;
  }
  for (size_t i = 0; i < a.Items.size(); ++i) {
    if (!Same(a.Items[i], b.Items[i])) {
      return false;
    }
  }
  return true;
}

// Walks a value with unknown parts, checking the texts and the limits.
inline void CheckShape(const DataValue& v, int depth, size_t* values) {
  FUZZ_CHECK(depth <= kMaxDataDepth);
  FUZZ_CHECK(++*values <= kMaxDataValues);
  FUZZ_CHECK(v.Is(DataValue::Kind::kMap) ? v.Keys.size() == v.Items.size() : v.Keys.empty());
  std::string ignored;
  if (v.Is(DataValue::Kind::kString)) {
    AppendJsonString(&ignored, v.Text);
  }
  for (const std::string& key : v.Keys) {
    AppendJsonString(&ignored, key);
  }
  for (const DataValue& item : v.Items) {
    CheckShape(item, depth + 1, values);
  }
}

}  // namespace fuzz

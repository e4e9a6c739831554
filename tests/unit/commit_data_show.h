#pragma once

#include <cstdio>
#include <string>

#include "commit/data_tree.h"

// A compact text of a value, to compare trees in one line: null, true, 1.5,
// "s", [a,b], {k:v}, ? for unknown.
inline std::string Show(const DataValue& v) {
  switch (v.Type) {
    case DataValue::Kind::kNull:
      return "null";
    case DataValue::Kind::kBool:
      return v.Bool ? "true" : "false";
    case DataValue::Kind::kNumber: {
      char n[32];
      std::snprintf(n, sizeof n, "%g", v.Number);
      return n;
    }
    case DataValue::Kind::kString:
      return std::string(1, '"').append(v.Text).append(1, '"');
    case DataValue::Kind::kUnknown:
      return "?";
    case DataValue::Kind::kList: {
      std::string out = "[";
      for (std::size_t i = 0; i < v.Items.size(); ++i) {
        out += i > 0 ? "," : "";
        out += Show(v.Items[i]);
      }
      return out + (v.Partial ? ",...]" : "]");
    }
    case DataValue::Kind::kMap: {
      std::string out = "{";
      for (std::size_t i = 0; i < v.Items.size(); ++i) {
        out += i > 0 ? "," : "";
        out += v.Keys[i];
        out += ':';
        out += Show(v.Items[i]);
      }
      return out + (v.Partial ? ",...}" : "}");
    }
  }
  return "";
}

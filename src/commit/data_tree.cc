#include "commit/data_tree.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include <yaml.h>

#include "base/library.h"

const DataValue* DataValue::Find(std::string_view key) const {
  if (Type != Kind::kMap) {
    return nullptr;
  }
  for (std::size_t i = 0; i < Keys.size(); ++i) {
    if (Keys[i] == key) {
      return &Items[i];
    }
  }
  return nullptr;
}

void DataValue::Set(std::string key, DataValue value) {
  for (std::size_t i = 0; i < Keys.size(); ++i) {
    if (Keys[i] == key) {
      Items[i] = std::move(value);
      return;
    }
  }
  Keys.push_back(std::move(key));
  Items.push_back(std::move(value));
}

void MapBuilder::Set(std::string key, DataValue value) {
  auto [at, added] = index_.try_emplace(key, map_.Keys.size());
  if (!added) {
    map_.Items[at->second] = std::move(value);
    return;
  }
  map_.Keys.push_back(std::move(key));
  map_.Items.push_back(std::move(value));
}

DataValue MapBuilder::Take() {
  DataValue map = std::move(map_);
  map_ = DataValue{.Type = DataValue::Kind::kMap};
  index_.clear();
  return map;
}

namespace {

// libyaml's calls: loaded by soname, so that only a run that found a data
// file maps the library; a static build links them in.
struct YamlCalls {
  decltype(&yaml_parser_initialize) initialize;
  decltype(&yaml_parser_set_input_string) setInput;
  decltype(&yaml_parser_parse) parse;
  decltype(&yaml_event_delete) deleteEvent;
  decltype(&yaml_parser_delete) deleteParser;
};

const YamlCalls* LoadYaml() {
  static bool ok = false;
  static const YamlCalls calls = [] {
    YamlCalls c{};
#ifdef GIT_CMSG_YAML_SONAME
    void* lib = OpenLibrary(GIT_CMSG_YAML_SONAME);
    ok = FindCall(lib, "yaml_parser_initialize", &c.initialize) &&
         FindCall(lib, "yaml_parser_set_input_string", &c.setInput) &&
         FindCall(lib, "yaml_parser_parse", &c.parse) &&
         FindCall(lib, "yaml_event_delete", &c.deleteEvent) &&
         FindCall(lib, "yaml_parser_delete", &c.deleteParser);
#else
    c = YamlCalls{yaml_parser_initialize, yaml_parser_set_input_string, yaml_parser_parse,
                  yaml_event_delete, yaml_parser_delete};
    ok = true;
#endif
    return c;
  }();
  return ok ? &calls : nullptr;
}

bool IsDigits(std::string_view s, bool hex) {
  if (s.empty()) {
    return false;
  }
  for (char c : s) {
    bool digit = c >= '0' && c <= '9';
    if (hex) {
      digit = digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    if (!digit) {
      return false;
    }
  }
  return true;
}

// A plain scalar's value by YAML 1.2's core schema, as JavaScript's YAML
// readers resolve it: null, a boolean, a number, or the text itself.
DataValue ResolvePlain(std::string_view text) {
  DataValue v;
  if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") {
    return v;
  }
  if (text == "true" || text == "True" || text == "TRUE" || text == "false" || text == "False" ||
      text == "FALSE") {
    v.Type = DataValue::Kind::kBool;
    v.Bool = text[0] == 't' || text[0] == 'T';
    return v;
  }
  std::string_view s = text;
  std::string_view unsigned_part = s.substr(s[0] == '-' || s[0] == '+' ? 1 : 0);
  bool negative = s[0] == '-';
  int base = 0;
  if (unsigned_part.starts_with("0x") && IsDigits(unsigned_part.substr(2), true)) {
    base = 16;
  } else if (unsigned_part.starts_with("0o") && IsDigits(unsigned_part.substr(2), false)) {
    base = 8;
  } else if (unsigned_part.starts_with("0b") && IsDigits(unsigned_part.substr(2), false)) {
    base = 2;
  }
  if (base != 0) {
    unsigned long long n = 0;
    std::string_view digits = unsigned_part.substr(2);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n, base);
    if (ec == std::errc() && end == digits.data() + digits.size()) {
      v.Type = DataValue::Kind::kNumber;
      v.Number = negative ? -static_cast<double>(n) : static_cast<double>(n);
      v.Text = std::string(text);
      return v;
    }
  }
  // Decimal integers and floats: digits, one point, an exponent.
  bool digits = false;
  bool ok = !unsigned_part.empty();
  std::size_t i = 0;
  while (i < unsigned_part.size() && unsigned_part[i] >= '0' && unsigned_part[i] <= '9') {
    ++i;
    digits = true;
  }
  if (i < unsigned_part.size() && unsigned_part[i] == '.') {
    ++i;
    while (i < unsigned_part.size() && unsigned_part[i] >= '0' && unsigned_part[i] <= '9') {
      ++i;
      digits = true;
    }
  }
  if (digits && i < unsigned_part.size() && (unsigned_part[i] == 'e' || unsigned_part[i] == 'E')) {
    ++i;
    if (i < unsigned_part.size() && (unsigned_part[i] == '-' || unsigned_part[i] == '+')) {
      ++i;
    }
    ok = IsDigits(unsigned_part.substr(i), false);
    i = unsigned_part.size();
  }
  if (ok && digits && i == unsigned_part.size()) {
    std::string_view number = s.substr(s[0] == '+' ? 1 : 0);
    if (std::optional<double> n = DecimalNumber(number)) {
      v.Type = DataValue::Kind::kNumber;
      v.Number = *n;
      v.Text = std::string(text);
      return v;
    }
  }
  v.Type = DataValue::Kind::kString;
  v.Text = std::string(text);
  return v;
}

// One collection being read: its values so far and, in a map, the key
// waiting for its value.
struct Frame {
  bool IsMap = false;
  DataValue List{.Type = DataValue::Kind::kList};
  MapBuilder Map;
  std::optional<std::string> Key;
  std::string Anchor;
};

class TreeBuilder {
 public:
  // Adds a finished value where it belongs; false when the text cannot be
  // read (a key that is not a scalar, too many values).
  bool Add(DataValue value, const char* anchor, bool scalar) {
    if (++count_ > kMaxDataValues) {
      return false;
    }
    if (anchor != nullptr) {
      anchors_[anchor] = value;
    }
    if (stack_.empty()) {
      if (root_.has_value()) {
        return false;
      }
      root_ = std::move(value);
      return true;
    }
    Frame& top = stack_.back();
    if (!top.IsMap) {
      top.List.Items.push_back(std::move(value));
      return true;
    }
    if (!top.Key.has_value()) {
      if (!scalar) {
        return false;
      }
      // A key is a string in JavaScript: null as "null", numbers as written.
      top.Key = value.Is(DataValue::Kind::kNull)   ? std::string("null")
                : value.Is(DataValue::Kind::kBool) ? std::string(value.Bool ? "true" : "false")
                                                   : std::move(value.Text);
      return true;
    }
    top.Map.Set(std::move(*top.Key), std::move(value));
    top.Key.reset();
    return true;
  }

  bool Open(bool map, const char* anchor) {
    if (stack_.size() >= static_cast<std::size_t>(kMaxDataDepth)) {
      return false;
    }
    stack_.emplace_back();
    stack_.back().IsMap = map;
    if (anchor != nullptr) {
      stack_.back().Anchor = anchor;
    }
    return true;
  }

  bool Close() {
    if (stack_.empty()) {
      return false;
    }
    Frame top = std::move(stack_.back());
    stack_.pop_back();
    DataValue value = top.IsMap ? top.Map.Take() : std::move(top.List);
    return Add(std::move(value), top.Anchor.empty() ? nullptr : top.Anchor.c_str(), false);
  }

  bool Alias(const char* anchor) {
    auto it = anchors_.find(anchor);
    if (it == anchors_.end()) {
      return false;
    }
    // A repeated part counts as many values as it holds.
    count_ += Count(it->second);
    if (count_ > kMaxDataValues) {
      return false;
    }
    DataValue copy = it->second;
    bool scalar = !copy.Is(DataValue::Kind::kList) && !copy.Is(DataValue::Kind::kMap);
    return Add(std::move(copy), nullptr, scalar);
  }

  std::optional<DataValue> Root() {
    if (!stack_.empty()) {
      return std::nullopt;
    }
    return root_.has_value() ? std::move(root_) : DataValue{};
  }

 private:
  static std::size_t Count(const DataValue& v) {
    std::size_t n = 1;
    for (const DataValue& item : v.Items) {
      n += Count(item);
    }
    return n;
  }

  std::vector<Frame> stack_;
  std::optional<DataValue> root_;
  std::map<std::string, DataValue, std::less<>> anchors_;
  std::size_t count_ = 0;
};

std::string ScalarText(const yaml_event_t& event) {
  return std::string(reinterpret_cast<const char*>(event.data.scalar.value),
                     event.data.scalar.length);
}

const char* AnchorOf(const yaml_char_t* anchor) { return reinterpret_cast<const char*>(anchor); }

}  // namespace

std::optional<DataValue> ParseData(std::string_view text) {
  const YamlCalls* yaml = LoadYaml();
  if (yaml == nullptr) {
    return std::nullopt;
  }
  yaml_parser_t parser;
  if (yaml->initialize(&parser) == 0) {
    return std::nullopt;
  }
  // libyaml asserts on a null input, which an empty view may hold.
  static const unsigned char kNothing[1] = {0};
  yaml->setInput(&parser,
                 text.empty() ? kNothing : reinterpret_cast<const unsigned char*>(text.data()),
                 text.size());
  TreeBuilder tree;
  int documents = 0;
  bool ok = true;
  bool done = false;
  while (ok && !done) {
    yaml_event_t event;
    if (yaml->parse(&parser, &event) == 0) {
      ok = false;
      break;
    }
    switch (event.type) {
      case YAML_STREAM_END_EVENT:
        done = true;
        break;
      case YAML_DOCUMENT_START_EVENT:
        // One document, as the linter's YAML reader accepts.
        ok = ++documents == 1;
        break;
      case YAML_SCALAR_EVENT: {
        std::string value = ScalarText(event);
        const char* tag = reinterpret_cast<const char*>(event.data.scalar.tag);
        bool plain = event.data.scalar.style == YAML_PLAIN_SCALAR_STYLE &&
                     (tag == nullptr || std::strcmp(tag, "!") != 0) &&
                     (tag == nullptr || std::strcmp(tag, YAML_STR_TAG) != 0);
        DataValue v;
        if (plain) {
          v = ResolvePlain(value);
        } else {
          v.Type = DataValue::Kind::kString;
          v.Text = std::move(value);
        }
        ok = tree.Add(std::move(v), AnchorOf(event.data.scalar.anchor), true);
        break;
      }
      case YAML_SEQUENCE_START_EVENT:
        ok = tree.Open(false, AnchorOf(event.data.sequence_start.anchor));
        break;
      case YAML_MAPPING_START_EVENT:
        ok = tree.Open(true, AnchorOf(event.data.mapping_start.anchor));
        break;
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        ok = tree.Close();
        break;
      case YAML_ALIAS_EVENT:
        ok = tree.Alias(AnchorOf(event.data.alias.anchor));
        break;
      default:
        break;
    }
    yaml->deleteEvent(&event);
  }
  yaml->deleteParser(&parser);
  if (!ok) {
    return std::nullopt;
  }
  return tree.Root();
}

std::optional<double> DecimalNumber(std::string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  std::string copy(text);  // strtod reads up to a NUL
  char* end = nullptr;
  errno = 0;
  double n = std::strtod(copy.c_str(), &end);
  if (errno == ERANGE || end != copy.c_str() + copy.size()) {
    return std::nullopt;
  }
  return n;
}

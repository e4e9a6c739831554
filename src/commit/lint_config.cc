#include "commit/lint_config.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "commit/js_literal.h"

namespace {

using Kind = DataValue::Kind;

bool EndsWith(std::string_view s, std::string_view tail) { return s.ends_with(tail); }

DataValue String(std::string_view text) {
  return DataValue{.Type = Kind::kString, .Text = std::string(text)};
}

// Whether v holds nothing that could not be read.
bool Known(const DataValue& v) {
  if (v.Is(Kind::kUnknown) || v.Partial) {
    return false;
  }
  for (const DataValue& item : v.Items) {
    if (!Known(item)) {
      return false;
    }
  }
  return true;
}

bool IsJsName(std::string_view name) {
  for (const char* tail : {".js", ".cjs", ".mjs", ".ts", ".cts", ".mts"}) {
    if (EndsWith(name, tail)) {
      return true;
    }
  }
  return false;
}

// The configuration in what a file's reader returned.
ConfigRead FromValue(std::optional<DataValue> value) {
  ConfigRead read;
  if (!value.has_value() || value->Is(Kind::kUnknown)) {
    read.State = ConfigRead::kUnreadable;
  } else if (value->Is(Kind::kNull)) {
    read.State = ConfigRead::kEmpty;  // the linter passes it over
  } else if (!value->Is(Kind::kMap)) {
    read.State = ConfigRead::kUnreadable;  // the linter refuses it
  } else {
    read.State = ConfigRead::kRead;
    read.Value = std::move(*value);
  }
  return read;
}

}  // namespace

ConfigRead ReadConfigText(std::string_view name, std::string_view text) {
  if (name == "package.json" || name == "package.yaml") {
    std::optional<DataValue> manifest = ParseData(text);
    if (!manifest.has_value()) {
      return ConfigRead{.State = ConfigRead::kUnreadable};
    }
    const DataValue* config = manifest->Find("commitlint");
    if (config == nullptr) {
      return ConfigRead{};
    }
    return FromValue(*config);
  }
  if (IsJsName(name)) {
    return FromValue(ParseJsLiteral(text));
  }
  // .commitlintrc is YAML, or JSON read as the YAML it is.
  return FromValue(ParseData(text));
}

void MergeConfig(DataValue* into, const DataValue& from) {
  if (!from.Is(Kind::kMap)) {
    // Whatever a file computes there, the value before it is the best guess.
    if (Known(from)) {
      *into = from;
    }
    return;
  }
  if (!into->Is(Kind::kMap)) {
    *into = DataValue{.Type = Kind::kMap};
  }
  // Keys looked up by a table, so that merging stays linear in their number;
  // the room reserved first keeps the keys it views where they are.
  into->Keys.reserve(into->Keys.size() + from.Keys.size());
  into->Items.reserve(into->Items.size() + from.Items.size());
  std::unordered_map<std::string_view, std::size_t> index;
  for (std::size_t j = 0; j < into->Keys.size(); ++j) {
    index.emplace(into->Keys[j], j);
  }
  for (std::size_t i = 0; i < from.Keys.size(); ++i) {
    const DataValue& value = from.Items[i];
    auto at = index.find(from.Keys[i]);
    if (at != index.end()) {
      MergeConfig(&into->Items[at->second], value);
    } else if (value.Is(Kind::kMap) || Known(value)) {
      DataValue fresh;
      MergeConfig(&fresh, value);
      into->Keys.push_back(from.Keys[i]);
      into->Items.push_back(std::move(fresh));  // from holds each key once
    }
  }
}

std::optional<LintRule> RuleOf(const DataValue& value) {
  if (!value.Is(Kind::kList) || !Known(value) || value.Items.empty() || value.Items.size() > 3) {
    return std::nullopt;
  }
  const DataValue& level = value.Items[0];
  if (!level.Is(Kind::kNumber) || !(level.Number == 0 || level.Number == 1 || level.Number == 2)) {
    return std::nullopt;
  }
  LintRule rule;
  rule.Level = static_cast<RuleLevel>(static_cast<int>(level.Number));
  if (value.Items.size() >= 2) {
    const DataValue& when = value.Items[1];
    if (!when.Is(Kind::kString) || (when.Text != "always" && when.Text != "never")) {
      return std::nullopt;
    }
    rule.Always = when.Text == "always";
  }
  if (value.Items.size() == 3) {
    const DataValue& v = value.Items[2];
    if (v.Is(Kind::kNumber)) {
      // Limits are whole numbers; anything past what a length can be is no
      // limit at all.
      if (v.Number >= -1e15 && v.Number <= 1e15) {
        rule.Number = static_cast<long long>(v.Number);
      }
    } else if (v.Is(Kind::kString)) {
      rule.Words.push_back(v.Text);
    } else if (v.Is(Kind::kList)) {
      for (const DataValue& word : v.Items) {
        if (word.Is(Kind::kString)) {
          rule.Words.push_back(word.Text);
        }
      }
    }
  }
  return rule;
}

namespace {

struct BuiltInRule {
  const char* Name;
  int Level;
  bool Always;
  long long Number;  // -1: none
  std::initializer_list<const char*> Words;
};

DataValue RulesValue(std::initializer_list<BuiltInRule> rules) {
  MapBuilder map;
  for (const BuiltInRule& r : rules) {
    DataValue rule{.Type = Kind::kList};
    rule.Items.push_back(DataValue{.Type = Kind::kNumber, .Number = static_cast<double>(r.Level)});
    rule.Items.push_back(String(r.Always ? "always" : "never"));
    if (r.Number >= 0) {
      rule.Items.push_back(
          DataValue{.Type = Kind::kNumber, .Number = static_cast<double>(r.Number)});
    } else if (r.Words.size() == 1) {
      rule.Items.push_back(String(*r.Words.begin()));
    } else if (r.Words.size() > 0) {
      DataValue words{.Type = Kind::kList};
      for (const char* w : r.Words) {
        words.Items.push_back(String(w));
      }
      rule.Items.push_back(std::move(words));
    }
    map.Set(r.Name, std::move(rule));
  }
  MapBuilder config;
  config.Set("rules", map.Take());
  return config.Take();
}

constexpr std::initializer_list<const char*> kNone = {};
constexpr std::initializer_list<const char*> kSubjectCases = {"sentence-case", "start-case",
                                                              "pascal-case", "upper-case"};

}  // namespace

// The rules of the releases current when this was written:
// @commitlint/config-conventional 21.3.0 and @commitlint/config-angular 21.2.4
// (with @commitlint/config-angular-type-enum 21.0.1).
std::optional<DataValue> BuiltInShared(std::string_view package) {
  if (package == "@commitlint/config-conventional") {
    return RulesValue({
        {"body-leading-blank", 1, true, -1, kNone},
        {"body-max-line-length", 2, true, 100, kNone},
        {"footer-leading-blank", 1, true, -1, kNone},
        {"footer-max-line-length", 2, true, 100, kNone},
        {"header-breaking-change", 2, false, -1, kNone},
        {"header-max-length", 2, true, 100, kNone},
        {"header-trim", 2, true, -1, kNone},
        {"subject-case", 2, false, -1, kSubjectCases},
        {"subject-empty", 2, false, -1, kNone},
        {"subject-full-stop", 2, false, -1, {"."}},
        {"type-case", 2, true, -1, {"lower-case"}},
        {"type-empty", 2, false, -1, kNone},
        {"type-enum",
         2,
         true,
         -1,
         {"build", "chore", "ci", "docs", "feat", "fix", "perf", "refactor", "revert", "style",
          "test"}},
    });
  }
  if (package == "@commitlint/config-angular") {
    return RulesValue({
        {"subject-exclamation-mark", 2, false, -1, kNone},
        {"body-leading-blank", 1, true, -1, kNone},
        {"footer-leading-blank", 1, true, -1, kNone},
        {"header-max-length", 2, true, 72, kNone},
        {"scope-case", 2, true, -1, {"lower-case"}},
        {"subject-case", 2, false, -1, kSubjectCases},
        {"subject-empty", 2, false, -1, kNone},
        {"subject-full-stop", 2, false, -1, {"."}},
        {"type-case", 2, true, -1, {"lower-case"}},
        {"type-empty", 2, false, -1, kNone},
        {"type-enum",
         2,
         true,
         -1,
         {"build", "ci", "docs", "feat", "fix", "perf", "refactor", "revert", "style", "test"}},
    });
  }
  return std::nullopt;
}

namespace {

// The package name and the path inside it of a bare specifier:
// "@a/b/c.js" -> "@a/b", "c.js".
std::pair<std::string, std::string> SplitSpecifier(std::string_view spec) {
  std::size_t slash = spec.find('/');
  if (spec.starts_with('@') && slash != std::string_view::npos) {
    slash = spec.find('/', slash + 1);
  }
  if (slash == std::string_view::npos) {
    return {std::string(spec), ""};
  }
  return {std::string(spec.substr(0, slash)), std::string(spec.substr(slash + 1))};
}

// The target of an "exports" entry under the conditions the linter's loader
// sets (import, node) and the default.
std::optional<std::string> ExportTarget(const DataValue& entry, int depth = 0) {
  if (depth > 8) {
    return std::nullopt;
  }
  if (entry.Is(Kind::kString)) {
    return entry.Text;
  }
  if (entry.Is(Kind::kList)) {
    for (const DataValue& item : entry.Items) {
      if (std::optional<std::string> t = ExportTarget(item, depth + 1)) {
        return t;
      }
    }
    return std::nullopt;
  }
  if (entry.Is(Kind::kMap)) {
    for (std::size_t i = 0; i < entry.Keys.size(); ++i) {
      const std::string& key = entry.Keys[i];
      if (key == "import" || key == "node" || key == "default") {
        if (std::optional<std::string> t = ExportTarget(entry.Items[i], depth + 1)) {
          return t;
        }
      }
    }
  }
  return std::nullopt;
}

// The first of path with each suffix that is a file.
std::optional<std::string> FirstFile(const TreeFiles& files, const std::string& path,
                                     std::initializer_list<const char*> suffixes) {
  for (const char* suffix : suffixes) {
    std::string candidate = path + suffix;
    if (files.IsFile(candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

// The file a package's folder gives for subpath ("" for the package itself):
// its exports, else its main, else index.js, as Node resolves them.
std::optional<std::string> PackageEntry(const TreeFiles& files, const std::string& folder,
                                        const std::string& subpath) {
  TreeFiles::File manifestFile = files.Read(JoinPath(folder, "package.json"));
  std::optional<DataValue> manifest;
  if (manifestFile.State == TreeFiles::Status::kRead) {
    manifest = ParseData(manifestFile.Text);
  }
  const DataValue* exports = manifest.has_value() ? manifest->Find("exports") : nullptr;
  if (exports != nullptr && !exports->Is(Kind::kNull)) {
    std::string key = subpath.empty() ? "." : "./" + subpath;
    const DataValue* entry = nullptr;
    bool subpaths =
        exports->Is(Kind::kMap) && !exports->Keys.empty() && exports->Keys.front().starts_with('.');
    if (subpaths) {
      for (const char* suffix : {"", ".js", ".json"}) {
        entry = exports->Find(key + (subpath.empty() ? "" : suffix));
        if (entry != nullptr) {
          break;
        }
      }
    } else if (subpath.empty()) {
      entry = exports;
    }
    std::optional<std::string> target =
        entry != nullptr ? ExportTarget(*entry) : std::optional<std::string>();
    if (!target.has_value() || !target->starts_with("./")) {
      return std::nullopt;
    }
    std::string path = JoinPath(folder, target->substr(2));
    return files.IsFile(path) ? std::optional<std::string>(path) : std::nullopt;
  }
  if (!subpath.empty()) {
    return FirstFile(files, JoinPath(folder, subpath), {"", ".js", ".json", "/index.js"});
  }
  const DataValue* main = manifest.has_value() ? manifest->Find("main") : nullptr;
  if (main != nullptr && main->Is(Kind::kString) && !main->Text.empty()) {
    std::string path = JoinPath(folder, main->Text);
    if (std::optional<std::string> file =
            FirstFile(files, path, {"", ".js", ".json", "/index.js", "/index.json"})) {
      return file;
    }
  }
  return FirstFile(files, JoinPath(folder, "index"), {".js", ".json"});
}

// The file specifier names from the folder dir, as the linter's resolver
// finds it: a path relative to dir, or a package in the node_modules of dir
// or a folder above it inside the work tree.
std::optional<std::string> ResolveSpecifier(const TreeFiles& files, const std::string& dir,
                                            std::string_view spec) {
  if (spec.empty()) {
    return std::nullopt;
  }
  if (spec.starts_with('.') || spec.starts_with('/')) {
    std::string path = spec.starts_with('/') ? std::string(spec) : JoinPath(dir, spec);
    return FirstFile(files, path, {"", ".js", ".json", "/index.js", "/index.json"});
  }
  auto [package, subpath] = SplitSpecifier(spec);
  std::string folder = dir;
  for (;;) {
    std::string candidate = JoinPath(JoinPath(folder, "node_modules"), package);
    if (files.IsFolder(candidate)) {
      return PackageEntry(files, candidate, subpath);
    }
    if (folder == files.Top() || folder.size() <= files.Top().size()) {
      return std::nullopt;
    }
    folder = ParentPath(folder);
  }
}

// The package name the linter makes of an extends entry: "conventional" ->
// "commitlint-config-conventional", "@scope" -> "@scope/commitlint-config".
std::string ConfigId(std::string_view raw, std::string_view prefix) {
  if (raw.starts_with('@')) {
    return raw.find('/') != std::string_view::npos ? std::string(raw)
                                                   : std::string(raw) + "/" + std::string(prefix);
  }
  if (raw.starts_with('.') || raw.starts_with('/')) {
    return std::string(raw);
  }
  return std::string(prefix) + "-" + std::string(raw);
}

}  // namespace

SharedRead ReadShared(const TreeFiles& files, const std::string& dir, std::string_view raw) {
  std::string id = ConfigId(raw, "commitlint-config");
  std::optional<std::string> path = ResolveSpecifier(files, dir, id);
  if (!path.has_value()) {
    path = ResolveSpecifier(files, dir, ConfigId(raw, "conventional-changelog-lint-config"));
  }
  SharedRead shared{.Dir = dir};
  if (path.has_value()) {
    shared.Dir = ParentPath(*path);
    TreeFiles::File file = files.Read(*path);
    if (file.State == TreeFiles::Status::kRead) {
      shared.Read = EndsWith(*path, ".json") ? FromValue(ParseData(file.Text))
                                             : FromValue(ParseJsLiteral(file.Text));
    } else {
      shared.Read.State = ConfigRead::kUnreadable;
    }
  } else {
    shared.Read.State = ConfigRead::kUnreadable;
  }
  // A common configuration not installed, or installed in a form that
  // computes some of it: the built-in copy fills what was not read.
  std::optional<DataValue> builtIn = BuiltInShared(SplitSpecifier(id).first);
  if (builtIn.has_value() && shared.Read.State != ConfigRead::kRead) {
    shared.Read = ConfigRead{.State = ConfigRead::kRead, .Value = std::move(*builtIn)};
  } else if (builtIn.has_value() && !Known(shared.Read.Value)) {
    MergeConfig(&*builtIn, shared.Read.Value);
    shared.Read.Value = std::move(*builtIn);
  }
  return shared;
}

namespace {

constexpr int kMaxExtendsDepth = 8;
// Shared configurations read for one configuration at most: a file that
// extends itself many times over stops here.
constexpr int kMaxSharedReads = 32;

// Whether the parts of config that give rules were all read.
bool RulesKnown(const DataValue& config) {
  if (config.Partial) {
    return false;
  }
  const DataValue* rules = config.Find("rules");
  if (rules != nullptr && (rules->Partial || !rules->Is(Kind::kMap))) {
    return false;
  }
  if (rules != nullptr) {
    for (const DataValue& rule : rules->Items) {
      if (!RuleOf(rule).has_value()) {
        return false;
      }
    }
  }
  const DataValue* extends = config.Find("extends");
  return extends == nullptr || Known(*extends);
}

// The configurations config extends, in the order the linter merges them
// (each one's own extends before it), into layers.
void CollectExtends(const TreeFiles& files, const std::string& dir, const DataValue& config,
                    int depth, int* reads, std::vector<DataValue>* layers, Conventions* out) {
  const DataValue* extends = config.Find("extends");
  if (extends == nullptr) {
    return;
  }
  std::vector<const DataValue*> names;
  if (extends->Is(Kind::kList)) {
    for (const DataValue& item : extends->Items) {
      names.push_back(&item);
    }
  } else {
    names.push_back(extends);
  }
  for (const DataValue* name : names) {
    if (!name->Is(Kind::kString)) {
      out->Partly = true;
      continue;
    }
    if (depth >= kMaxExtendsDepth || *reads >= kMaxSharedReads) {
      out->Partly = true;
      return;
    }
    ++*reads;
    SharedRead shared = ReadShared(files, dir, name->Text);
    if (shared.Read.State != ConfigRead::kRead) {
      if (std::find(out->Unread.begin(), out->Unread.end(), name->Text) == out->Unread.end()) {
        out->Unread.push_back(name->Text);
      }
      continue;
    }
    if (!RulesKnown(shared.Read.Value)) {
      out->Partly = true;
    }
    CollectExtends(files, shared.Dir, shared.Read.Value, depth + 1, reads, layers, out);
    layers->push_back(std::move(shared.Read.Value));
  }
}

}  // namespace

void ResolveConfig(const TreeFiles& files, const std::string& dir, DataValue config,
                   Conventions* out) {
  if (!RulesKnown(config)) {
    out->Partly = true;
  }
  std::vector<DataValue> layers;
  int reads = 0;
  CollectExtends(files, dir, config, 0, &reads, &layers, out);
  layers.push_back(std::move(config));
  DataValue merged{.Type = Kind::kMap};
  for (DataValue& layer : layers) {
    // Each layer's own extends is not merged: it was read in its place.
    for (std::size_t i = 0; i < layer.Keys.size(); ++i) {
      if (layer.Keys[i] == "extends") {
        layer.Keys.erase(layer.Keys.begin() + static_cast<std::ptrdiff_t>(i));
        layer.Items.erase(layer.Items.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
    MergeConfig(&merged, layer);
  }
  const DataValue* rules = merged.Find("rules");
  if (rules == nullptr || !rules->Is(Kind::kMap)) {
    return;
  }
  for (std::size_t i = 0; i < rules->Keys.size(); ++i) {
    if (std::optional<LintRule> rule = RuleOf(rules->Items[i])) {
      out->Rules[rules->Keys[i]] = std::move(*rule);
    }
  }
}

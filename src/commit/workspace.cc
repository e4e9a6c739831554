#include "commit/workspace.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <unordered_set>

#include <fnmatch.h>
#include <glob.h>
#include <sys/stat.h>

#include "commit/data_tree.h"

namespace {

// No workspace comes near this many packages; it bounds the work a file
// with a pattern that matches everything can cause.
constexpr size_t kMaxPackages = 2000;

// The strings of a list value; nothing when it is not a list.
std::vector<std::string> Strings(const DataValue* list) {
  std::vector<std::string> out;
  if (list == nullptr || !list->Is(DataValue::Kind::kList)) {
    return out;
  }
  for (const DataValue& item : list->Items) {
    if (item.Is(DataValue::Kind::kString)) {
      out.push_back(item.Text);
    }
  }
  return out;
}

std::optional<DataValue> ParseMap(std::string_view text) {
  std::optional<DataValue> value = ParseData(text);
  if (!value || !value->Is(DataValue::Kind::kMap)) {
    return std::nullopt;
  }
  return value;
}

// TOML, as far as a workspace's members need it: a table's header, and an
// array of strings, over several lines, with comments.
std::string_view TrimSpaces(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) {
    return {};
  }
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// The strings of the array that starts at text (at its "["); they end at
// the matching "]" or, in a text that is not well formed, at its end.
std::vector<std::string> TomlStrings(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 1;
  while (i < text.size() && text[i] != ']') {
    char c = text[i];
    if (c == '#') {
      size_t end = text.find('\n', i);
      i = end == std::string_view::npos ? text.size() : end;
    } else if (c == '"' || c == '\'') {
      std::string value;
      size_t j = i + 1;
      while (j < text.size() && text[j] != c && text[j] != '\n') {
        if (c == '"' && text[j] == '\\' && j + 1 < text.size()) {
          ++j;  // an escaped character, as itself: paths need no more
        }
        value += text[j++];
      }
      if (j >= text.size() || text[j] != c) {
        return {};
      }
      out.push_back(std::move(value));
      i = j + 1;
    } else {
      ++i;
    }
  }
  return out;
}

// The lines of text with their comments ("#" outside a string) cut off.
std::string_view TomlLine(std::string_view line) {
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote != 0) {
      quote = c == quote ? 0 : quote;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '#') {
      return TrimSpaces(line.substr(0, i));
    }
  }
  return TrimSpaces(line);
}

bool HasGlob(std::string_view pattern) {
  return pattern.find_first_of("*?[") != std::string_view::npos;
}

// pattern as a path inside the tree: without "./" at its start and "/" at
// its end, "**" as "*" (one level: no walk below what is named); nothing
// when it is absolute or goes up.
std::optional<std::string> InTree(std::string_view pattern) {
  while (pattern.starts_with("./")) {
    pattern.remove_prefix(2);
  }
  while (pattern.size() > 1 && pattern.ends_with('/')) {
    pattern.remove_suffix(1);
  }
  if (pattern.empty() || pattern == "." || pattern.starts_with('/')) {
    return std::nullopt;
  }
  std::string out;
  size_t start = 0;
  while (start <= pattern.size()) {
    size_t end = std::min(pattern.find('/', start), pattern.size());
    std::string_view part = pattern.substr(start, end - start);
    if (part == "..") {
      return std::nullopt;
    }
    if (part.find("**") != std::string_view::npos) {
      part = "*";
    }
    if (!part.empty() && part != ".") {
      out += out.empty() ? "" : "/";
      out += part;
    }
    start = end + 1;
  }
  return out.empty() ? std::nullopt : std::optional<std::string>(out);
}

// The top with glob's special characters escaped, so that only the
// pattern's are.
std::string GlobEscaped(std::string_view path) {
  std::string out;
  for (char c : path) {
    if (c == '*' || c == '?' || c == '[' || c == '\\') {
      out += '\\';
    }
    out += c;
  }
  return out;
}

// The folders inside the tree that pattern names, relative to the top,
// sorted.
std::vector<std::string> Folders(const TreeFiles& files, const std::string& pattern) {
  std::vector<std::string> out;
  if (!HasGlob(pattern)) {
    if (files.IsFolder(pattern)) {
      out.push_back(pattern);
    }
    return out;
  }
  std::string full = GlobEscaped(files.Top()) + (files.Top() == "/" ? "" : "/") + pattern;
  glob_t found{};
  if (glob(full.c_str(), GLOB_MARK, nullptr, &found) == 0) {
    size_t prefix = files.Top() == "/" ? 1 : files.Top().size() + 1;
    for (size_t i = 0; i < found.gl_pathc && out.size() < kMaxPackages; ++i) {
      std::string_view path = found.gl_pathv[i];
      if (!path.ends_with('/') || path.size() <= prefix + 1) {
        continue;
      }
      std::string relative(path.substr(prefix, path.size() - prefix - 1));
      if (files.IsFolder(relative)) {
        out.push_back(std::move(relative));
      }
    }
  }
  globfree(&found);
  return out;
}

bool Excluded(const std::vector<std::string>& exclusions, const std::string& folder) {
  for (const std::string& pattern : exclusions) {
    if (fnmatch(pattern.c_str(), folder.c_str(), 0) == 0 ||
        fnmatch(pattern.c_str(), (folder + "/").c_str(), 0) == 0) {
      return true;
    }
  }
  return false;
}

// The name a package's folder gives.
std::string BaseName(std::string_view folder) {
  size_t slash = folder.rfind('/');
  return std::string(slash == std::string_view::npos ? folder : folder.substr(slash + 1));
}

enum class Manifest { kNpm, kCargo, kNone };

// Adds the packages patterns name to *packages.
void AddPackages(const TreeFiles& files, const std::vector<std::string>& patterns,
                 Manifest manifest, std::vector<WorkspacePackage>* packages,
                 std::unordered_set<std::string>* seen) {
  std::vector<std::string> exclusions;
  for (const std::string& pattern : patterns) {
    if (pattern.starts_with('!')) {
      if (std::optional<std::string> inTree = InTree(std::string_view(pattern).substr(1))) {
        exclusions.push_back(*inTree);
      }
    }
  }
  for (const std::string& pattern : patterns) {
    std::optional<std::string> inTree;
    if (pattern.starts_with('!') || !(inTree = InTree(pattern))) {
      continue;
    }
    for (std::string& folder : Folders(files, *inTree)) {
      if (packages->size() >= kMaxPackages) {
        return;
      }
      if (seen->count(folder) != 0 || Excluded(exclusions, folder)) {
        continue;
      }
      WorkspacePackage package;
      package.Names.push_back(BaseName(folder));
      if (manifest == Manifest::kNpm) {
        TreeFiles::File file = files.Read(JoinPath(folder, "package.json"));
        if (file.State != TreeFiles::Status::kRead) {
          continue;
        }
        if (std::optional<DataValue> json = ParseMap(file.Text)) {
          const DataValue* name = json->Find("name");
          if (name != nullptr && name->Is(DataValue::Kind::kString)) {
            std::string_view unscoped = UnscopedName(name->Text);
            if (!unscoped.empty() && unscoped != package.Names[0]) {
              package.Names.emplace_back(unscoped);
            }
          }
        }
      } else if (manifest == Manifest::kCargo && !files.IsFile(JoinPath(folder, "Cargo.toml"))) {
        continue;
      }
      seen->insert(folder);
      package.Folder = std::move(folder);
      packages->push_back(std::move(package));
    }
  }
}

}  // namespace

std::optional<std::string> WorkTreeTop(std::string_view folder) {
  std::string dir(folder);
  while (!dir.empty()) {
    struct stat st;
    if (lstat(JoinPath(dir, ".git").c_str(), &st) == 0) {
      return dir;
    }
    if (dir == "/") {
      break;
    }
    dir = ParentPath(dir);
  }
  return std::nullopt;
}

std::vector<std::string> PnpmPatterns(std::string_view yaml) {
  std::optional<DataValue> value = ParseMap(yaml);
  return value ? Strings(value->Find("packages")) : std::vector<std::string>{};
}

std::vector<std::string> ManifestPatterns(std::string_view json) {
  std::optional<DataValue> value = ParseMap(json);
  if (!value) {
    return {};
  }
  const DataValue* workspaces = value->Find("workspaces");
  if (workspaces != nullptr && workspaces->Is(DataValue::Kind::kMap)) {
    return Strings(workspaces->Find("packages"));
  }
  return Strings(workspaces);
}

std::vector<std::string> LernaPatterns(std::string_view json) {
  std::optional<DataValue> value = ParseMap(json);
  return value ? Strings(value->Find("packages")) : std::vector<std::string>{};
}

std::vector<std::string> CargoPatterns(std::string_view toml) {
  std::vector<std::string> out;
  bool inWorkspace = false;
  size_t at = 0;
  while (at < toml.size()) {
    size_t end = std::min(toml.find('\n', at), toml.size());
    std::string_view line = TomlLine(toml.substr(at, end - at));
    at = end + 1;
    if (line.starts_with('[')) {
      inWorkspace =
          TrimSpaces(line.substr(1, line.find(']') - 1)) == "workspace" && !line.starts_with("[[");
      continue;
    }
    if (!inWorkspace) {
      continue;
    }
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      continue;
    }
    std::string_view key = TrimSpaces(line.substr(0, equals));
    if (key.size() >= 2 && (key.front() == '"' || key.front() == '\'') &&
        key.back() == key.front()) {
      key = key.substr(1, key.size() - 2);
    }
    if (key != "members" && key != "exclude") {
      continue;
    }
    size_t open = static_cast<size_t>(line.data() - toml.data()) + equals + 1;
    while (open < toml.size() && (toml[open] == ' ' || toml[open] == '\t')) {
      ++open;
    }
    if (open >= toml.size() || toml[open] != '[') {
      continue;
    }
    std::vector<std::string> strings = TomlStrings(toml.substr(open));
    for (std::string& text : strings) {
      out.push_back(key == "exclude" ? "!" + text : std::move(text));
    }
    // Past the array, which may run over lines.
    size_t close = toml.find(']', open);
    at = close == std::string_view::npos ? toml.size()
                                         : std::min(toml.find('\n', close), toml.size()) + 1;
  }
  return out;
}

std::vector<std::string> GoWorkFolders(std::string_view goWork) {
  std::vector<std::string> out;
  bool inBlock = false;
  size_t at = 0;
  while (at < goWork.size()) {
    size_t end = std::min(goWork.find('\n', at), goWork.size());
    std::string_view line = goWork.substr(at, end - at);
    at = end + 1;
    if (size_t comment = line.find("//"); comment != std::string_view::npos) {
      line = line.substr(0, comment);
    }
    line = TrimSpaces(line);
    if (!inBlock) {
      if (!line.starts_with("use") ||
          (line.size() > 3 && line[3] != ' ' && line[3] != '\t' && line[3] != '(')) {
        continue;
      }
      line = TrimSpaces(line.substr(3));
      if (line.starts_with('(')) {
        inBlock = true;
        line = TrimSpaces(line.substr(1));
      }
    }
    if (inBlock && line.ends_with(')')) {
      inBlock = false;
      line = TrimSpaces(line.substr(0, line.size() - 1));
    }
    if (line.size() >= 2 && (line.front() == '"' || line.front() == '`') &&
        line.back() == line.front()) {
      line = line.substr(1, line.size() - 2);
    }
    if (!line.empty()) {
      out.emplace_back(line);
    }
  }
  return out;
}

std::string_view UnscopedName(std::string_view name) {
  if (name.starts_with('@')) {
    size_t slash = name.find('/');
    return slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
  }
  return name;
}

std::vector<WorkspacePackage> WorkspacePackages(const TreeFiles& files) {
  std::vector<WorkspacePackage> packages;
  std::unordered_set<std::string> seen;
  auto read = [&](const char* name) {
    TreeFiles::File file = files.Read(name);
    return file.State == TreeFiles::Status::kRead ? file.Text : std::string();
  };
  if (std::string text = read("pnpm-workspace.yaml"); !text.empty()) {
    AddPackages(files, PnpmPatterns(text), Manifest::kNpm, &packages, &seen);
  }
  if (std::string text = read("package.json"); !text.empty()) {
    AddPackages(files, ManifestPatterns(text), Manifest::kNpm, &packages, &seen);
  }
  if (std::string text = read("lerna.json"); !text.empty()) {
    AddPackages(files, LernaPatterns(text), Manifest::kNpm, &packages, &seen);
  }
  if (std::string text = read("Cargo.toml"); !text.empty()) {
    AddPackages(files, CargoPatterns(text), Manifest::kCargo, &packages, &seen);
  }
  if (std::string text = read("go.work"); !text.empty()) {
    AddPackages(files, GoWorkFolders(text), Manifest::kNone, &packages, &seen);
  }
  return packages;
}

std::vector<std::string> RankScopes(const std::vector<std::string>* allowed,
                                    const std::vector<WorkspacePackage>& packages,
                                    const std::vector<std::string>& staged,
                                    const std::vector<std::string>& history) {
  // How many staged paths each package holds: the deepest one holding it.
  std::vector<size_t> held(packages.size(), 0);
  for (const std::string& path : staged) {
    size_t best = packages.size();
    for (size_t i = 0; i < packages.size(); ++i) {
      const std::string& folder = packages[i].Folder;
      if (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/' &&
          (best == packages.size() || folder.size() > packages[best].Folder.size())) {
        best = i;
      }
    }
    if (best < packages.size()) {
      ++held[best];
    }
  }
  std::vector<size_t> order;
  for (size_t i = 0; i < packages.size(); ++i) {
    if (held[i] > 0) {
      order.push_back(i);
    }
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return held[a] > held[b]; });

  std::vector<std::string> out;
  std::unordered_set<std::string> taken;
  auto offer = [&](const std::string& scope) {
    if (scope.empty() || taken.count(scope) != 0) {
      return;
    }
    if (allowed != nullptr &&
        std::find(allowed->begin(), allowed->end(), scope) == allowed->end()) {
      return;
    }
    taken.insert(scope);
    out.push_back(scope);
  };
  for (size_t i : order) {
    for (const std::string& name : packages[i].Names) {
      offer(name);
    }
  }
  for (const std::string& scope : history) {
    offer(scope);
  }
  if (allowed != nullptr) {
    for (const std::string& scope : *allowed) {
      offer(scope);
    }
  } else {
    for (const WorkspacePackage& package : packages) {
      for (const std::string& name : package.Names) {
        offer(name);
      }
    }
  }
  return out;
}

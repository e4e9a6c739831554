#include "commit/conventions.h"

#include <utility>

#include "commit/data_tree.h"
#include "commit/lint_config.h"
#include "commit/tree_files.h"

namespace {

using Kind = DataValue::Kind;

// The places the linter looks in each folder, in its order: the first one
// that holds a configuration wins, and a nearer folder wins over the ones
// above it.
constexpr const char* kPlaces[] = {
    "package.json",         "package.yaml",          ".commitlintrc",
    ".commitlintrc.json",   ".commitlintrc.yaml",    ".commitlintrc.yml",
    ".commitlintrc.js",     ".commitlintrc.cjs",     ".commitlintrc.mjs",
    "commitlint.config.js", "commitlint.config.cjs", "commitlint.config.mjs",
    ".commitlintrc.ts",     ".commitlintrc.cts",     ".commitlintrc.mts",
    "commitlint.config.ts", "commitlint.config.cts", "commitlint.config.mts",
};

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

std::string NameOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The first configuration the linter would take, from workDir up to the top.
struct Found {
  std::string Path;  // absolute
  ConfigRead Read;
};

std::optional<Found> FindConfiguration(const TreeFiles& files, const std::string& workDir) {
  std::string dir = workDir;
  for (;;) {
    for (const char* place : kPlaces) {
      std::string path = JoinPath(dir, place);
      TreeFiles::File file = files.Read(path);
      if (file.State == TreeFiles::Status::kAbsent) {
        continue;
      }
      if (file.State == TreeFiles::Status::kRefused) {
        return Found{path, ConfigRead{.State = ConfigRead::kUnreadable}};
      }
      // An empty file is passed over, as is a manifest without the key.
      if (IsBlank(file.Text)) {
        continue;
      }
      ConfigRead read = ReadConfigText(NameOf(path), file.Text);
      if (read.State == ConfigRead::kEmpty) {
        continue;
      }
      return Found{path, std::move(read)};
    }
    if (dir == files.Top()) {
      return std::nullopt;
    }
    dir = ParentPath(dir);
  }
}

}  // namespace

std::optional<Conventions> ReadConventions(std::string_view workDir, std::string_view topDir) {
  TreeFiles files(topDir);
  if (files.Top().empty()) {
    return std::nullopt;
  }
  // Only folders inside the work tree are looked in; from anywhere else, its
  // top alone.
  TreeFiles work(workDir);
  std::string start = files.Top();
  if (!work.Top().empty() && files.Relative(work.Top()).has_value()) {
    start = work.Top();
  }
  std::optional<Found> found = FindConfiguration(files, start);
  if (!found.has_value()) {
    return std::nullopt;
  }
  Conventions out;
  out.Source = files.Relative(found->Path).value_or(NameOf(found->Path));
  if (found->Read.State != ConfigRead::kRead) {
    out.Unread.push_back(out.Source);
    return out;
  }
  ResolveConfig(files, ParentPath(found->Path), std::move(found->Read.Value), &out);
  return out;
}

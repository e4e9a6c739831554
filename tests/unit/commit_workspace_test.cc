#include "commit/workspace.h"

#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

using Strings = std::vector<std::string>;

TEST(WorkspacePatterns, ReadsEachFilesForm) {
  EXPECT_EQ(PnpmPatterns("packages:\n  - 'packages/*'\n  - apps/web\n  - '!**/test/**'\n"),
            (Strings{"packages/*", "apps/web", "!**/test/**"}));
  EXPECT_EQ(PnpmPatterns("onlyBuiltDependencies: [esbuild]\n"), Strings{});
  EXPECT_EQ(PnpmPatterns("packages: [\n"), Strings{});

  EXPECT_EQ(ManifestPatterns(R"({"name": "root", "workspaces": ["packages/*", "tools/cli"]})"),
            (Strings{"packages/*", "tools/cli"}));
  EXPECT_EQ(ManifestPatterns(R"({"workspaces": {"packages": ["apps/*"], "nohoist": ["**/x"]}})"),
            Strings{"apps/*"});
  EXPECT_EQ(ManifestPatterns(R"({"name": "single"})"), Strings{});
  EXPECT_EQ(LernaPatterns(R"({"version": "1.0.0", "packages": ["modules/*"]})"),
            Strings{"modules/*"});

  EXPECT_EQ(CargoPatterns("[package]\nname = \"x\"\nmembers = [\"no\"]\n\n"
                          "[workspace]\n"
                          "resolver = \"2\"\n"
                          "members = [\n"
                          "  \"crates/*\",  # the libraries\n"
                          "  'tools/gen',\n"
                          "]\n"
                          "exclude = [\"crates/old\"]\n"
                          "\n[workspace.dependencies]\nmembers = [\"no\"]\n"),
            (Strings{"crates/*", "tools/gen", "!crates/old"}));
  EXPECT_EQ(CargoPatterns("[workspace] # comment\nmembers=[\"a\"]\n"), Strings{"a"});
  EXPECT_EQ(CargoPatterns("[package]\nname = \"x\"\n"), Strings{});

  EXPECT_EQ(GoWorkFolders("go 1.21\n\nuse ./cmd/tool\nuse (\n\t./lib // shared\n\t\"./svc\"\n)\n"
                          "replace x => ../y\n"),
            (Strings{"./cmd/tool", "./lib", "./svc"}));
  EXPECT_EQ(GoWorkFolders("use (./a ./b)\n"), Strings{"./a ./b"});  // not go.work's form
  EXPECT_EQ(GoWorkFolders("go 1.21\nuser ./x\n"), Strings{});
}

TEST(UnscopedName, DropsTheNpmScopeOnly) {
  EXPECT_EQ(UnscopedName("@acme/web-ui"), "web-ui");
  EXPECT_EQ(UnscopedName("web-ui"), "web-ui");
  EXPECT_EQ(UnscopedName("@acme"), "");
}

void Make(const ScopedTempDir& dir, const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& [path, text] : files) {
    for (size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      mkdir((dir / path.substr(0, slash)).c_str(), 0755);
    }
    WriteFile(dir / path, text);
  }
}

Strings Folders(const std::vector<WorkspacePackage>& packages) {
  Strings out;
  for (const WorkspacePackage& package : packages) {
    std::string line = package.Folder + ":";
    for (const std::string& name : package.Names) {
      line += " " + name;
    }
    out.push_back(line);
  }
  return out;
}

TEST(WorkspacePackages, ExpandsTheNamedPatternsInsideTheTreeOnly) {
  ScopedTempDir outside;
  Make(outside, {{"evil/package.json", R"({"name": "evil"})"}});
  ScopedTempDir dir;
  Make(dir,
       {
           {"pnpm-workspace.yaml",
            "packages:\n  - packages/*\n  - 'apps/**'\n  - '!**/legacy'\n  - ../*\n"
            "  - /etc\n  - tools\n"},
           {"packages/web/package.json", R"({"name": "@acme/web-ui"})"},
           {"packages/api/package.json", R"({"name": "api"})"},
           {"packages/notes/README.md", "no manifest"},
           {"apps/legacy/package.json", "{}"},
           {"apps/site/package.json", "{}"},
           {"apps/site/nested/package.json", "{}"},
           {"tools/package.json", "{}"},
           // Listed in package.json too: once.
           {"package.json", R"({"workspaces": ["packages/api", "links/*"]})"},
           {"Cargo.toml", "[workspace]\nmembers = [\"crates/*\"]\nexclude = [\"crates/old\"]\n"},
           {"crates/core/Cargo.toml", "[package]\n"},
           {"crates/old/Cargo.toml", "[package]\n"},
           {"crates/empty/README", ""},
           {"go.work", "go 1.22\nuse ./svc/auth\n"},
           {"svc/auth/go.mod", "module auth\n"},
       });
  mkdir((dir / "links").c_str(), 0755);
  ASSERT_EQ(symlink((outside / "evil").c_str(), (dir / "links/evil").c_str()), 0);
  TreeFiles files(dir.Path());
  EXPECT_EQ(Folders(WorkspacePackages(files)),
            (Strings{"packages/api: api", "packages/web: web web-ui", "apps/site: site",
                     "tools: tools", "crates/core: core", "svc/auth: auth"}));
}

TEST(WorkspacePackages, FindsNothingWithoutWorkspaceFiles) {
  ScopedTempDir dir;
  Make(dir, {{"package.json", R"({"name": "single"})"}, {"src/a.js", ""}});
  EXPECT_TRUE(WorkspacePackages(TreeFiles(dir.Path())).empty());
}

TEST(WorkTreeTop, IsTheNearestFolderWithGit) {
  ScopedTempDir dir;
  Make(dir, {{"repo/.git/HEAD", "ref: refs/heads/main\n"},
             {"repo/sub/linked/.git", "gitdir: ../../.git/worktrees/x\n"},
             {"repo/sub/deep/x", ""}});
  EXPECT_EQ(WorkTreeTop(dir / "repo/sub/deep"), dir / "repo");
  EXPECT_EQ(WorkTreeTop(dir / "repo"), dir / "repo");
  EXPECT_EQ(WorkTreeTop(dir / "repo/sub/linked"), dir / "repo/sub/linked");
}

TEST(RankScopes, StagedPackagesFirstThenHistoryThenTheRest) {
  const std::vector<WorkspacePackage> kPackages = {
      {"packages/api", {"api"}},
      {"packages/web", {"web", "web-ui"}},
      {"packages/web/plugins/x", {"x"}},
      {"crates/core", {"core"}},
  };
  const Strings kStaged = {"packages/web/a.ts", "packages/web/plugins/x/b.ts",
                           "packages/web/plugins/x/c.ts", "README.md", "packages/apiary/d"};
  const Strings kHistory = {"deps", "core", "api"};
  EXPECT_EQ(RankScopes(nullptr, kPackages, kStaged, kHistory),
            (Strings{"x", "web", "web-ui", "deps", "core", "api"}));
  EXPECT_EQ(RankScopes(nullptr, kPackages, {}, {}), (Strings{"api", "web", "web-ui", "x", "core"}));
  // An active scope-enum keeps to its values.
  const Strings kAllowed = {"release", "api", "web", "core"};
  EXPECT_EQ(RankScopes(&kAllowed, kPackages, kStaged, kHistory),
            (Strings{"web", "core", "api", "release"}));
  EXPECT_EQ(RankScopes(&kAllowed, {}, {}, {}), kAllowed);
}

}  // namespace

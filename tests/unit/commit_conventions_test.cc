#include "commit/conventions.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "commit/lint_config.h"
#include "support/temp_dir.h"

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Writes each file under root, making the folders on the way.
void MakeTree(const std::string& root, const Files& files) {
  for (const auto& [path, text] : files) {
    for (std::size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      mkdir((root + "/" + path.substr(0, slash)).c_str(), 0755);
    }
    WriteFile(root + "/" + path, text);
  }
}

// "header-max-length=2,always,72" for one rule; "" when absent.
std::string RuleText(const Conventions& c, const std::string& name) {
  auto it = c.Rules.find(name);
  if (it == c.Rules.end()) {
    return "";
  }
  const LintRule& r = it->second;
  std::string out = name;
  out += '=';
  out += std::to_string(static_cast<int>(r.Level));
  out += r.Always ? ",always" : ",never";
  if (r.Number.has_value()) {
    out += ',';
    out += std::to_string(*r.Number);
  }
  for (const std::string& w : r.Words) {
    out += ',';
    out += w;
  }
  return out;
}

TEST(ReadConventions, TakesThePlaceTheLinterTakesFirst) {
  const std::string kRc = R"({"rules": {"header-max-length": [2, "always", 10]}})";
  const std::string kYaml = "rules:\n  header-max-length: [2, always, 20]\n";
  const std::string kManifest =
      R"({"name": "x", "commitlint": {"rules": {"header-max-length": [2, "always", 30]}}})";
  struct Case {
    Files files;
    const char* workDir;  // under the top
    const char* source;   // "" for none
  };
  const Case kCases[] = {
      {{}, "", ""},
      {{{".commitlintrc.json", kRc}}, "", ".commitlintrc.json"},
      // In one folder: package.json's key, then .commitlintrc, then the
      // named forms in the linter's order.
      {{{".commitlintrc.json", kRc}, {"package.json", kManifest}}, "", "package.json"},
      {{{".commitlintrc.json", kRc}, {".commitlintrc", kYaml}}, "", ".commitlintrc"},
      {{{".commitlintrc.yml", kYaml}, {".commitlintrc.yaml", kYaml}}, "", ".commitlintrc.yaml"},
      {{{".commitlintrc.yml", kYaml}, {".commitlintrc.json", kRc}}, "", ".commitlintrc.json"},
      {{{"package.yaml", "commitlint:\n  rules: {}\n"}, {".commitlintrc", kYaml}},
       "",
       "package.yaml"},
      // A manifest without the key, an empty file, a manifest whose key is
      // null: passed over.
      {{{"package.json", R"({"name": "x"})"}, {".commitlintrc.json", kRc}},
       "",
       ".commitlintrc.json"},
      {{{".commitlintrc", " \n"}, {".commitlintrc.yml", kYaml}}, "", ".commitlintrc.yml"},
      {{{"package.json", R"({"commitlint": null})"}, {".commitlintrc.yml", kYaml}},
       "",
       ".commitlintrc.yml"},
      // The nearest folder wins, whatever its form.
      {{{".commitlintrc.json", kRc}, {"packages/web/.commitlintrc.yml", kYaml}},
       "packages/web/src",
       "packages/web/.commitlintrc.yml"},
      {{{"package.json", kManifest}, {"packages/web/package.json", R"({"name": "web"})"}},
       "packages/web",
       "package.json"},
      // A folder of the name is not a file.
      {{{".commitlintrc/x", ""}, {".commitlintrc.yml", kYaml}}, "", ".commitlintrc.yml"},
  };
  for (const Case& c : kCases) {
    ScopedTempDir dir;
    MakeTree(dir.Path(), c.files);
    std::string work = dir.Path();
    if (*c.workDir != '\0') {
      MakeTree(dir.Path(), {{std::string(c.workDir) + "/.keep", ""}});
      work += '/';
      work += c.workDir;
    }
    std::optional<Conventions> got = ReadConventions(work, dir.Path());
    EXPECT_EQ(got.has_value() ? got->Source : "", c.source) << c.source << " from " << c.workDir;
  }
}

TEST(ReadConventions, LooksNoHigherThanTheTopOfTheWorkTree) {
  ScopedTempDir dir;
  MakeTree(dir.Path(), {{".commitlintrc.json", R"({"rules": {}})"}, {"repo/README", ""}});
  EXPECT_FALSE(ReadConventions(dir / "repo", dir / "repo").has_value());
  // A working directory outside the tree looks at its top alone.
  MakeTree(dir.Path(), {{"repo/.commitlintrc.yml", "rules: {}\n"}});
  std::optional<Conventions> got = ReadConventions(dir.Path(), dir / "repo");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->Source, ".commitlintrc.yml");
}

TEST(ReadConventions, FileRulesOverTheBuiltInSharedConfiguration) {
  ScopedTempDir dir;
  MakeTree(dir.Path(), {{".commitlintrc.yml",
                         "extends: ['@commitlint/config-conventional']\n"
                         "rules:\n"
                         "  header-max-length: [1, always, 72]\n"
                         "  subject-case: [0]\n"
                         "  scope-enum: [2, always, [api, web]]\n"}});
  std::optional<Conventions> got = ReadConventions(dir.Path(), dir.Path());
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->Unread.empty());
  EXPECT_FALSE(got->Partly);
  EXPECT_EQ(RuleText(*got, "header-max-length"), "header-max-length=1,always,72");
  EXPECT_EQ(RuleText(*got, "subject-case"), "subject-case=0,always");
  EXPECT_EQ(RuleText(*got, "scope-enum"), "scope-enum=2,always,api,web");
  // The shared configuration's own, untouched.
  EXPECT_EQ(RuleText(*got, "body-max-line-length"), "body-max-line-length=2,always,100");
  EXPECT_EQ(RuleText(*got, "subject-full-stop"), "subject-full-stop=2,never,.");
  EXPECT_EQ(RuleText(*got, "type-enum"),
            "type-enum=2,always,build,chore,ci,docs,feat,fix,perf,refactor,revert,style,test");
}

TEST(ReadConventions, NamesWhatCannotBeRead) {
  struct Case {
    Files files;
    std::vector<std::string> unread;
  };
  const Case kCases[] = {
      {{{".commitlintrc.json", R"({"rules": )"}}, {".commitlintrc.json"}},
      {{{"package.json", R"({"commitlint": )"}, {".commitlintrc.json", "{}"}}, {"package.json"}},
      {{{".commitlintrc.yml", "- a list\n"}}, {".commitlintrc.yml"}},
      {{{".commitlintrc.json", "{\"rules\": {\"x\": \"\xc3\x28\"}}"}}, {".commitlintrc.json"}},
      {{{".commitlintrc.json", R"({"extends": ["missing-shared", "@commitlint/config-angular"]})"}},
       {"missing-shared"}},
  };
  for (const Case& c : kCases) {
    ScopedTempDir dir;
    MakeTree(dir.Path(), c.files);
    std::optional<Conventions> got = ReadConventions(dir.Path(), dir.Path());
    ASSERT_TRUE(got.has_value()) << c.files[0].first;
    EXPECT_EQ(got->Unread, c.unread) << c.files[0].first;
  }
}

TEST(ReadConventions, RefusesFilesThatLeaveTheTreeOrAreTooLarge) {
  ScopedTempDir dir;
  MakeTree(dir.Path(), {{"outside.json", R"({"rules": {"header-max-length": [2, "always", 5]}})"},
                        {"repo/README", ""}});
  ASSERT_EQ(symlink("../outside.json", (dir / "repo/.commitlintrc.json").c_str()), 0);
  std::optional<Conventions> got = ReadConventions(dir / "repo", dir / "repo");
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->Rules.empty());
  EXPECT_EQ(got->Unread, std::vector<std::string>{".commitlintrc.json"});

  ScopedTempDir big;
  std::string huge = R"({"rules": {}, "pad": ")";
  huge.append(TreeFiles::kMaxFileSize, 'x');
  huge += "\"}";
  MakeTree(big.Path(), {{".commitlintrc.json", huge}});
  got = ReadConventions(big.Path(), big.Path());
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->Unread, std::vector<std::string>{".commitlintrc.json"});

  // A link that leads nowhere is as good as absent.
  ScopedTempDir dangling;
  ASSERT_EQ(symlink("nowhere.json", (dangling / ".commitlintrc.json").c_str()), 0);
  MakeTree(dangling.Path(), {{".commitlintrc.yml", "rules: {}\n"}});
  got = ReadConventions(dangling.Path(), dangling.Path());
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->Source, ".commitlintrc.yml");
}

TEST(ReadConventions, ReadsEachModuleFormAsData) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case kCases[] = {
      {".commitlintrc.js",
       "module.exports = { rules: { 'header-max-length': [2, 'always', 72] } };"},
      {".commitlintrc.cjs",
       "module.exports = {\n  rules: {\n    'header-max-length': [2, 'always', 72],\n  },\n};\n"},
      {"commitlint.config.mjs",
       "export default { rules: { 'header-max-length': [2, 'always', 72] } };"},
      {"commitlint.config.ts",
       "import { RuleConfigSeverity, type UserConfig } from '@commitlint/types';\n"
       "const config: UserConfig = {\n  rules: { 'header-max-length': [RuleConfigSeverity.Error, "
       "'always', 72] },\n};\nexport default config;\n"},
      {".commitlintrc.mts",
       "export default { rules: { 'header-max-length': [2, 'always', 72] } } satisfies X;"},
  };
  for (const Case& c : kCases) {
    ScopedTempDir dir;
    MakeTree(dir.Path(), {{c.name, c.text}});
    std::optional<Conventions> got = ReadConventions(dir.Path(), dir.Path());
    ASSERT_TRUE(got.has_value()) << c.name;
    EXPECT_EQ(got->Source, c.name);
    EXPECT_EQ(RuleText(*got, "header-max-length"), "header-max-length=2,always,72") << c.name;
    EXPECT_FALSE(got->Partly) << c.name;
  }
}

TEST(ReadConventions, ComputedRulesStayAsTheSharedConfigurationSetsThem) {
  ScopedTempDir dir;
  MakeTree(dir.Path(), {{"commitlint.config.js",
                         "const { readdirSync } = require('fs');\n"
                         "module.exports = {\n"
                         "  extends: ['@commitlint/config-conventional'],\n"
                         "  rules: {\n"
                         "    'header-max-length': [2, 'always', Number(process.env.MAX)],\n"
                         "    'scope-enum': [2, 'always', readdirSync('packages')],\n"
                         "    'body-max-line-length': [1, 'always', 200],\n"
                         "  },\n"
                         "};\n"}});
  std::optional<Conventions> got = ReadConventions(dir.Path(), dir.Path());
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->Partly);
  EXPECT_TRUE(got->Unread.empty());
  EXPECT_EQ(RuleText(*got, "header-max-length"), "header-max-length=2,always,100");
  EXPECT_EQ(RuleText(*got, "scope-enum"), "");
  EXPECT_EQ(RuleText(*got, "body-max-line-length"), "body-max-line-length=1,always,200");

  ScopedTempDir code;
  MakeTree(code.Path(), {{"commitlint.config.ts", "export default defineConfig({ rules: {} });"}});
  got = ReadConventions(code.Path(), code.Path());
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->Unread, std::vector<std::string>{"commitlint.config.ts"});
  EXPECT_TRUE(got->Rules.empty());
}

TEST(ReadConventions, CodeInAConfigurationIsNeverRun) {
  ScopedTempDir dir;
  MakeTree(dir.Path(), {{"commitlint.config.js",
                         "require('child_process').execSync('touch ran');\n"
                         "module.exports = { rules: { 'header-max-length': [2, 'always', "
                         "require('fs').writeFileSync('ran', '') || 72] } };\n"},
                        {"node_modules/commitlint-config-x/index.js", "process.exit(1)\n"}});
  std::optional<Conventions> got = ReadConventions(dir.Path(), dir.Path());
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->Partly);
  EXPECT_TRUE(got->Rules.empty());
  EXPECT_FALSE(Exists(dir / "ran"));
}

TEST(ReadConventions, SharedConfigurationsFromNodeModules) {
  ScopedTempDir dir;
  MakeTree(
      dir.Path(),
      {// Resolved by its main, extending a file of its own package.
       {"node_modules/commitlint-config-team/package.json", R"({"main": "lib/index"})"},
       {"node_modules/commitlint-config-team/lib/index.js",
        "module.exports = { extends: ['./base'], rules: { 'header-max-length': [2, "
        "'always', 60], 'scope-case': [2, 'always', 'lower-case'] } };"},
       {"node_modules/commitlint-config-team/lib/base.js",
        "module.exports = { rules: { 'header-max-length': [2, 'always', 50], 'type-case': "
        "[2, 'always', 'lower-case'] } };"},
       // Resolved by its exports, under the import condition.
       {"node_modules/@acme/commitlint-config/package.json",
        R"({"exports": {".": {"types": "./x.d.ts", "import": "./esm.mjs", "require": "./cjs.cjs"}}})"},
       {"node_modules/@acme/commitlint-config/esm.mjs",
        "export default { rules: { 'scope-case': [1, 'never', 'upper-case'], 'subject-empty': [2, "
        "'never'] } };"},
       {"node_modules/@acme/commitlint-config/cjs.cjs", "module.exports = { rules: {} };"},
       {"packages/web/.commitlintrc.json",
        R"({"extends": ["team", "@acme"], "rules": {"subject-empty": [0]}})"}});
  std::optional<Conventions> got = ReadConventions(dir / "packages/web", dir.Path());
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->Unread.empty());
  EXPECT_FALSE(got->Partly);
  // Later extends over earlier ones, the file over them all.
  EXPECT_EQ(RuleText(*got, "header-max-length"), "header-max-length=2,always,60");
  EXPECT_EQ(RuleText(*got, "type-case"), "type-case=2,always,lower-case");
  EXPECT_EQ(RuleText(*got, "scope-case"), "scope-case=1,never,upper-case");
  EXPECT_EQ(RuleText(*got, "subject-empty"), "subject-empty=0,always");
}

TEST(ReadConventions, ExtendsThatLoopEndSoon) {
  // Each file extends itself ten times: without a bound, ten to the eighth
  // reads.
  std::string self = R"({"extends": [)";
  for (int i = 0; i < 10; ++i) {
    self += i > 0 ? ", " : "";
    self += R"("./.commitlintrc.json")";
  }
  self += R"(], "rules": {"header-max-length": [2, "always", 70]}})";
  ScopedTempDir dir;
  MakeTree(dir.Path(), {{".commitlintrc.json", self}});
  std::optional<Conventions> got = ReadConventions(dir.Path(), dir.Path());
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->Partly);
  EXPECT_EQ(RuleText(*got, "header-max-length"), "header-max-length=2,always,70");
}

TEST(ReadConventions, NoSharedConfigurationFromOutsideTheTree) {
  ScopedTempDir dir;
  MakeTree(dir.Path(), {{"elsewhere/commitlint-config-team/index.js",
                         "module.exports = { rules: { 'header-max-length': [2, 'always', 5] } };"},
                        {"repo/node_modules/.keep", ""},
                        {"repo/.commitlintrc.json", R"({"extends": ["team"]})"}});
  ASSERT_EQ(symlink("../../elsewhere/commitlint-config-team",
                    (dir / "repo/node_modules/commitlint-config-team").c_str()),
            0);
  std::optional<Conventions> got = ReadConventions(dir / "repo", dir / "repo");
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->Rules.empty());
  EXPECT_EQ(got->Unread, std::vector<std::string>{"team"});

  // Nor by a path that climbs out, or starts at the root.
  std::string outside = dir / "elsewhere/commitlint-config-team/index.js";
  std::string config = R"({"extends": ["../elsewhere/commitlint-config-team/index.js", ")";
  config += outside;
  config += "\"]}";
  WriteFile(dir / "repo/.commitlintrc.json", config);
  got = ReadConventions(dir / "repo", dir / "repo");
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->Rules.empty());
  EXPECT_EQ(got->Unread,
            (std::vector<std::string>{"../elsewhere/commitlint-config-team/index.js", outside}));
}

}  // namespace

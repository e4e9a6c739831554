#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commit/conventions.h"
#include "commit/data_tree.h"
#include "commit/tree_files.h"

// The steps of reading a commit-lint configuration, apart for the tests.

// What one file holds for the linter.
struct ConfigRead {
  enum State {
    kRead,        // Value is the configuration, a map
    kEmpty,       // nothing there for the linter: it looks further
    kUnreadable,  // there, but not as data we can read (code, a broken file)
  };
  State State = kEmpty;
  DataValue Value;
};

// The configuration in a file of this name (package.json and package.yaml:
// their "commitlint" key), read by the file's form: JSON, YAML, or the
// literal data of a JavaScript or TypeScript module.
ConfigRead ReadConfigText(std::string_view name, std::string_view text);

// Merges from into into as the linter merges configurations: maps member by
// member, anything else replaced; a value that could not be read leaves the
// one before it.
void MergeConfig(DataValue* into, const DataValue& from);

// A rule's [level, "always" | "never", value]; nothing when it is not one
// the linter accepts or could not be read.
std::optional<LintRule> RuleOf(const DataValue& value);

// The configuration the shared configuration id names ("@commitlint/
// config-conventional", "conventional", "./base.js"), looked for from the
// folder dir as the linter resolves it, inside the work tree; the built-in
// copy of a common one when it is not installed.
struct SharedRead {
  ConfigRead Read;
  std::string Dir;  // where its own extends are resolved from
};
SharedRead ReadShared(const TreeFiles& files, const std::string& dir, std::string_view id);

// The built-in copy of a common shared configuration, by its package name.
std::optional<DataValue> BuiltInShared(std::string_view package);

// config's extends, read and merged under it, and the rules in force put in
// out (with out->Unread and out->Partly).
void ResolveConfig(const TreeFiles& files, const std::string& dir, DataValue config,
                   Conventions* out);

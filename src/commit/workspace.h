#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commit/tree_files.h"

// The packages of a workspace, as scopes for Tab: read from the files that
// name them at the top of the work tree, each pattern expanded in the one
// folder it names (no wider walk), nothing ever run.

// The top of the work tree holding folder: the nearest folder, folder itself
// included, with a ".git" entry (a folder, or the file of a linked work tree
// or a submodule); nothing when there is none.
std::optional<std::string> WorkTreeTop(std::string_view folder);

// The folder patterns each kind of file names, as written; an exclusion
// starts with "!" (Cargo's exclude is given so). Nothing from a text that is
// not what it should be.
std::vector<std::string> PnpmPatterns(std::string_view yaml);      // pnpm-workspace.yaml
std::vector<std::string> ManifestPatterns(std::string_view json);  // package.json workspaces
std::vector<std::string> LernaPatterns(std::string_view json);     // lerna.json packages
std::vector<std::string> CargoPatterns(std::string_view toml);     // Cargo.toml [workspace]
std::vector<std::string> GoWorkFolders(std::string_view goWork);   // go.work use

// A package's name as a scope: an npm name without its scope
// ("@acme/web-ui" gives "web-ui").
std::string_view UnscopedName(std::string_view name);

struct WorkspacePackage {
  std::string Folder;              // relative to the top: "packages/web"
  std::vector<std::string> Names;  // its folder's name, then its package's where that differs
};

// The packages the files at the top of files name, each once, in the order
// of the files (pnpm-workspace.yaml, package.json, lerna.json, Cargo.toml,
// go.work) and of their patterns, each pattern's matches sorted; a pattern
// that leaves the tree is passed over. A JavaScript package must have its
// package.json, a Cargo one its Cargo.toml.
std::vector<WorkspacePackage> WorkspacePackages(const TreeFiles& files);

// Tab's scopes, the most likely first: with an active scope-enum (given as
// allowed) only its values, otherwise the packages' names and history's
// scopes. Either way, first those of the packages that hold staged paths
// (the package that holds most first; a path counts for the deepest package
// that holds it), then those history used, then the rest in their order.
std::vector<std::string> RankScopes(const std::vector<std::string>* allowed,
                                    const std::vector<WorkspacePackage>& packages,
                                    const std::vector<std::string>& staged,
                                    const std::vector<std::string>& history);

#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The repository's own commit-lint rules, read as data from its
// configuration files and never run: advice for the questions at a terminal.

enum class RuleLevel { kOff = 0, kWarning = 1, kError = 2 };

// One rule as the linter holds it: [level, "always" | "never", value].
struct LintRule {
  RuleLevel Level = RuleLevel::kOff;
  bool Always = true;               // "never" inverts the rule
  std::optional<long long> Number;  // a number value (header-max-length's limit)
  std::vector<std::string> Words;   // a string or a list of strings (type-enum's, subject-case's)
};

// The rules in force, after "extends" and the file combined; a rule the
// files did not settle is absent.
struct Conventions {
  std::map<std::string, LintRule, std::less<>> Rules;
  std::string Source;               // the file read, relative to the top of the work tree
  std::vector<std::string> Unread;  // files that could not be read at all, named in one note
  // Some of it could not be read as data (a rule or an extends computed, a
  // spread of a variable): those rules are left as the shared configurations
  // set them, or absent.
  bool Partly = false;
};

// The configuration the linter would use, looked for from workDir up to
// topDir (the top of the work tree); nothing when there is none. Only the
// files the linter looks for and the shared configurations they extend (in
// node_modules inside the tree) are read, never run: a file outside the tree,
// a link that leads out of it, and anything but a regular file of at most
// 1 MiB are refused. The YAML library is loaded on the first data file read
// (a package.json on the way counts), so call it only at a terminal.
std::optional<Conventions> ReadConventions(std::string_view workDir, std::string_view topDir);

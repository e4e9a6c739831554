#pragma once

#include <string>
#include <vector>

#include "harness.h"

namespace ui_e2e {

// A private TMPDIR and a fake git first on PATH, both in one temp dir. The
// fake git records its arguments and keeps a hard link to the message file,
// so the link shows the file's bytes as they were when the program let go
// of it, including anything written into it after git ended.
struct FakeGitSandbox {
  ScopedTempDir Root;
  std::string Bin = Root / "bin";
  std::string Tmp = Root / "tmp";

  FakeGitSandbox();

  // PATH with the fake git first, and TMPDIR.
  std::vector<std::string> Env() const;

  // Runs the program with Env() unless options give an environment, then
  // checks that no message file was left in TMPDIR.
  RunResult Run(RunOptions options) const;

  bool GitRan() const;
  std::vector<std::string> GitArgs() const;
  std::string Message() const;
};

// What the fake git prints, and how the program shows it after trimming.
inline constexpr const char* kFakeGitReport = "[main 1234567] recorded\n 1 file changed";

// Expects git to have been called as "commit", flags..., "-F" and a file
// named git_commit_<digits> in the sandbox's TMPDIR.
void ExpectGitArgs(const FakeGitSandbox& box, const std::vector<std::string>& flags);

}  // namespace ui_e2e

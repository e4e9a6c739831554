/*
 * Gives a test a throwaway place in which the program finds a shell script as git. The constructor
 * installs the script, Run starts the program with it first on PATH, and the script leaves its
 * arguments and a link to the message beside itself, where GitRan, GitArgs and Message look. A box
 * suits one run that commits: ln would not replace an existing message, and the script would end
 * with status 3.
 */
#include "fake_git_sandbox.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace ui_e2e {

namespace {

constexpr const char* kScript = R"(#!/bin/sh
here=$(dirname "$0")
printf '%s\n' "$@" >"$here/args"
prev=
for arg in "$@"; do
  if [ "$prev" = -F ]; then
    ln -- "$arg" "$here/message" || exit 3
  fi
  prev=$arg
done
printf '\n  [main 1234567] recorded\n 1 file changed \n\n'
)";

}  // namespace

FakeGitSandbox::FakeGitSandbox() {
  mkdir(Bin.c_str(), 0755);
  mkdir(Tmp.c_str(), 0700);
  WriteFile(Bin + "/git", kScript, 0755);
}

std::vector<std::string> FakeGitSandbox::Env() const {
  const char* path = std::getenv("PATH");
  return {"PATH=" + Bin + ":" + (path ? path : "/usr/bin:/bin"), "TMPDIR=" + Tmp};
}

RunResult FakeGitSandbox::Run(RunOptions options) const {
  // An environment from the options replaces this one whole, so it must bring its own PATH.
  if (options.Env.empty()) {
    options.Env = Env();
  }
  RunResult result = RunCmsg(options);
  EXPECT_EQ(ListDir(Tmp), std::vector<std::string>{}) << "a message file was left behind";
  return result;
}

bool FakeGitSandbox::GitRan() const { return access((Bin + "/args").c_str(), F_OK) == 0; }

std::vector<std::string> FakeGitSandbox::GitArgs() const {
  std::vector<std::string> args;
  std::string all = ReadFile(Bin + "/args");
  for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
    args.push_back(all.substr(start, end - start));
  }
  return args;
}

std::string FakeGitSandbox::Message() const { return ReadFile(Bin + "/message"); }

void ExpectGitArgs(const FakeGitSandbox& box, const std::vector<std::string>& flags) {
  ASSERT_TRUE(box.GitRan()) << "git was not run";
  std::vector<std::string> args = box.GitArgs();
  // Three more than the flags: "commit", "-F" and the path. A wrong count stops here, before the
  // indexing below.
  ASSERT_EQ(args.size(), flags.size() + 3);
  EXPECT_EQ(args.front(), "commit");
  for (size_t i = 0; i < flags.size(); ++i) {
    EXPECT_EQ(args[1 + i], flags[i]);
  }
  EXPECT_EQ(args[args.size() - 2], "-F");
  const std::string prefix = box.Tmp + "/git_commit_";
  const std::string& file = args.back();
  ASSERT_EQ(file.substr(0, prefix.size()), prefix) << file;
  std::string digits = file.substr(prefix.size());
  EXPECT_FALSE(digits.empty());
  EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << file;
}

}  // namespace ui_e2e

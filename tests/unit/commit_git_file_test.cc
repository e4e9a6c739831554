#include "commit/git_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commit/git_run.h"
#include "support/temp_dir.h"

namespace {

// The files of the i-th message: the message given, and beside it what git
// and the split made of it.
std::string Name(const ScopedTempDir& root, size_t i) {
  std::string name = "m";
  name.append(std::to_string(i));
  return root / name;
}

TEST(CommentString, AsGitChoseIt) {
  struct Case {
    std::string file;
    std::optional<std::string> setting;
    std::string want;
  };
  const Case kCases[] = {
      {"", {}, "#"},
      {"x\n\n; help\n", {}, "#"},
      {"x\n", ";", ";"},
      {"x\n", "//", "//"},  // core.commentString of later gits
      {"x\n\n# help\n", "auto", "#"},
      // "#" starts a line of the message: git took ";".
      {"x\n#1\n\n; help\n", "auto", ";"},
      {"x\n#1\n;2\n\n@ help\n", "auto", "@"},
      // A "#" inside a line alone does not make git look further.
      {"see #1\n\n# help\n", "auto", "#"},
      // No comments (--no-status): git's choice for the message.
      {"#1\nx\n", "auto", ";"},
      {"x\n", "auto", "#"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(CommentString(c.file, c.setting), c.want) << c.file;
  }
}

TEST(TrailerBlock, AsGitsTrailerRulesFindIt) {
  struct Case {
    std::string message;
    std::string want;
  };
  const Case kCases[] = {
      {"t\n\nSigned-off-by: A\n", "Signed-off-by: A"},
      {"t\n\nbody\n\nAcked-by: A\nCo-authored-by: B\n\n", "Acked-by: A\nCo-authored-by: B"},
      {"\n\nSigned-off-by: A\n", "Signed-off-by: A"},  // no title
      {"Signed-off-by: A\n", ""},                      // the title
      {"t\n\nbody\nSigned-off-by: A\n", "body\nSigned-off-by: A"},
      {"t\n\na\nb\nc\nd\nSigned-off-by: A\n", ""},  // less than a quarter
      {"t\n\nbody\nAcked-by: A\n", ""},             // no sign-off: all must be trailers
      {"t\n\nToken : v\nKey:\n  more\n", "Token : v\nKey:\n  more"},
      {"t\n\nCloses #5\n", ""},
      {"t\n\nAcked-by: A\n# note\nSigned-off-by: B\n# end\n",
       "Acked-by: A\n# note\nSigned-off-by: B"},
      {"t\n\nSee: http://x\n", "See: http://x"},
      {"t\n\n a: b\n", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(TrailerBlock(c.message, "#"), c.want) << c.message;
  }
}

TEST(KeptFile, OwnerOnlyAndNeverThroughALink) {
  ScopedTempDir dir;
  std::string path = dir / "CMSG_EDITMSG";
  ASSERT_EQ(WriteKeptFile(path, "fix(a): b\n"), std::nullopt);
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadKeptFile(path), "fix(a): b\n");
  // A link planted under the name is replaced, and what it names untouched.
  WriteFile(dir / "victim", "keep");
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_EQ(symlink((dir / "victim").c_str(), path.c_str()), 0);
  EXPECT_EQ(ReadKeptFile(path), std::nullopt);
  ASSERT_EQ(WriteKeptFile(path, "two\n"), std::nullopt);
  EXPECT_EQ(ReadFile(dir / "victim"), "keep");
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadKeptFile(path), "two\n");
  EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"CMSG_EDITMSG", "victim"}));
  EXPECT_NE(WriteKeptFile(dir / "missing/CMSG_EDITMSG", "x"), std::nullopt);
}

// Messages made of lines git reads differently under each comment string,
// through a real "git commit -e -F" whose editor takes the file as it is:
// the file splits so that git's clean-up of the message part alone
// ("git stripspace --strip-comments" under the comment string found) gives
// what git committed, the message given is all in the message part, and the
// block is git's alone; and git's trailers there are those TrailerLines
// finds ("git interpret-trailers").
TEST(SplitGitFile, AgreesWithGitOverGeneratedMessages) {
  std::string git;
  if (LookPath(std::getenv("PATH"), &git)) {
    GTEST_SKIP() << "git is not on PATH";
  }
  if (std::getenv("GIT_CMSG_EMULATOR") != nullptr) {
    GTEST_SKIP() << "git runs hundreds of times; the native build covers it";
  }
  ScopedTempDir root;
  const char* kLines[] = {
      "text",
      "# heading",
      "#42 was the cause",
      ";semi",
      "@at",
      "  # indented",
      "",
      "",
      "Signed-off-by: A <a@e>",
      "Closes: #5",
      "\tcode",
      "!bang",
      "Acked-by: B",
      "#",
      "; ------------------------ >8 ------------------------x",
  };
  const char* kSettings[] = {"", "-c core.commentChar=';'", "-c core.commentChar=@",
                             "-c core.commentChar=auto"};
  const size_t kMessages = 240;
  uint32_t seed = 12345;
  auto next = [&](uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % bound;
  };
  std::string script = "set -e\ncd '" + root.Path() +
                       "'\ngit init -q repo\ncd repo\n"
                       "git config user.name T && git config user.email t@e\n";
  for (size_t i = 0; i < kMessages; ++i) {
    std::string message = "subject " + std::to_string(i) + "\n";
    for (uint32_t n = next(8); n > 0; --n) {
      message.append(kLines[next(std::size(kLines))]).push_back('\n');
    }
    message += "end\n";  // the message given ends in text
    std::string name = Name(root, i);
    WriteFile(name, message);
    std::string flags = kSettings[i % 4];
    flags += next(3) == 0 ? " commit -s" : " commit";
    flags += next(4) == 0 ? " -v" : "";
    script += "GIT_EDITOR='cp \"$1\" " + name + ".file; :' git " + flags +
              " -q --allow-empty --allow-empty-message -e -F " + name + "\n";
    script += "git stripspace <" + name + " >" + name + ".given\n";
    script += "git cat-file commit HEAD | sed '1,/^$/d' >" + name + ".kept\n";
  }
  WriteFile(root / "run.sh", script);
  ASSERT_EQ(std::system(("HOME='" + root.Path() +
                         "' GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null LC_ALL=C sh '" +
                         root / "run.sh" + "'")
                            .c_str()),
            0);

  std::string check = "set -e\n";
  std::vector<std::string> comments(kMessages);
  for (size_t i = 0; i < kMessages; ++i) {
    std::string name = Name(root, i);
    std::string file = ReadFile(name + ".file");
    std::optional<std::string> setting;
    if (i % 4 != 0) {
      setting = i % 4 == 1 ? ";" : i % 4 == 2 ? "@" : "auto";
    }
    std::string comment = CommentString(file, setting);
    GitFileParts parts = SplitGitFile(file, comment);
    // Everything given, as git cleaned up its white space before the editor,
    // is in the message part; the block starts with git's comment string.
    std::string given = ReadFile(name + ".given");
    ASSERT_FALSE(given.empty());
    EXPECT_NE(parts.Message.find(given.substr(0, given.size() - 1)), std::string::npos) << file;
    EXPECT_TRUE(parts.Comments.starts_with(comment)) << file;
    WriteFile(name + ".part", parts.Message);
    check += "git -c core.commentChar='" + comment + "' stripspace --strip-comments <" + name +
             ".part >" + name + ".stripped\n";
    check += "git -c core.commentChar='" + comment +
             "' interpret-trailers --only-trailers --only-input --unfold --no-divider <" + name +
             ".part >" + name + ".trailers\n";
    comments[i] = comment;
  }
  WriteFile(root / "check.sh", check);
  ASSERT_EQ(std::system(
                ("HOME='" + root.Path() + "' GIT_CONFIG_NOSYSTEM=1 sh '" + root / "check.sh" + "'")
                    .c_str()),
            0);
  size_t autoOther = 0, trailers = 0;
  for (size_t i = 0; i < kMessages; ++i) {
    std::string name = Name(root, i);
    EXPECT_EQ(ReadFile(name + ".stripped"), ReadFile(name + ".kept"))
        << ReadFile(name + ".file") << "comment " << comments[i];
    // The trailers git reads in the message part: the same, token by token.
    std::string part = ReadFile(name + ".part");
    std::vector<std::string> tokens;
    for (std::string_view line : TrailerLines(part, comments[i])) {
      tokens.emplace_back(line.substr(0, line.find_first_of(" \t:")));
    }
    std::vector<std::string> gits;
    std::string listed = ReadFile(name + ".trailers");
    for (size_t at = 0; at < listed.size(); at = listed.find('\n', at) + 1) {
      gits.push_back(listed.substr(at, listed.find_first_of(" \t:\n", at) - at));
    }
    EXPECT_EQ(tokens, gits) << part;
    trailers += tokens.size();
    autoOther += i % 4 == 3 && comments[i] != "#";
  }
  EXPECT_GT(autoOther, 0u);
  EXPECT_GT(trailers, 0u);  // auto chose another string at least once
}

}  // namespace

// The command line as a user meets it: option errors and help on stderr with
// the usage listing, the about notice, and which options reach git.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogue_texts.h"
#include "fake_git_sandbox.h"
#include "harness.h"

namespace ui_e2e {
namespace {

// A given name is repeated whole: "./x y" makes the first line "Usage of ./x y:", and an empty
// name makes it "Usage of :".
std::string UsageOf(const std::string& argv0) {
  return "Usage of " + argv0 +
         ":\n"
         "  -S\t对commit进行签名\n"
         "  -amend\n    \t覆盖上次提交信息\n"
         "  -author\n    \t关于本软件开发者\n";
}

// Brackets keep empty arguments and inner spaces visible in a failure trace: {"", "-amend"} reads
// "[][-amend]".
std::string Joined(const std::vector<std::string>& args) {
  std::string all;
  for (const std::string& arg : args) {
    all += "[" + arg + "]";
  }
  return all;
}

// Each row has a sandbox of its own and a full set of answers waiting on standard input, so the
// program could read them and commit if it wrongly went on.
TEST(Options, ErrorsAndHelpWriteOnlyToStderrAndReadNoInput) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // without its line end; empty for a help request
    int status;
    std::optional<std::string> argv0 = "git-cmsg";  // nothing: the binary's path
  };
  const Case kCases[] = {
      {{"-h"}, "", 0},
      {{"-help"}, "", 0},
      {{"--help"}, "", 0},
      {{"-h=1"}, "", 0},
      {{"-help=no"}, "", 0},
      {{"-h="}, "", 0},
      {{"-amend", "-author", "-h", "-x"}, "", 0},
      {{"-h"}, "", 0, "./x y"},
      {{"-h"}, "", 0, ""},
      {{"-h"}, "", 0, "%s%n%%"},  // the name is text, never a format
      {{"-help"}, "", 0, std::nullopt},
      {{"-x"}, "flag provided but not defined: -x", 2},
      {{"-x"}, "flag provided but not defined: -x", 2, "./x y"},
      {{"-x"}, "flag provided but not defined: -x", 2, std::nullopt},
      {{"-s"}, "flag provided but not defined: -s", 2},
      {{"-x", "-y"}, "flag provided but not defined: -x", 2},
      {{"-author", "-x"}, "flag provided but not defined: -x", 2},
      {{"-x", "-author"}, "flag provided but not defined: -x", 2},
      {{"-x", "-h"}, "flag provided but not defined: -x", 2},
      {{"-am"}, "flag provided but not defined: -am", 2},
      {{"-Samend"}, "flag provided but not defined: -Samend", 2},
      {{"-Amend"}, "flag provided but not defined: -Amend", 2},
      {{"-x=1"}, "flag provided but not defined: -x", 2},
      {{"-%s%n"}, "flag provided but not defined: -%s%n", 2, "%n"},
      {{"-amend=%s%n"}, "invalid boolean value \"%s%n\" for -amend: parse error", 2},
      {{"-amend=yes"}, "invalid boolean value \"yes\" for -amend: parse error", 2},
      {{"-amend="}, "invalid boolean value \"\" for -amend: parse error", 2},
      {{"--author=2"}, "invalid boolean value \"2\" for -author: parse error", 2},
      {{"-S=a\"\\b"}, "invalid boolean value \"a\\\"\\\\b\" for -S: parse error", 2},
      {{"-S=\t\n\x01\x7f"}, "invalid boolean value \"\\t\\n\\x01\\x7f\" for -S: parse error", 2},
      {{"-S=中 文"}, "invalid boolean value \"中 文\" for -S: parse error", 2},
      {{"-S=\xe3\x80\x80\xc2\xa0"},
       "invalid boolean value \"\\u3000\\u00a0\" for -S: parse error",
       2},
      {{"-S=\xff\xe3\x80"}, "invalid boolean value \"\\xff\\xe3\\x80\" for -S: parse error", 2},
      {{"-S=\xf3\xbf\xbf\xbd"}, "invalid boolean value \"\\U000ffffd\" for -S: parse error", 2},
      {{"---amend"}, "bad flag syntax: ---amend", 2},
      {{"-=x"}, "bad flag syntax: -=x", 2},
      {{"--=x"}, "bad flag syntax: --=x", 2},
      {{"-amend", "---S", "-x"}, "bad flag syntax: ---S", 2},
  };
  int skipped = 0;
  for (const Case& c : kCases) {
    if (c.argv0 && !CanSetArgv0()) {
      ++skipped;
      continue;
    }
    SCOPED_TRACE(Joined(c.args) + " argv0=" + c.argv0.value_or("(path)"));
    FakeGitSandbox box;
    RunResult r =
        box.Run({.Args = c.args, .Argv0 = c.argv0, .Stdin = std::string(kTypicalAnswers)});
    // A help request has no message, so the usage listing must be all there is on stderr, without
    // a blank line before it.
    std::string message = c.message.empty() ? "" : c.message + "\n";
    EXPECT_EQ(r.Err, message + UsageOf(c.argv0.value_or(CmsgPath())));
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.ExitCode, c.status);
    EXPECT_EQ(r.StdinOffset, 0) << "standard input was read";
    EXPECT_FALSE(box.GitRan());
  }
  // Skipping is left to the end so that the other rows are still checked; a failure among them
  // still fails the test.
  if (skipped > 0) {
    GTEST_SKIP() << skipped << " rows need a chosen argv[0], which the launcher cannot give";
  }
}

// The first run's output is the reference for the other spellings further down, so its shape is
// checked before they are compared with it.
TEST(Options, AuthorShowsOnlyTheAboutNotice) {
  FakeGitSandbox box;
  RunResult plain = box.Run({.Args = {"-author"}, .Stdin = std::string(kTypicalAnswers)});
  ASSERT_EQ(plain.ExitCode, 0);
  EXPECT_EQ(plain.Err, "");
  EXPECT_EQ(plain.StdinOffset, 0) << "standard input was read";
  EXPECT_FALSE(box.GitRan());

  // Six lines with fixed labels; what follows the labels is set at build time.
  const std::string kRule(40, '-');
  std::vector<std::string> lines;
  // Only text that ends in a line feed becomes a line: "a\nb" would give just "a". The count of
  // six cannot reveal an unfinished tail, which is what the check of the last byte is for.
  for (size_t start = 0, end; (end = plain.Out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(plain.Out.substr(start, end - start));
  }
  // A wrong count stops the test here, because lines[0] to lines[5] are indexed below.
  ASSERT_EQ(lines.size(), 6u) << plain.Out;
  EXPECT_EQ(plain.Out.back(), '\n');
  EXPECT_EQ(plain.Out.find('\r'), std::string::npos);
  const std::string kWelcome = "welcome to our website ";
  const std::string kQq = "腾讯扣扣：";
  const std::string kEmail = "电子邮箱：";
  EXPECT_EQ(lines[0].substr(0, kWelcome.size()), kWelcome);
  EXPECT_GT(lines[0].size(), kWelcome.size());
  EXPECT_EQ(lines[1], kRule);
  EXPECT_EQ(lines[2].substr(0, kQq.size()), kQq);
  EXPECT_GT(lines[2].size(), kQq.size());
  EXPECT_EQ(lines[3].substr(0, kEmail.size()), kEmail);
  EXPECT_GT(lines[3].size(), kEmail.size());
  EXPECT_EQ(lines[4], kRule);
  EXPECT_FALSE(lines[5].empty());

  // The notice takes precedence over the commit options in whatever order they come. A later value
  // replaces an earlier one, so "-author=0", "-author" still shows it. "extra" ends the options,
  // so the -x after it is no error, as it would be straight after -author.
  const std::vector<std::string> kSameNotice[] = {
      {"-author", "-amend", "-S"},
      {"-S", "-author", "-amend"},
      {"-amend", "-S", "-author"},
      {"--author"},
      {"-author=true"},
      {"-author=0", "-author"},
      {"-author", "extra", "-x"},
  };
  for (const auto& args : kSameNotice) {
    SCOPED_TRACE(Joined(args));
    FakeGitSandbox other;
    RunResult r = other.Run({.Args = args, .Stdin = std::string(kTypicalAnswers)});
    EXPECT_EQ(r.Out, plain.Out);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.StdinOffset, 0) << "standard input was read";
    EXPECT_FALSE(other.GitRan());
  }
}

TEST(Options, ReachGitAsItsFlags) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> flags;
  };
  // The order git sees is fixed, --amend before -S. The last value of an option counts, so
  // "-amend", "-amend=F" passes nothing. A value needs an equals sign: in "-amend", "false" the
  // second is a plain argument. The first plain argument ends the options, and so do "--", a lone
  // "-" and an empty string.
  const Case kCases[] = {
      {{}, {}},
      {{"-amend"}, {"--amend"}},
      {{"-S"}, {"-S"}},
      {{"--S"}, {"-S"}},
      {{"-S=true"}, {"-S"}},
      {{"-S=0"}, {}},
      {{"-S", "-amend"}, {"--amend", "-S"}},
      {{"--amend=T", "-S=1"}, {"--amend", "-S"}},
      {{"-author=false", "-amend"}, {"--amend"}},
      {{"-amend", "-amend=F"}, {}},
      {{"-amend", "extra", "-S"}, {"--amend"}},
      {{"-amend", "false"}, {"--amend"}},
      {{"-S", "--", "-amend", "-x"}, {"-S"}},
      {{"--", "-amend"}, {}},
      {{"-", "-amend"}, {}},
      {{"", "-amend"}, {}},
      {{"-amend", "extra", "-x"}, {"--amend"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Joined(c.args));
    FakeGitSandbox box;
    RunResult r = box.Run({.Args = c.args, .Stdin = std::string(kTypicalAnswers)});
    EXPECT_EQ(r.Out, TypeTurn() + LaterTurns() + kFakeGitReport + "\n");
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.ExitCode, 0);
    // The same probe that shows the option paths leave stdin alone.
    EXPECT_EQ(r.StdinOffset, static_cast<long>(kTypicalAnswers.size()));
    ExpectGitArgs(box, c.flags);
    EXPECT_EQ(box.Message(), kTypicalMessage);
  }
}

// With no arguments at all, not even argv[0], the run must be the same as one without options.
TEST(Options, EmptyArgvRunsTheDialogue) {
  if (!CanStartWithoutArgv()) {
    GTEST_SKIP() << "the launcher cannot start a program with an empty argument vector";
  }
  FakeGitSandbox box;
  RunResult r = box.Run({.EmptyArgv = true, .Stdin = std::string(kTypicalAnswers)});
  EXPECT_EQ(r.Out, TypeTurn() + LaterTurns() + kFakeGitReport + "\n");
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.ExitCode, 0);
  ExpectGitArgs(box, {});
  EXPECT_EQ(box.Message(), kTypicalMessage);
}

}  // namespace
}  // namespace ui_e2e

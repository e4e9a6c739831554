/*
 * Holds the command-line parser, the usage text and the quoting of rejected values to tables of
 * inputs and exact results. Each parse case passes a list of arguments, without a program name, to
 * ParseOptions and compares the outcome and then either the option values or the message. The
 * messages for bad boolean values carry the value in the escaped form that the QuoteValue table
 * checks by itself. No state passes from one case to the next.
 */
#include "cli/options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

// The defaults are all false, so a case names only the options it expects to be on, and {} stands
// for none.
struct Want {
  bool amend = false;
  bool S = false;
  bool author = false;
};

// Prints each argument quoted and escaped, followed by a space, so that an empty argument or a
// newline stays visible in a failure message. An empty list gives an empty string.
std::string Show(const std::vector<std::string_view>& args) {
  std::string shown;
  for (std::string_view arg : args) {
    shown += testing::PrintToString(std::string(arg)) + " ";
  }
  return shown;
}

TEST(ParseOptions, RunsWithValues) {
  struct Case {
    std::vector<std::string_view> args;
    Want want;
  };
  // A value after = decides the option, so -S=0 ends like no -S at all. In the case with "" before
  // -x the empty argument ends the options, and the undefined -x therefore causes no error.
  const Case kCases[] = {
      {{}, {}},
      {{"-S"}, {.S = true}},
      {{"--S"}, {.S = true}},
      {{"-S=true"}, {.S = true}},
      {{"-S=0"}, {}},
      {{"-amend", "-S", "-author"}, {.amend = true, .S = true, .author = true}},
      {{"-author=false", "-amend"}, {.amend = true}},
      // The first argument that is not an option ends them; the rest is ignored.
      {{"-amend", "extra", "-S"}, {.amend = true}},
      {{"-amend", "false"}, {.amend = true}},  // a value never comes from the next argument
      {{"--", "-amend"}, {}},
      {{"-amend", "--", "-S"}, {.amend = true}},
      {{"-", "-amend"}, {}},
      {{"", "-amend"}, {}},
      {{"-amend", "", "-x"}, {.amend = true}},
      // The last of repeated options wins.
      {{"-amend", "-amend=false"}, {}},
      {{"-amend=false", "--amend"}, {.amend = true}},
      {{"-S=1", "-S=F", "-S=T"}, {.S = true}},
  };
  for (const Case& c : kCases) {
    ParseResult got = ParseOptions(c.args);
    // Streams the message as well, since an unexpected error is explained there.
    EXPECT_EQ(got.Outcome, ParseOutcome::kRun) << Show(c.args) << got.Message;
    EXPECT_EQ(got.Values.amend, c.want.amend) << Show(c.args);
    EXPECT_EQ(got.Values.S, c.want.S) << Show(c.args);
    EXPECT_EQ(got.Values.author, c.want.author) << Show(c.args);
  }
}

TEST(ParseOptions, BooleanSpellings) {
  for (std::string_view value : {"1", "t", "T", "TRUE", "true", "True"}) {
    // The argument list holds views, so the text needs a named owner that lives through the call.
    std::string arg = "-amend=" + std::string(value);
    // Sets the option to the opposite first; a spelling that was accepted but had no effect would
    // leave false behind and fail.
    ParseResult got = ParseOptions({"-amend=false", arg});
    EXPECT_EQ(got.Outcome, ParseOutcome::kRun) << arg;
    EXPECT_TRUE(got.Values.amend) << arg;
  }
  for (std::string_view value : {"0", "f", "F", "FALSE", "false", "False"}) {
    std::string arg = "-amend=" + std::string(value);
    // The same in reverse: a bare -amend turns the option on, and the spelling under test has to
    // turn it off again.
    ParseResult got = ParseOptions({"-amend", arg});
    EXPECT_EQ(got.Outcome, ParseOutcome::kRun) << arg;
    EXPECT_FALSE(got.Values.amend) << arg;
  }
}

TEST(ParseOptions, HelpAndErrors) {
  struct Case {
    std::vector<std::string_view> args;
    ParseOutcome outcome;
    std::string message;
  };
  const ParseOutcome kHelp = ParseOutcome::kHelp;
  const ParseOutcome kError = ParseOutcome::kError;
  // Arguments are judged from left to right, and the first help request or error settles the
  // outcome: -h before -x is help, -x before -h is an error. Names must match whole and in case,
  // so -am and -AMEND are undefined. The value starts after the first =, which is why
  // -amend=true=false complains about "true=false".
  const Case kCases[] = {
      {{"-h"}, kHelp, ""},
      {{"-help"}, kHelp, ""},
      {{"--help"}, kHelp, ""},
      {{"--h"}, kHelp, ""},
      {{"-h=1"}, kHelp, ""},  // the value of a help request is not looked at
      {{"-help=no"}, kHelp, ""},
      {{"-h="}, kHelp, ""},
      {{"-amend", "-h"}, kHelp, ""},
      {{"-h", "-x"}, kHelp, ""},
      {{"-x"}, kError, "flag provided but not defined: -x"},
      {{"-s"}, kError, "flag provided but not defined: -s"},
      {{"-x", "-y"}, kError, "flag provided but not defined: -x"},
      {{"-x", "-h"}, kError, "flag provided but not defined: -x"},
      {{"-author", "-x"}, kError, "flag provided but not defined: -x"},
      {{"-x=1"}, kError, "flag provided but not defined: -x"},
      {{"-Samend"}, kError, "flag provided but not defined: -Samend"},
      {{"-am"}, kError, "flag provided but not defined: -am"},
      {{"-AMEND"}, kError, "flag provided but not defined: -AMEND"},
      {{"-H"}, kError, "flag provided but not defined: -H"},
      {{"-Help"}, kError, "flag provided but not defined: -Help"},
      {{"-amend=yes"}, kError, "invalid boolean value \"yes\" for -amend: parse error"},
      {{"-amend="}, kError, "invalid boolean value \"\" for -amend: parse error"},
      {{"--S=tRUE"}, kError, "invalid boolean value \"tRUE\" for -S: parse error"},
      {{"-S= true"}, kError, "invalid boolean value \" true\" for -S: parse error"},
      {{"-amend=true=false"},
       kError,
       "invalid boolean value \"true=false\" for -amend: parse error"},
      {{"-author=\n"}, kError, "invalid boolean value \"\\n\" for -author: parse error"},
      {{"-amend=2", "-x"}, kError, "invalid boolean value \"2\" for -amend: parse error"},
      {{"---amend"}, kError, "bad flag syntax: ---amend"},
      {{"-=x"}, kError, "bad flag syntax: -=x"},
      {{"--=x"}, kError, "bad flag syntax: --=x"},
      {{"-="}, kError, "bad flag syntax: -="},
      {{"---"}, kError, "bad flag syntax: ---"},
      {{"-amend", "---S", "-x"}, kError, "bad flag syntax: ---S"},
  };
  for (const Case& c : kCases) {
    ParseResult got = ParseOptions(c.args);
    EXPECT_EQ(got.Outcome, c.outcome) << Show(c.args);
    // Compared for help too, where the message has to be empty.
    EXPECT_EQ(got.Message, c.message) << Show(c.args);
  }
}

TEST(Usage, ExactBytes) {
  // -S has its text on the same line after one tab, while the longer names put it on a line of its
  // own after four spaces and a tab. The program name goes in as given, even with a space or
  // empty.
  const std::string kEntries =
      "  -S\t对commit进行签名\n"
      "  -amend\n"
      "    \t覆盖上次提交信息\n"
      "  -author\n"
      "    \t关于本软件开发者\n";
  EXPECT_EQ(Usage("prog"), "Usage of prog:\n" + kEntries);
  EXPECT_EQ(Usage("./bin/git cmsg"), "Usage of ./bin/git cmsg:\n" + kEntries);
  EXPECT_EQ(Usage(""), "Usage of :\n" + kEntries);
}

TEST(QuoteValue, EscapesWhatIsNotPrintable) {
  struct Case {
    std::string in, want;
  };
  const Case kCases[] = {
      {"", R"("")"},
      {"yes", R"("yes")"},
      {"a b", R"("a b")"},
      {"\"", R"("\"")"},
      {"\\", R"("\\")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {"\0"s, R"("\x00")"},
      {"\x01", R"("\x01")"},
      {"\x1b[0m", R"("\x1b[0m")"},
      {"\x1f", R"("\x1f")"},
      {"\x7f", R"("\x7f")"},
      // Bytes outside a valid sequence, one escape each.
      {"\xff", R"("\xff")"},
      {"\x80", R"("\x80")"},
      {"x\xe4\xb8y", R"("x\xe4\xb8y")"},
      {"\xc0\x80", R"("\xc0\x80")"},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
      // Printable characters of any script as they are.
      {"提交", R"("提交")"},
      {"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""},
      {"e\xcc\x81", "\"e\xcc\x81\""},                // combining mark
      {"\xe3\x80\x81", "\"\xe3\x80\x81\""},          // ideographic comma
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},  // emoji, above U+FFFF
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},          // replacement character
      // Every space but the ASCII one, and other invisible characters.
      {"\xc2\xa0", R"("\u00a0")"},
      {"\xe3\x80\x80", R"("\u3000")"},
      {"\xe2\x80\xa8", R"("\u2028")"},
      {"\xc2\x85", R"("\u0085")"},
      {"\xe2\x80\x8b", R"("\u200b")"},
      {"\xef\xbb\xbf", R"("\ufeff")"},
      {"\xcd\xb8", R"("\u0378")"},              // unassigned
      {"\xee\x80\x80", R"("\ue000")"},          // private use
      {"\xf3\xa0\x80\x81", R"("\U000e0001")"},  // language tag
      {"\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(QuoteValue(c.in), c.want) << testing::PrintToString(c.in);
  }
}

}  // namespace

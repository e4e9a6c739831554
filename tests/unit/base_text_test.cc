#include "base/text.h"

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

struct WhiteSpace {
  char32_t cp;
  std::string utf8;
};

// Every character with the White_Space property.
const WhiteSpace kWhiteSpace[] = {
    {0x09, "\t"},
    {0x0A, "\n"},
    {0x0B, "\v"},
    {0x0C, "\f"},
    {0x0D, "\r"},
    {0x20, " "},
    {0x85, "\xc2\x85"},
    {0xA0, "\xc2\xa0"},
    {0x1680, "\xe1\x9a\x80"},
    {0x2000, "\xe2\x80\x80"},
    {0x2001, "\xe2\x80\x81"},
    {0x2002, "\xe2\x80\x82"},
    {0x2003, "\xe2\x80\x83"},
    {0x2004, "\xe2\x80\x84"},
    {0x2005, "\xe2\x80\x85"},
    {0x2006, "\xe2\x80\x86"},
    {0x2007, "\xe2\x80\x87"},
    {0x2008, "\xe2\x80\x88"},
    {0x2009, "\xe2\x80\x89"},
    {0x200A, "\xe2\x80\x8a"},
    {0x2028, "\xe2\x80\xa8"},
    {0x2029, "\xe2\x80\xa9"},
    {0x202F, "\xe2\x80\xaf"},
    {0x205F, "\xe2\x81\x9f"},
    {0x3000, "\xe3\x80\x80"},
};

// Neighbours of the list and look-alikes that are not white space.
const WhiteSpace kNotWhiteSpace[] = {
    {0x08, "\b"},
    {0x0E, "\x0e"},
    {0x1C, "\x1c"},
    {0x1F, "\x1f"},
    {0x84, "\xc2\x84"},
    {0x86, "\xc2\x86"},
    {0x180E, "\xe1\xa0\x8e"},  // was white space in old Unicode versions
    {0x200B, "\xe2\x80\x8b"},  // zero width space
    {0x2060, "\xe2\x81\xa0"},  // word joiner
    {0x3001, "\xe3\x80\x81"},  // ideographic comma, next to U+3000
    {0xFEFF, "\xef\xbb\xbf"},  // byte order mark
};

TEST(Trim, RemovesEachWhiteSpaceCharacterAtEitherEnd) {
  for (const WhiteSpace& ws : kWhiteSpace) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<uint32_t>(ws.cp));
    char32_t cp = 0;
    EXPECT_EQ(DecodeUtf8(ws.utf8, &cp), ws.utf8.size());
    EXPECT_EQ(cp, ws.cp);
    EXPECT_TRUE(IsWhiteSpace(ws.cp));
    // Two of each at each end; the one inside stays.
    std::string in = ws.utf8 + ws.utf8 + "a" + ws.utf8 + "b" + ws.utf8 + ws.utf8;
    std::string want = "a" + ws.utf8 + "b";
    EXPECT_EQ(Trim(in), want);
    TrimInPlace(in);
    EXPECT_EQ(in, want);
    EXPECT_EQ(Trim(ws.utf8), "");
  }
}

TEST(Trim, KeepsCharactersThatAreNotWhiteSpace) {
  for (const WhiteSpace& other : kNotWhiteSpace) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<uint32_t>(other.cp));
    EXPECT_FALSE(IsWhiteSpace(other.cp));
    EXPECT_EQ(Trim(other.utf8), other.utf8);
    std::string in = " " + other.utf8 +
                     "\xe3\x80\x80"
                     "x"
                     "\xe3\x80\x80" +
                     other.utf8 + "\t";
    std::string want = other.utf8 +
                       "\xe3\x80\x80"
                       "x"
                       "\xe3\x80\x80" +
                       other.utf8;
    EXPECT_EQ(Trim(in), want);
    TrimInPlace(in);
    EXPECT_EQ(in, want);
  }
}

TEST(Trim, Samples) {
  struct Case {
    std::string in, want;
  };
  const Case kCases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"  core\t\r\n", "core"},
      {"\xe3\x80\x80x y\xe3\x80\x80", "x y"},
      // Inside the text nothing is touched, a carriage return included.
      {"a\rb\n", "a\rb"},
      {"a \t\xc2\xa0 b", "a \t\xc2\xa0 b"},
      {"\0 a\0 "s, "\0 a\0"s},
      // A lone 0x85 or 0xA0 is no character at all and stops the trimming.
      {"\x85", "\x85"},
      {"\xa0", "\xa0"},
      {" \xa0 ", "\xa0"},
      {"\x85 x \xa0", "\x85 x \xa0"},
      {"\xc2\xa0\xa0 x", "\xa0 x"},
      {"x\xa0\xc2\xa0", "x\xa0"},
      {"x\xc2\xc2\xa0", "x\xc2"},
      // Invalid forms of white space are not white space.
      {"\xc0\xa0x\xc0\xa0", "\xc0\xa0x\xc0\xa0"},  // overlong U+0020
      {"\xf0\x83\x80\x80x", "\xf0\x83\x80\x80x"},  // overlong U+3000
      {"x\xe3\x80", "x\xe3\x80"},                  // truncated U+3000
      {"\xe3\x80x", "\xe3\x80x"},
      {"x\xe3\x80\x80\x80", "x\xe3\x80\x80\x80"},  // a stray byte after it
      {"\x80\xe3\x80\x80x", "\x80\xe3\x80\x80x"},
      {" \xed\xa0\x80 ", "\xed\xa0\x80"},  // surrogate
      // Characters whose last bytes look like white space are never split.
      {"voil\xc3\xa0", "voil\xc3\xa0"},                          // U+00E0
      {" \xc5\x85 ", "\xc5\x85"},                                // U+0145
      {"\xe4\xb8\x80\xe4\xb8\x85", "\xe4\xb8\x80\xe4\xb8\x85"},  // U+4E00 U+4E05
      {"\xf0\x9f\x98\xa0", "\xf0\x9f\x98\xa0"},                  // U+1F620
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Trim(c.in), c.want) << testing::PrintToString(c.in);
    std::string inPlace = c.in;
    TrimInPlace(inPlace);
    EXPECT_EQ(inPlace, c.want) << testing::PrintToString(c.in);
  }
}

TEST(Trim, LinesKeepTheLineFeedsBetweenThem) {
  struct Case {
    std::string in, want;
  };
  const Case kCases[] = {
      {"one line \t", "one line"},
      // White space at the end of each line goes; at its start only before
      // the first line.
      {"  first \n  second\xe3\x80\x80\nthird\t", "first\n  second\nthird"},
      // Blank lines at either end go, those between stay.
      {" \n\t\nfirst\n\n \nlast\n \n\n", "first\n\n\nlast"},
      {"\n \n", ""},
      // A carriage return is white space at a line's end, not a line break.
      {"a\r\nb\rc", "a\nb\rc"},
  };
  for (const Case& c : kCases) {
    std::string lines = c.in;
    TrimLinesInPlace(lines);
    EXPECT_EQ(lines, c.want) << testing::PrintToString(c.in);
  }
  EXPECT_EQ(TrimEnd("  x \xe3\x80\x80"), "  x");
}

TEST(DecodeUtf8, Valid) {
  struct Case {
    std::string in;
    size_t len;
    char32_t cp;
  };
  const Case kCases[] = {
      {"\0"s, 1, 0},
      {"A", 1, 0x41},
      {"\x7f", 1, 0x7F},
      {"\xc2\x80", 2, 0x80},
      {"\xdf\xbf", 2, 0x7FF},
      {"\xe0\xa0\x80", 3, 0x800},
      {"\xed\x9f\xbf", 3, 0xD7FF},
      {"\xee\x80\x80", 3, 0xE000},
      {"\xef\xbf\xbf", 3, 0xFFFF},
      {"\xf0\x90\x80\x80", 4, 0x10000},
      {"\xf4\x8f\xbf\xbf", 4, 0x10FFFF},
      {"\xe3\x80\x80x", 3, 0x3000},  // only the first character
  };
  for (const Case& c : kCases) {
    char32_t cp = 0xFFFFFFFF;
    EXPECT_EQ(DecodeUtf8(c.in, &cp), c.len) << testing::PrintToString(c.in);
    EXPECT_EQ(cp, c.cp) << testing::PrintToString(c.in);
  }
}

TEST(DecodeUtf8, RefusesInvalidSequences) {
  const std::string kCases[] = {
      "",
      "\x80",  // continuation byte alone
      "\xbf",
      "\xc0\x80",  // overlong
      "\xc1\xbf",
      "\xe0\x80\x80",
      "\xe0\x9f\xbf",
      "\xf0\x80\x80\x80",
      "\xf0\x8f\xbf\xbf",
      "\xed\xa0\x80",  // surrogates
      "\xed\xbf\xbf",
      "\xf4\x90\x80\x80",  // above U+10FFFF
      "\xf5\x80\x80\x80",
      "\xf8\x88\x80\x80\x80",
      "\xfe",
      "\xff",
      "\xc2",  // truncated
      "\xe3\x80",
      "\xf0\x90\x80",
      "\xc2\x41",  // a continuation byte missing
      "\xe3\x80\x41",
      "\xe3\xc2\xa0",
      "\xf0\x90\x80\xc0",
  };
  for (const std::string& in : kCases) {
    char32_t cp = 0;
    EXPECT_EQ(DecodeUtf8(in, &cp), 0u) << testing::PrintToString(in);
  }
}

TEST(DecodeUtf8, NeverReadsPastTheView) {
  const char kBytes[] = "\xe3\x80\x80";
  char32_t cp = 0;
  EXPECT_EQ(DecodeUtf8(std::string_view(kBytes, 2), &cp), 0u);
  EXPECT_EQ(Trim(std::string_view(kBytes, 2)), std::string_view(kBytes, 2));
  EXPECT_EQ(Trim(std::string_view(kBytes + 1, 2)), std::string_view(kBytes + 1, 2));
}

}  // namespace

namespace {

struct Step {
  std::string piece;  // what arrives
  std::string shown;  // what it lets show
};

std::string Stream(const std::vector<std::string>& pieces) {
  StreamingTrim trim;
  std::string out;
  for (const std::string& piece : pieces) {
    trim.Feed(piece, &out);
  }
  trim.Finish(&out);
  return out;
}

TEST(StreamingTrim, ShowsWhatTrimKeepsAsItArrives) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string finish;
  };
  const Case kCases[] = {
      {"lines", {{"  hook ", "hook"}, {"ran\n", " ran\n"}, {"done\n\n", "done\n"}}, ""},
      {"only white space", {{" \n", ""}, {"\xe3\x80\x80\t", ""}}, "\n"},
      {"nothing", {}, "\n"},
      // U+3000 split across reads at either end.
      {"ideographic space",
       {{"\xe3\x80", ""}, {"\x80\xe3", ""}, {"\x80\x80x\xe3", "x"}, {"\x80", ""}, {"\x80", ""}},
       "\n"},
      {"no-break space inside",
       {{"a\xc2", "a"},
        {"\xa0", ""},
        {"b",
         "\xc2\xa0"
         "b"}},
       "\n"},
      // A character still cut short at the end is no white space: Trim keeps it.
      {"cut short at the end", {{"a", "a"}, {"\xe3\x80", ""}}, "\xe3\x80\n"},
      {"cut short after a line feed", {{"a\n", "a\n"}, {"\xe3", ""}}, "\xe3\n"},
      {"invalid byte first", {{"\xff ", "\xff"}, {" x", "  x"}}, "\n"},
      {"carriage returns", {{"50%\r", "50%"}, {"60%\r", "\r60%"}}, "\n"},
      {"line feed shown early", {{"a\n", "a\n"}, {" \n", ""}, {"b", " \nb"}}, "\n"},
      {"line feed after a space", {{"a \n", "a"}, {"b", " \nb"}}, "\n"},
  };
  for (const Case& c : kCases) {
    StreamingTrim trim;
    std::string whole, all;
    for (const Step& step : c.steps) {
      std::string out;
      trim.Feed(step.piece, &out);
      EXPECT_EQ(out, step.shown) << c.name << ": after " << testing::PrintToString(step.piece);
      whole += step.piece;
      all += out;
    }
    std::string out;
    trim.Finish(&out);
    EXPECT_EQ(out, c.finish) << c.name;
    EXPECT_EQ(all + out, std::string(Trim(whole)) + "\n") << c.name;
  }
}

TEST(StreamingTrim, BreakEndsTheRowOfWhatWasShown) {
  struct Case {
    std::vector<std::string> pieces;
    std::string broken;
  };
  const Case kCases[] = {
      {{}, ""},           {{" \n\t"}, ""}, {{"a"}, "\n"}, {{"a", "  "}, "\n"},
      {{"a\n"}, ""},  // the line feed is already out
      {{"a\n", " "}, ""},
  };
  for (const Case& c : kCases) {
    StreamingTrim trim;
    std::string out;
    for (const std::string& piece : c.pieces) {
      trim.Feed(piece, &out);
    }
    std::string broken;
    trim.Break(&broken);
    EXPECT_EQ(broken, c.broken) << testing::PrintToString(c.pieces);
  }
}

TEST(StreamingTrim, AnyChunkingGivesTrimOfTheWhole) {
  // Pieces that trim differently when split: white space of each length,
  // characters whose bytes look alike, stray and invalid bytes.
  const std::string kTokens[] = {" ",        "\n",           "\t",           "\r",
                                 "a",        "\xe4\xb8\x80", "\xe3\x80\x80", "\xc2\xa0",
                                 "\xc2\x85", "\xe2\x80\xa8", "\xe1\x9a\x80", "\xf0\x9f\x98\xa0",
                                 "\xc3\xa0", "\x80",         "\xa0",         "\xe3",
                                 "\xe3\x80", "\xc2",         "\xff",         "\xf0\x9f"};
  std::mt19937 random(12345);
  for (int round = 0; round < 20000; ++round) {
    std::string whole;
    int tokens = static_cast<int>(random() % 10);
    for (int i = 0; i < tokens; ++i) {
      whole += kTokens[random() % std::size(kTokens)];
    }
    std::vector<std::string> pieces;
    for (size_t at = 0; at < whole.size();) {
      size_t length = 1 + random() % 4;
      pieces.push_back(whole.substr(at, length));
      at += length;
    }
    if (random() % 4 == 0) {
      pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(random() % (pieces.size() + 1)),
                    "");
    }
    ASSERT_EQ(Stream(pieces), std::string(Trim(whole)) + "\n") << testing::PrintToString(pieces);
  }
}

}  // namespace

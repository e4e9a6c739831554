/*
 * Checks Trim against a table of inputs, inner spaces kept.
 */
#include "dialogue/text.h"

#include <gtest/gtest.h>

TEST(Trim, RemovesWhiteSpaceAtBothEnds) {
  struct Case {
    std::string in, want;
  };
  // E3 80 80 is U+3000, a wide space; a lone A0 is malformed UTF-8 and must survive.
  const Case kCases[] = {
      {"  core\t\r\n", "core"},
      {"\xe3\x80\x80x y\xe3\x80\x80", "x y"},
      {"\xa0", "\xa0"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Trim(c.in), c.want) << c.in;
  }
}

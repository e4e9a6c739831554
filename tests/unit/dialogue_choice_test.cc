/*
 * Checks how a typed answer selects a commit type and how the numbered list of types is laid out.
 * ChooseType is compared first with expected names and then with addresses in commitTypes, where
 * entry i must answer to both i + 1 and its own name. ParseNumberInRange is tried directly with
 * limits up to SIZE_MAX, and a result of 0 means the text was refused.
 */
#include "dialogue/choice.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

TEST(ChooseType, ByNumberOrExactName) {
  struct Case {
    std::string answer;
    const char* want;  // nullptr: refused
  };
  // The s suffix keeps the NUL in its entry; a plain literal would end there and equal the
  // accepted "fix". The byte order marks stand in separate literals because a hex escape also
  // takes in the hex digits after it, and both 1 and f are hex digits.
  const Case kCases[] = {
      {"1", "feat"},
      {"2", "fix"},
      {"8", "chore"},
      {"+5", "refactor"},
      {"05", "refactor"},
      {"0000000003", "docs"},
      {"+0000000003", "docs"},
      {"000000000000000000000000000007", "test"},
      {"0", nullptr},
      {"9", nullptr},
      {"10", nullptr},
      {"-1", nullptr},
      {"-0", nullptr},
      {"-08", nullptr},
      {"+", nullptr},
      {"-", nullptr},
      {"", nullptr},
      {"+-1", nullptr},
      {"++1", nullptr},
      // Too large for any machine integer: refused, never wrapped around.
      {"12345678901234567890", nullptr},
      {"18446744073709551617", nullptr},  // 2^64 + 1
      {"18446744073709551624", nullptr},  // 2^64 + 8
      {"4294967297", nullptr},            // 2^32 + 1
      {"4294967304", nullptr},            // 2^32 + 8
      {"2.0", nullptr},
      {"0x2", nullptr},
      {"1e0", nullptr},
      {"3 x", nullptr},
      {"3 ", nullptr},            // answers come trimmed; anything else is no number
      {"\xef\xbc\x93", nullptr},  // fullwidth digit three
      {"\xd9\xa3", nullptr},      // Arabic-Indic digit three
      {"\xef\xbb\xbf"
       "1",
       nullptr},  // byte order mark before a number
      {"\xef\xbb\xbf"
       "fix",
       nullptr},
      {"fix", "fix"},
      {"feat", "feat"},
      {"refactor", "refactor"},
      {"chore", "chore"},
      {"Fix", nullptr},
      {"FIX", nullptr},
      {"fi", nullptr},
      {"fixx", nullptr},
      {"feature", nullptr},
      {"fix\0"s, nullptr},
  };
  for (const Case& c : kCases) {
    const CommitType* got = ChooseType(c.answer);
    if (c.want == nullptr) {
      // The message is evaluated only when the check fails, so got is not null where Name is read.
      EXPECT_EQ(got, nullptr) << testing::PrintToString(c.answer) << " chose " << got->Name;
    } else {
      ASSERT_NE(got, nullptr) << testing::PrintToString(c.answer);
      EXPECT_EQ(got->Name, c.want) << testing::PrintToString(c.answer);
    }
  }
}

TEST(ChooseType, PointsIntoTheCatalogue) {
  for (size_t i = 0; i < kCommitTypeCount; ++i) {
    EXPECT_EQ(ChooseType(std::to_string(i + 1)), &commitTypes[i]);
    EXPECT_EQ(ChooseType(commitTypes[i].Name), &commitTypes[i]);
  }
}

// Digits of value + add, for values that end in a digit below 10 - add.
std::string PlusSmall(size_t value, int add) {
  std::string digits = std::to_string(value);
  // Nothing is carried: '5' + 4 gives '9', but '5' + 5 would give a colon.
  digits.back() = static_cast<char>(digits.back() + add);
  return digits;
}

TEST(ParseNumberInRange, ExactAtTheLimitsOfTheMachine) {
  // SIZE_MAX and UINT32_MAX both end in 5, so these stay decimal digits.
  const size_t kMax = SIZE_MAX;
  EXPECT_EQ(ParseNumberInRange(std::to_string(kMax), kMax), kMax);
  // Sign and zeros make the text longer than the limit's own digits, so length alone cannot decide
  // a refusal.
  EXPECT_EQ(ParseNumberInRange("+00" + std::to_string(kMax), kMax), kMax);
  EXPECT_EQ(ParseNumberInRange(PlusSmall(kMax, 1), kMax), 0u);  // wraps to 0
  EXPECT_EQ(ParseNumberInRange(PlusSmall(kMax, 2), kMax), 0u);  // wraps to 1
  EXPECT_EQ(ParseNumberInRange(PlusSmall(kMax, 4), kMax), 0u);  // wraps to 3
  EXPECT_EQ(ParseNumberInRange(std::string(std::to_string(kMax).size(), '9'), kMax), 0u);

  EXPECT_EQ(ParseNumberInRange("4294967295", UINT32_MAX), UINT32_MAX);
  // This is 2^32 + 1; kept in 32 bits it would wrap to 1 and pass as in range.
  EXPECT_EQ(ParseNumberInRange("4294967297", UINT32_MAX), 0u);
  EXPECT_EQ(ParseNumberInRange("10", 10), 10u);
  // Read as octal this would be 8.
  EXPECT_EQ(ParseNumberInRange("010", 10), 10u);
  EXPECT_EQ(ParseNumberInRange("11", 10), 0u);
  EXPECT_EQ(ParseNumberInRange("99", 10), 0u);
}

TEST(TypeList, ExactBytes) {
  EXPECT_EQ(TypeList(),
            "[1] feat:\t新的功能\n"
            "[2] fix:\t修补错误\n"
            "[3] docs:\t文档修改\n"
            "[4] style:\t格式变化\n"
            "[5] refactor:\t重构代码\n"
            "[6] perf:\t性能提高\n"
            "[7] test:\t测试用例\n"
            "[8] chore:\t构建变动\n");
}

}  // namespace

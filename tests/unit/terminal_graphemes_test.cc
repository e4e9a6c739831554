#include "terminal/graphemes.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/locale.h"
#include "terminal_utf8_fixture.h"

namespace {

class GraphemesTest : public Utf8Test {
 protected:
  void SetUp() override {
    Utf8Test::SetUp();
    ASSERT_TRUE(LoadClusterRules()) << "utf8proc could not be loaded";
  }
};

// Each row is a line with its characters parted by "|".
TEST_F(GraphemesTest, FindsTheCharactersTheUserSees) {
  const wchar_t* const kLines[] = {
      L"a|b|c",
      L"\u524d|\U0001F1E8\U0001F1F3|\u540e",                    // a flag: two regional indicators
      L"\U0001F1E8\U0001F1F3|\U0001F1EF\U0001F1F5|\U0001F1FA",  // pairs from the left
      L"\u5bb6|\U0001F468\u200d\U0001F469\u200d\U0001F467|a",   // a family, joined
      L"\U0001F469\U0001F3FD\u200d\U0001F4BB|x",                // a skin tone inside a sequence
      L"\U0001F44D\U0001F3FD|\U0001F44D",                       // thumbs up with a skin tone
      L"\u267b\ufe0f|\u26a1\ufe0f|\u2728",                      // gitmoji with a variation selector
      L"#\ufe0f\u20e3|1",                                       // a keycap
      L"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F|.",  // a tag flag
      L"e\u0301\u0302|x|a\u0308",                       // combining marks
      L"\u1112\u1161\u11ab|\u1100\u1173\u11af|\ud55c",  // Hangul in jamo, then a syllable
      L"\u0301\u0301|a",                                // marks with no letter of their own
      L"a|\t|\u0301",                                   // a control character stands alone
      // Plain characters around clusters, where a search may start.
      L"a|b|\U0001F1E8\U0001F1F3|\U0001F1EF\U0001F1F5|c|d\u0301|\u4e2d|\u6587|\uff21|x\u200d|y",
  };
  for (const wchar_t* marked : kLines) {
    std::wstring text;
    std::vector<size_t> boundaries = {0};
    for (const wchar_t* p = marked; *p != L'\0'; ++p) {
      if (*p == L'|') {
        boundaries.push_back(text.size());
      } else {
        text.push_back(*p);
      }
    }
    boundaries.push_back(text.size());
    std::vector<size_t> found = {0};
    for (size_t at = 0; at < text.size();) {
      at = ClusterEnd(text, at);
      found.push_back(at);
    }
    EXPECT_EQ(found, boundaries) << Narrow(text);
    // From every index, the boundaries on either side.
    for (size_t i = 0; i + 1 < boundaries.size(); ++i) {
      for (size_t at = boundaries[i] + 1; at <= boundaries[i + 1]; ++at) {
        EXPECT_EQ(BoundaryBefore(text, at), boundaries[i]) << Narrow(text) << " at " << at;
      }
      for (size_t at = boundaries[i]; at < boundaries[i + 1]; ++at) {
        EXPECT_EQ(BoundaryAfter(text, at), boundaries[i + 1]) << Narrow(text) << " at " << at;
      }
    }
  }
  EXPECT_EQ(ClusterEnd(L"", 0), 0u);
  EXPECT_EQ(BoundaryBefore(L"", 0), 0u);
  EXPECT_EQ(BoundaryAfter(L"ab", 2), 2u);
}

}  // namespace

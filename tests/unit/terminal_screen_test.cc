#include "terminal/screen.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/locale.h"

namespace {

// Widths are those of a UTF-8 character type, as the editor uses.
class ScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    ctype_ = OpenUtf8Ctype();
    ASSERT_NE(ctype_, locale_t{}) << "no UTF-8 locale";
    scope_ = std::make_unique<CtypeScope>(ctype_);
  }
  void TearDown() override {
    scope_.reset();
    freelocale(ctype_);
  }

 private:
  locale_t ctype_{};
  std::unique_ptr<CtypeScope> scope_;
};

struct LayoutCase {
  std::wstring prompt, line;
  int width;
  std::vector<std::string> rows;
  Position cursorAtStart, end;
};

TEST_F(ScreenTest, LaysOutPromptAndLineAsTheTerminalWrapsThem) {
  const LayoutCase kCases[] = {
      {L"ab: ", L"xyz", 10, {"ab: xyz"}, {0, 4}, {0, 7}},
      // A wide character that does not fit leaves a drawn space and moves on.
      {L"abcd", L"\u4e2dx", 5, {"abcd ", "\u4e2dx"}, {1, 0}, {1, 3}},
      // A full last row: the end stands at the start of the next, empty row.
      {L"ab", L"cd", 4, {"abcd", ""}, {0, 2}, {1, 0}},
      {L"\u586b: ", L"\u4e2d\u6587", 6, {"\u586b: \u4e2d", "\u6587"}, {0, 4}, {1, 2}},
      // A combining mark joins the character before it.
      {L"> ", L"e\u0301x", 10, {"> e\u0301x"}, {0, 2}, {0, 4}},
      // Control characters as ^X, a tab as spaces to the next multiple of 8.
      {L"",
       L"\x01"
       L"a\tb",
       20,
       {"^Aa     b"},
       {0, 0},
       {0, 9}},
      // A prompt wider than the window wraps too; the line starts after it.
      {L"abcdefg", L"h", 3, {"abc", "def", "gh"}, {2, 1}, {2, 2}},
      // Full-width forms and emoji are two columns.
      {L"", L"\uff21\U0001F600", 3, {"\uff21 ", "\U0001F600"}, {0, 0}, {1, 2}},
  };
  for (const LayoutCase& c : kCases) {
    Frame frame = LayOut(c.prompt, c.line, c.width);
    EXPECT_EQ(frame.Rows, c.rows) << c.width;
    ASSERT_EQ(frame.Points.size(), c.line.size() + 1);
    EXPECT_EQ(frame.Points.front(), c.cursorAtStart) << c.width;
    EXPECT_EQ(frame.Points.back(), c.end) << c.width;
  }
}

TEST_F(ScreenTest, KeepsTheCursorOnItsCellWhenTheTerminalRewraps) {
  // 25 columns drawn on 10: rows of 10, 10 and 5.
  Frame ascii = LayOut(L"", std::wstring(25, L'x'), 10);
  struct Case {
    Position cursor;
    int newWidth, rowsAbove;
  } const kAscii[] = {
      {{1, 3}, 5, 2},                   // column 13 of the line: row 2 at 5 wide
      {{1, 3}, 40, 0},                  // everything fits on one row
      {{2, 5}, 5, 4},                   // past the last cell: the end of the line, its last row
      {{0, 0}, 7, 0},  {{2, 2}, 6, 3},  // column 22 at 6 wide: row 3
  };
  for (const Case& c : kAscii) {
    EXPECT_EQ(RowsAboveAfterRewrap(ascii, c.cursor, c.newWidth), c.rowsAbove)
        << c.cursor.Row << "," << c.cursor.Column << " -> " << c.newWidth;
  }
  // Wide characters move on whole: "a" and four of them on 5 columns are
  // "a中中" and "中中"; at 4 wide, "a中", "中中" and "中".
  Frame wide = LayOut(L"", L"a\u4e2d\u4e2d\u4e2d\u4e2d", 5);
  ASSERT_EQ(wide.Rows.size(), 2u);
  EXPECT_EQ(RowsAboveAfterRewrap(wide, {1, 2}, 4), 2);  // the fourth one's cell
  EXPECT_EQ(RowsAboveAfterRewrap(wide, {0, 3}, 4), 1);  // the second one's
}

TEST_F(ScreenTest, LineBreaksStartRowsOfTheirOwn) {
  // The first line follows the prompt, later ones start at column 0; a line
  // that fills its row is not joined to the next, on the screen nor when the
  // terminal rewraps.
  Frame frame = LayOut(L"> ", L"abcd\nef\n\ngh", 6);
  EXPECT_EQ(frame.Rows, (std::vector<std::string>{"> abcd", "ef", "", "gh"}));
  EXPECT_EQ(frame.Broken, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(frame.Points[5], (Position{1, 0}));  // e
  EXPECT_EQ(frame.Points[7], (Position{1, 2}));  // the line break after f
  EXPECT_EQ(frame.Points.back(), (Position{3, 2}));
  Screen screen(Moves{});
  EXPECT_EQ(screen.Draw(frame, {}, 5), "\r> abcd\r\nef\033[J\r\n\033[J\r\ngh\033[J\033[A\033[A\r");
  // At 3 columns "> abcd" is two rows; each line starts a row of its own.
  EXPECT_EQ(RowsAboveAfterRewrap(frame, {1, 1}, 3), 2);
  EXPECT_EQ(RowsAboveAfterRewrap(frame, {3, 2}, 3), 4);
  // Past the end of a line: the end of that line, not of the last.
  EXPECT_EQ(RowsAboveAfterRewrap(frame, {1, 2}, 3), 2);
}

TEST_F(ScreenTest, FitColumnsCutsWholeCharacters) {
  EXPECT_EQ(FitColumns("\xe6\xa0\x87\xe9\xa2\x98", 3), "\xe6\xa0\x87");  // 标题 in 3 columns
  EXPECT_EQ(FitColumns("abc", 5), "abc");
  EXPECT_EQ(FitColumns("abc", 0), "");
}

}  // namespace

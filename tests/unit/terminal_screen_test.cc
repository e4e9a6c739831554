#include "terminal/screen.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/locale.h"
#include "terminal_utf8_fixture.h"

namespace {

class ScreenTest : public Utf8Test {};

// The terminal as a drawing sees it: width columns, 24 rows, and where the
// cursor is when the terminal was asked.
TerminalView At(int width, std::optional<Position> cursor = std::nullopt) {
  TerminalView view;
  view.Width = width;
  view.Height = 24;
  view.Cursor = cursor;
  return view;
}

struct LayoutCase {
  std::wstring prompt, line;
  int width;
  std::vector<std::string> rows;
  Position cursorAtStart, end;
};

TEST_F(ScreenTest, LaysOutPromptAndLineAsTheTerminalWrapsThem) {
  const LayoutCase kCases[] = {
      {L"ab: ", L"xyz", 10, {"ab: xyz"}, {0, 4}, {0, 7}},
      // A wide character that does not fit goes to the next row, the column
      // it leaves empty.
      {L"abcd", L"\u4e2dx", 5, {"abcd", "\u4e2dx"}, {1, 0}, {1, 3}},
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
      {L"", L"\uff21\U0001F600", 3, {"\uff21", "\U0001F600"}, {0, 0}, {1, 2}},
      // A flag is one character of two columns.
      {L"",
       L"\u524d\U0001F1E8\U0001F1F3\u540e",
       5,
       {"\u524d\U0001F1E8\U0001F1F3", "\u540e"},
       {0, 0},
       {1, 2}},
  };
  for (const LayoutCase& c : kCases) {
    Frame frame = LayOut(c.prompt, c.line, c.width);
    EXPECT_EQ(frame.Rows, c.rows) << c.width;
    ASSERT_EQ(frame.Points.size(), c.line.size() + 1);
    EXPECT_EQ(frame.Points.front(), c.cursorAtStart) << c.width;
    EXPECT_EQ(frame.Points.back(), c.end) << c.width;
  }
}

// 家, a family joined by zero width joiners, then "ab": tmux draws the family
// two columns wide, xterm.js one emoji after the other, six; the layout
// follows what was measured.
TEST_F(ScreenTest, LaysOutCharactersInDoubtAsMeasured) {
  const std::wstring kFamily = L"\U0001F468\u200d\U0001F469\u200d\U0001F467";
  const std::wstring kLine = L"\u5bb6" + kFamily + L"ab";
  ASSERT_TRUE(WidthInDoubt(kFamily));
  EXPECT_FALSE(WidthInDoubt(L"e\u0301"));
  EXPECT_FALSE(WidthInDoubt(L"\u201c"));  // ambiguous: laid out narrow, not measured

  MeasuredWidths joined = {{kFamily, {2, 0, 0, 0, 0}}};
  Frame tmux = LayOut(L"", kLine, 7, &joined);
  EXPECT_EQ(tmux.Rows, std::vector<std::string>({"\u5bb6" + Narrow(kFamily) + "ab"}));
  EXPECT_EQ(tmux.Points[6], (Position{0, 4}));  // before "a"
  EXPECT_EQ(tmux.Points.back(), (Position{0, 6}));

  // Six columns do not fit after 家 in seven: the family goes to the next row
  // whole, the columns it leaves filled with spaces (a terminal would part
  // it). Inside it the cursor stands before it.
  MeasuredWidths apart = {{kFamily, {2, 0, 2, 0, 2}}};
  Frame xterm = LayOut(L"", kLine, 7, &apart);
  EXPECT_EQ(xterm.Rows, std::vector<std::string>({"\u5bb6     ", Narrow(kFamily) + "a", "b"}));
  for (size_t i = 1; i <= kFamily.size(); ++i) {
    EXPECT_EQ(xterm.Points[i], (Position{1, 0})) << i;
  }
  EXPECT_EQ(xterm.Points.back(), (Position{2, 1}));
  // Unmeasured, each code point moves the cursor by the C library's width.
  EXPECT_EQ(LayOut(L"", kLine, 7).Rows, xterm.Rows);
  // A flag is kept whole too.
  EXPECT_EQ(LayOut(L"abcd", L"\U0001F1E8\U0001F1F3", 5).Rows,
            std::vector<std::string>({"abcd ", "\U0001F1E8\U0001F1F3"}));
}

TEST_F(ScreenTest, RewrapsRunsAsTheTerminalsDo) {
  const LineCells kAscii(25, 1);
  EXPECT_EQ(RowsOf(kAscii, 10), 3);
  EXPECT_EQ(RowsOf(kAscii, 5), 5);  // a last row just full takes no more
  EXPECT_EQ(RowsOf({}, 7), 1);
  EXPECT_EQ(PlaceOf(kAscii, 13, 5), (Position{2, 3}));
  EXPECT_EQ(PlaceOf(kAscii, 13, 40), (Position{0, 13}));
  EXPECT_EQ(PlaceOf(kAscii, 25, 5), (Position{5, 0}));  // past the end: a cell more
  // A wide cell that does not fit starts the next row: "a" and four wide
  // ones at 4 columns are "a中", "中中", "中".
  const LineCells kWide = {1, 2, 2, 2, 2};
  EXPECT_EQ(RowsOf(kWide, 4), 3);
  EXPECT_EQ(PlaceOf(kWide, 3, 4), (Position{1, 2}));
  EXPECT_EQ(PlaceOf(kWide, 2, 5), (Position{0, 3}));
}

// Drawn at 10 columns, the rows above the cursor's ended by a line feed
// (Before: 20 cells, two rows), the cursor on column c of a full row.
Drawing Seamed(int column) {
  Drawing drawing;
  drawing.Width = 10;
  drawing.Before = {LineCells(20, 1)};
  drawing.Current = LineCells(30, 1);  // the row, and two more wrapped into it
  drawing.Cell = static_cast<size_t>(column);
  drawing.Column = column;
  return drawing;
}

TEST_F(ScreenTest, TellsHowTheTerminalRewrapsFromWhereItPutTheCursor) {
  using enum Rewrapping;
  struct Case {
    const char* what;
    Drawing drawing;
    Rewrapping known;
    Position reported;
    int width, narrowest;
    std::optional<int> rowBefore;
    Rewrapping way;
    int rowsAbove;
  } const kCases[] = {
      // Wider, or not narrower than the cursor's column: either way alike,
      // and still not known.
      {"wider", Seamed(7), kUnknown, {9, 7}, 16, 10, 8, kUnknown, 2},
      {"narrower", Seamed(3), kUnknown, {9, 3}, 5, 5, 8, kUnknown, 4},
      // Narrower than the cursor's column: the column tells.
      {"moved with its character", Seamed(7), kUnknown, {9, 2}, 5, 5, 8, kRewraps, 5},
      {"cut to the width", Seamed(7), kUnknown, {9, 4}, 5, 5, 8, kKeepsRows, 4},
      {"cut to a narrower width", Seamed(7), kUnknown, {9, 2}, 6, 3, 8, kKeepsRows, 4},
      // Column 9 at 5 wide is column 4 either way: moved up, it rewrapped.
      {"columns agree, moved up", Seamed(9), kUnknown, {7, 4}, 5, 5, 8, kRewraps, 5},
      {"columns agree, not up", Seamed(9), kUnknown, {9, 4}, 5, 5, 8, kKeepsRows, 4},
      {"columns agree, not asked", Seamed(9), kUnknown, {9, 4}, 5, 5, std::nullopt, kRewraps, 5},
      // Known: no more telling.
      {"known to rewrap", Seamed(7), kRewraps, {9, 4}, 5, 5, 8, kRewraps, 5},
      {"known to keep", Seamed(7), kKeepsRows, {9, 2}, 5, 5, 8, kKeepsRows, 4},
  };
  for (const Case& c : kCases) {
    Located got = Locate(c.drawing, c.known, c.reported, c.width, c.narrowest, c.rowBefore);
    EXPECT_EQ(got.Way, c.way) << c.what;
    EXPECT_EQ(got.RowsAbove, c.rowsAbove) << c.what;
  }
  // The rows above the cursor's end by a line feed, known how the terminal
  // rewraps or not: a wider window joins none of them, and the drawing
  // starts as many rows above the cursor as there were.
  for (Rewrapping way : {kUnknown, kRewraps}) {
    Screen screen(Moves{});
    if (way == kRewraps) {  // learnt from a first change of width
      screen.Draw(LayOut(L"> ", L"abcdef", 5), {}, 6, At(5));
      // The cursor moved with its character.
      screen.Draw(LayOut(L"> ", L"abcdef", 3), {}, 6, At(3, Position{10, 0}));
      ASSERT_EQ(screen.Way(), kRewraps);
    }
    Frame frame = LayOut(L"> ", L"abcdef", 5);
    EXPECT_TRUE(screen.Draw(frame, {}, 6, At(5)).find("> abc\r\ndef") != std::string::npos);
    EXPECT_TRUE(screen.Draw(LayOut(L"> ", L"abcdef", 10), {}, 6, At(10, Position{10, 3}))
                    .starts_with("\r\033[A\033[J> abcdef"));
  }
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
  // While how the terminal rewraps is not known, the row above the cursor's
  // ends by a line feed as well. The lines after the cursor's are filled with
  // spaces instead, so that the terminal keeps them in the cursor's line, and
  // so are the last row and one more under it.
  Screen screen(Moves{});
  EXPECT_EQ(screen.Draw(frame, {}, 5, At(6)), "\r\033[J> abcd\r\nef" + std::string(4 + 6, ' ') +
                                                  "gh" + std::string(4 + 6, ' ') +
                                                  "\033[A\033[A\033[A\r");
  // Rewrapped at 3 columns, "> abcd" is two rows; the line the cursor is on
  // starts a row of its own: the drawing starts two rows above the cursor.
  EXPECT_TRUE(screen.Draw(LayOut(L"> ", L"abcd\nef\n\ngh", 3), {}, 5, At(3, Position{10, 0}))
                  .starts_with("\r\033[A\033[A\033[J> a"));
}

TEST_F(ScreenTest, FirstDrawingIsPlacedOnceTheTerminalSays) {
  // Drawn at 10 columns before the terminal said where and how wide: where it
  // is 10 columns wide the next drawing goes up from the cursor as ever; at 6
  // it wrapped the drawing at its own width (six rows: two for the prompt's,
  // four for the cursor's and the one kept under it), and the next drawing
  // goes straight to where the first started, or as far above as the rows
  // past the screen's end scrolled it.
  struct Case {
    const char* what;
    int width, row;
    std::string starts;
  } const kCases[] = {
      {"as wide", 10, 5, "\r\033[A\033[J> abcdefgh\r\nijkl"},
      {"narrower", 6, 5, "\033[6;1H\033[J> abcd"},
      {"narrower, at the bottom", 6, 22, "\033[19;1H\033[J> abcd"},
  };
  for (const Case& c : kCases) {
    Screen screen(Moves{});
    screen.Draw(LayOut(L"> ", L"abcdefghijkl", 10), {}, 12, At(10));
    TerminalView late = At(c.width);
    late.FirstDrawn = TerminalView::Start{c.row, c.width, 24};
    EXPECT_TRUE(
        screen.Draw(LayOut(L"> ", L"abcdefghijkl", c.width), {}, 12, late).starts_with(c.starts))
        << c.what;
  }
}

TEST_F(ScreenTest, RowsUnderTheLineAreLinesOfTheirOwnWhereTheTerminalRewraps) {
  using enum Rewrapping;
  // Known to keep the cursor on its character: the row under the line starts
  // after a line feed, apart from the answer; not known: it is wrapped into
  // the line, the line's last row filled with spaces.
  const std::string back = "\033[A\r\033[C\033[C\033[C\033[C";
  Screen apart(Moves{}, kRewraps);
  EXPECT_EQ(apart.Draw(LayOut(L"> ", L"ab", 10), {"len: 4"}, 2, At(10)),
            "\r\033[J> ab" + std::string(6, ' ') + "\r\nlen: 4" + back);
  Screen unknown(Moves{});
  EXPECT_EQ(unknown.Draw(LayOut(L"> ", L"ab", 10), {"len: 4"}, 2, At(10)),
            "\r\033[J> ab" + std::string(6, ' ') + "len: 4" + std::string(4, ' ') + back);
  // Learnt from a first change of width, the next drawing has it apart.
  unknown.Draw(LayOut(L"> ", L"abcdef", 5), {}, 6, At(5));
  unknown.Draw(LayOut(L"> ", L"abcdef", 3), {}, 6, At(3, Position{10, 0}));
  ASSERT_EQ(unknown.Way(), kRewraps);
  EXPECT_NE(unknown.Draw(LayOut(L"> ", L"abcdef", 3), {"len: 8"}, 6, At(3)).find("\r\nle"),
            std::string::npos);
  // A first drawing the terminal wrapped at 6 columns near the screen's end:
  // the row under it, a line of its own there, counts among the rows that
  // scrolled the screen (two for the prompt's row, two for the cursor's, one
  // for it).
  Screen first(Moves{}, kRewraps);
  first.Draw(LayOut(L"> ", L"abcdefghijkl", 10), {"guide"}, 12, At(10));
  TerminalView late = At(6);
  late.FirstDrawn = TerminalView::Start{22, 6, 24};
  EXPECT_TRUE(first.Draw(LayOut(L"> ", L"abcdefghijkl", 6), {"guide"}, 12, late)
                  .starts_with("\033[20;1H\033[J> abcd"));
}

TEST_F(ScreenTest, FitColumnsCutsWholeCharacters) {
  EXPECT_EQ(FitColumns("\xe6\xa0\x87\xe9\xa2\x98", 3), "\xe6\xa0\x87");  // 标题 in 3 columns
  EXPECT_EQ(FitColumns("abc", 5), "abc");
  EXPECT_EQ(FitColumns("abc", 0), "");
}

}  // namespace

// LayOut and Locate over random prompts, lines and widths (a fixed seed):
// the rows hold the text in order, each as wide as the terminal lets it be
// and no wider, and where Locate says the drawing starts after a change of
// width is where the rows, laid out again at that width, put it. The widths
// are the C library's, summed here code point by code point: the characters
// typed are ones that take the same columns alone or in a cluster.
#include "terminal/screen.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/locale.h"
#include "terminal_utf8_fixture.h"

namespace {

class ScreenRandomTest : public Utf8Test {};

constexpr int kCases = 3000;

// Letters, a space, CJK and full-width forms, a combining mark, an emoji, a
// flag (two code points), a control character (drawn as ^A) and, in the line
// only, a line feed.
std::wstring RandomText(std::mt19937& random, size_t length, bool line, bool flags = true) {
  static const wchar_t* const kPieces[] = {
      L"a",   L"b",      L"x",      L" ",          L"\u4e2d",
      L"文",  L"\uff21", L"\u0301", L"\U0001F600", L"\U0001F1E8\U0001F1F3",
      L"\x01"};
  constexpr size_t kCount = sizeof kPieces / sizeof kPieces[0];
  constexpr size_t kFlag = 9;
  std::uniform_int_distribution<size_t> pick(0, line ? kCount : kCount - 1);
  std::wstring text;
  while (text.size() < length) {
    size_t i = pick(random);
    if (!flags && i == kFlag) {
      continue;
    }
    text += i == kCount ? L"\n" : kPieces[i];
  }
  return text;
}

// The columns a row's text takes, by the C library's widths.
int Columns(std::wstring_view row) {
  int columns = 0;
  for (wchar_t c : row) {
    columns += std::max(wcwidth(c), 0);
  }
  return columns;
}

bool Flag(wchar_t c) {
  uint32_t code = static_cast<uint32_t>(c);
  return code >= 0x1F1E6 && code <= 0x1F1FF;  // a regional indicator
}

// How many code points the first character of text takes: a flag's two, a
// character with its marks. (A control character's ^ and letter are two.)
size_t FirstCharacter(std::wstring_view text) {
  if (text.empty()) {
    return 0;
  }
  size_t n = Flag(text[0]) ? 2 : 1;
  while (n < text.size() && wcwidth(text[n]) == 0) {
    ++n;
  }
  return std::min(n, text.size());
}

// The text as the rows show it: a control character as ^ and its letter, no
// line feed.
std::wstring Shown(std::wstring_view text) {
  std::wstring shown;
  for (wchar_t c : text) {
    if (c == L'\n') {
      continue;
    }
    if (c < 0x20) {
      shown += L'^';
      shown += static_cast<wchar_t>(c + 0x40);
    } else {
      shown += c;
    }
  }
  return shown;
}

// The rows a terminal holds for a row's text written alone and ended by a
// line feed, at width: as LayOut lays it out, but a row filled to the margin
// takes no row after it.
int RowsAt(std::wstring_view text, int width) {
  Frame laid = LayOut(L"", text, width);
  size_t rows = laid.Rows.size();
  if (rows > 1 && laid.Rows.back().empty()) {
    --rows;
  }
  return static_cast<int>(rows);
}

TEST_F(ScreenRandomTest, RowsHoldTheTextInOrderEachAsFullAsItFits) {
  std::mt19937 random(1);
  std::uniform_int_distribution<int> widths(2, 24);
  std::uniform_int_distribution<size_t> lengths(0, 40);
  for (int n = 0; n < kCases; ++n) {
    std::wstring prompt = RandomText(random, lengths(random) / 4, false);
    std::wstring line = RandomText(random, lengths(random), true);
    int width = widths(random);
    SCOPED_TRACE(testing::Message() << "case " << n << ", width " << width << ": \""
                                    << Narrow(prompt) << "\" \"" << Narrow(line) << "\"");
    Frame frame = LayOut(prompt, line, width);
    ASSERT_EQ(frame.Width, width);
    ASSERT_FALSE(frame.Rows.empty());
    ASSERT_EQ(frame.Cells.size(), frame.Rows.size());
    ASSERT_EQ(frame.Broken.size(), frame.Rows.size());
    ASSERT_EQ(frame.Points.size(), line.size() + 1);

    // The rows hold the text in order; a row may end in spaces where a flag,
    // two cells, does not fit, and goes whole to the next row.
    std::wstring shown = Shown(prompt + line);
    size_t at = 0;
    size_t breaks = 0;
    for (size_t r = 0; r < frame.Rows.size(); ++r) {
      std::wstring row = Widen(frame.Rows[r]);
      breaks += frame.Broken[r] ? 1 : 0;
      for (size_t i = 0; i < row.size(); ++i) {
        if (at < shown.size() && row[i] == shown[at]) {
          ++at;
          continue;
        }
        std::wstring_view padding = std::wstring_view(row).substr(i);
        ASSERT_TRUE(at < shown.size() && Flag(shown[at]) &&
                    padding.find_first_not_of(L' ') == std::wstring_view::npos &&
                    Columns(row.substr(0, i)) + 2 > width)
            << "row " << r << " column " << i << ": \"" << frame.Rows[r] << "\"";
        break;
      }
      int used = 0;
      for (int cell : frame.Cells[r]) {
        used += cell;
      }
      EXPECT_EQ(used, Columns(row)) << "row " << r;
      EXPECT_LE(Columns(row), width) << "row " << r;
      // Nor is a flag parted between rows.
      EXPECT_EQ(std::count_if(row.begin(), row.end(), Flag) % 2, 0) << "row " << r;
      // A row the line did not end is wrapped only where the next character
      // would not fit.
      if (r + 1 < frame.Rows.size() && !frame.Broken[r]) {
        std::wstring next = Widen(frame.Rows[r + 1]);
        if (next.empty()) {  // the row is full: the cursor stands on the next
          EXPECT_EQ(Columns(row), width) << "row " << r;
        } else {
          EXPECT_GT(Columns(row) + Columns(next.substr(0, FirstCharacter(next))), width)
              << "row " << r;
        }
      }
    }
    EXPECT_EQ(at, shown.size());
    EXPECT_EQ(breaks, static_cast<size_t>(std::count(line.begin(), line.end(), L'\n')));

    // The points go forward through the rows, each on a row and inside it.
    for (size_t i = 0; i < frame.Points.size(); ++i) {
      const Position& p = frame.Points[i];
      ASSERT_GE(p.Row, 0);
      ASSERT_LT(p.Row, static_cast<int>(frame.Rows.size()));
      EXPECT_LE(p.Column, width);
      if (i > 0) {
        const Position& q = frame.Points[i - 1];
        EXPECT_TRUE(q.Row < p.Row || (q.Row == p.Row && q.Column <= p.Column)) << "point " << i;
      }
    }
  }
}

// The drawing as Screen keeps it with the cursor at point: the rows above the
// cursor's, each a line, and the cursor's row.
Drawing DrawingOf(const Frame& frame, Position cursor) {
  Drawing drawing;
  drawing.Width = frame.Width;
  for (int r = 0; r < cursor.Row; ++r) {
    drawing.Before.push_back(frame.Cells[static_cast<size_t>(r)]);
  }
  drawing.Current = frame.Cells[static_cast<size_t>(cursor.Row)];
  int column = 0;
  size_t cell = 0;
  while (cell < drawing.Current.size() && column < cursor.Column) {
    column += drawing.Current[cell++];
  }
  drawing.Cell = cell;
  drawing.Column = cursor.Column;
  return drawing;
}

TEST_F(ScreenRandomTest, LocateFindsTheFirstRowWhereTheRowsLaidOutAgainPutIt) {
  std::mt19937 random(2);
  std::uniform_int_distribution<int> widths(2, 24);
  std::uniform_int_distribution<size_t> lengths(0, 40);
  for (int n = 0; n < kCases; ++n) {
    // No flag: a terminal that rewraps parts a character of two cells where
    // it no longer fits, which LayOut never does.
    std::wstring prompt = RandomText(random, lengths(random) / 4, false, false);
    std::wstring line = RandomText(random, lengths(random), true, false);
    int width = widths(random);
    int now = widths(random);
    Frame frame = LayOut(prompt, line, width);
    size_t point = std::uniform_int_distribution<size_t>(0, line.size())(random);
    Position cursor = frame.Points[point];
    SCOPED_TRACE(testing::Message()
                 << "case " << n << ", width " << width << " then " << now << ", point " << point
                 << ": \"" << Narrow(prompt) << "\" \"" << Narrow(line) << "\"");
    Drawing drawing = DrawingOf(frame, cursor);

    // Each row above the cursor's is a line of its own, rewrapped alone.
    int above = 0;
    for (int r = 0; r < cursor.Row; ++r) {
      above += RowsAt(Widen(frame.Rows[static_cast<size_t>(r)]), now);
    }
    // On the cursor's row: the text before the cursor, then the character
    // at it (one column wide past the row's end), laid out again.
    std::wstring row = Widen(frame.Rows[static_cast<size_t>(cursor.Row)]);
    std::wstring before;
    size_t at = 0;
    for (int column = 0; at < row.size() && column < cursor.Column; ++at) {
      column += std::max(wcwidth(row[at]), 0);
      before += row[at];
    }
    while (at < row.size() && wcwidth(row[at]) == 0) {
      before += row[at++];  // marks go with the character before them
    }
    std::wstring_view rest = std::wstring_view(row).substr(at);
    std::wstring atCursor =
        rest.empty() ? std::wstring(L"x") : std::wstring(rest.substr(0, FirstCharacter(rest)));
    Frame again = LayOut(L"", before + atCursor, now);
    int cursorRow = again.Points[before.size()].Row;

    Located rewraps = Locate(drawing, Rewrapping::kRewraps, {}, now, now, std::nullopt);
    EXPECT_EQ(rewraps.Way, Rewrapping::kRewraps);
    EXPECT_EQ(rewraps.RowsAbove, above + cursorRow);
    Located keeps = Locate(drawing, Rewrapping::kKeepsRows, {}, now, now, std::nullopt);
    EXPECT_EQ(keeps.Way, Rewrapping::kKeepsRows);
    EXPECT_EQ(keeps.RowsAbove, above);
    // At the width it was drawn at, the cursor's row is where it was.
    EXPECT_EQ(Locate(drawing, Rewrapping::kRewraps, {}, width, width, std::nullopt).RowsAbove,
              cursor.Row);
  }
}

}  // namespace

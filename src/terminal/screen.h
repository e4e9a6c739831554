#pragma once

#include <string>
#include <string_view>
#include <vector>

// Where something stands on the screen, counted from the row the prompt
// starts on.
struct Position {
  int Row = 0;
  int Column = 0;
  bool operator==(const Position&) const = default;
};

// The prompt and the line laid out on a screen Width columns wide, exactly as
// they are drawn. Characters follow each other from the prompt's first column;
// one that does not fit in what is left of a row starts the next row, and a
// space is drawn in the columns it leaves, so that every row but the last runs
// into the margin and the terminal joins them as one wrapped line. A character
// of no width (a combining mark) goes with the one before it. In the line, a
// control character is drawn as ^X, a tab as spaces to the next multiple of 8
// columns, one that cannot be shown as \U+XXXX, and a line feed (a line break
// of the answer, or an incremental search's own line) ends the row: the next
// row starts a line of its own.
struct Frame {
  int Width = 80;
  std::vector<std::string> Rows;        // UTF-8, the drawn spaces included
  std::vector<std::vector<int>> Cells;  // each row's cells: the widths of what was drawn
  std::vector<bool> Broken;             // for each row: a line feed ended it
  std::vector<Position> Points;         // where the cursor stands before line[i]; the
                                        // last one is the end of the line
};

Frame LayOut(std::wstring_view prompt, std::wstring_view line, int width);

// The rows between the first row of a drawn frame and the cursor once a
// terminal that rewraps wrapped lines (as most now do) has rewrapped them to
// newWidth: the cursor keeps its place in the text, or stays at the end of its
// line when it stood past the last cell of its row. Rows a line feed ended are
// not joined to the next.
int RowsAboveAfterRewrap(const Frame& drawn, Position cursor, int newWidth);

// The terminal's sequences for the moves the drawing makes.
struct Moves {
  std::string Up = "\033[A";         // one row up, same column
  std::string Right = "\033[C";      // one column right
  std::string ClearDown = "\033[J";  // clear from the cursor to the end of the screen
  std::string ClearScreen = "\033[H\033[2J";
};

// What has been drawn, and the bytes that draw the next state over it.
class Screen {
 public:
  explicit Screen(Moves moves) : moves_(std::move(moves)) {}

  // Draws the frame with the rows below it (guidance, a list of choices; each
  // cut to fit one row) and puts the cursor at point. Only the rows from the
  // prompt down are touched; nothing above the prompt. When the frame is of
  // another width than the last one drawn, the window has changed size and
  // the terminal has rewrapped what was drawn: the drawing starts where the
  // prompt now is, whether or not the change of size has been signalled yet.
  std::string Draw(const Frame& frame, const std::vector<std::string>& below, size_t point);

  // The line is taken: the rows below it are erased and the cursor goes to
  // the start of the row after the line.
  std::string Finish(const Frame& frame);

  // Clear the whole screen; the next Draw starts at its top.
  std::string Clear();

  // Nothing drawn is on the screen any more (the shell wrote its own lines
  // while the program was stopped): the next Draw starts where the cursor is.
  void Forget();

 private:
  std::string ToTop(int width) const;
  Moves moves_;
  bool drawn_ = false;
  Frame frame_;
  Position cursor_;
};

// Cuts text to at most columns columns, whole characters only.
std::string FitColumns(std::string_view text, int columns);

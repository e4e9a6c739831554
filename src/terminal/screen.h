#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where something stands on the screen: counted from the row the prompt
// starts on, or, in what the terminal reports, from the screen's top row.
struct Position {
  int Row = 0;
  int Column = 0;
  bool operator==(const Position&) const = default;
};

// How this terminal draws the characters whose width terminals disagree on
// (WidthInDoubt), as the editor measured them: for each code point of such a
// character, the columns the cursor moved on by when it was drawn.
using MeasuredWidths = std::map<std::wstring, std::vector<int>, std::less<>>;

// Whether terminals draw this character (a cluster of graphemes.h) at widths
// of their own: emoji joined by zero width joiners (one emoji wide in some,
// the sum in others), flags, skin tones, variation selectors, keycaps and tag
// sequences. Characters of ambiguous width (“ ” … — · ×) are not among them:
// they are laid out as the C library measures them, narrow.
bool WidthInDoubt(std::wstring_view cluster);

// The prompt and the line laid out on a screen Width columns wide, as the
// terminal draws them when they are written one after the other: a code point
// moves the cursor on by its width (MeasuredWidths' for a character in doubt,
// the C library's otherwise), one of no width joins the cell before it, and
// one that does not fit in what is left of a row is wrapped by the terminal to
// the next, the columns it leaves empty. In the line, a control character is
// drawn as ^X, a tab as spaces to the next multiple of 8 columns, one that
// cannot be shown as \U+XXXX, and a line feed (a line break of the answer,
// or an incremental search's own line) ends the row: the next row starts a
// line of its own.
struct Frame {
  int Width = 80;
  std::vector<std::string> Rows;        // UTF-8, as written
  std::vector<std::vector<int>> Cells;  // each row's cells: the widths of what was drawn
  std::vector<bool> Broken;             // for each row: a line feed ended it
  std::vector<Position> Points;         // where the cursor stands before line[i] (inside a
                                        // character, before the character); the last one is
                                        // the end of the line
};

Frame LayOut(std::wstring_view prompt, std::wstring_view line, int width,
             const MeasuredWidths* measured = nullptr);

// Cuts text to at most columns columns, whole characters only.
std::string FitColumns(std::string_view text, int columns,
                       const MeasuredWidths* measured = nullptr);

// ---- When the window changes width ----
//
// The terminal rewraps what is on the screen before the program hears of it,
// and terminals do it in one of two ways:
enum class Rewrapping {
  kUnknown,
  kRewraps,    // the line the cursor is on is rewrapped like the rest, the cursor
               // staying on its character (tmux and most)
  kKeepsRows,  // its rows are left as they were, cut at the new width, the cursor on
               // its row (xterm.js, and xterm, which rewraps nothing)
};

// A line the terminal keeps together: the cells of the rows it wrapped into
// each other, which it rewraps as one at another width.
using LineCells = std::vector<int>;

// The rows a run takes at a width (at least one), and the row and column of
// one of its cells there.
int RowsOf(const LineCells& run, int width);
Position PlaceOf(const LineCells& run, size_t cell, int width);

// What the screen keeps of its last drawing, to find its first row again.
struct Drawing {
  int Width = 80;
  std::vector<LineCells> Before;  // the lines above the one the cursor is on
  LineCells Current;              // the cursor's row (the first of its line)
  size_t Cell = 0;                // the cell of Current the cursor stands on
  int Column = 0;                 // the cursor's column
};

// Where the drawing's first row is after the window changed to width: the
// rows between it and the cursor, and how the terminal rewraps as far as
// known. reported is where the terminal says the cursor is now; narrowest the
// narrowest width seen since the drawing; rowBefore the row it said the
// cursor was on just after the drawing, when it was asked.
//
// While how the terminal rewraps is not known, the two ways are told apart by
// the cursor's column: a terminal that keeps the rows cuts the cursor's
// column to the narrowest width, one that rewraps moves it with its
// character. When the columns agree, a terminal that keeps the rows has not
// moved the cursor up, and one that rewraps has (it keeps the rows under the
// cursor at the bottom, and the line under it, which narrowed, grew: the
// drawing makes sure there is one).
struct Located {
  Rewrapping Way = Rewrapping::kUnknown;
  int RowsAbove = 0;
};
Located Locate(const Drawing& drawing, Rewrapping known, Position reported, int width,
               int narrowest, std::optional<int> rowBefore);

// ---- Drawing ----

// What is known of the terminal at one drawing (the probe's word, probe.h).
struct TerminalView {
  // Not yet: the drawing waits until then (a change of size settling).
  std::optional<std::chrono::steady_clock::time_point> NotBefore;
  int Width = 80;
  int Height = 0;  // 0: not known
  // Where the terminal says the cursor is now, from the screen's top, when it
  // was asked for this drawing.
  std::optional<Position> Cursor;
  int Narrowest = 0;  // the narrowest width the window had since the last drawing; 0: none
  // The row of the screen a question's first drawing started on and the
  // terminal's width and height then, once the terminal has said (it is
  // drawn without waiting for the answer).
  struct Start {
    int Row = 0;
    int Width = 0;
    int Height = 0;
  };
  std::optional<Start> FirstDrawn;
};

// The terminal's sequences for the moves the drawing makes.
struct Moves {
  std::string Up = "\033[A";         // one row up, same column
  std::string Right = "\033[C";      // one column right
  std::string ClearDown = "\033[J";  // clear from the cursor to the end of the screen
  std::string ClearScreen = "\033[H\033[2J";
};

// What has been drawn, and the bytes that draw the next state over it.
//
// Each row above the cursor's is ended by a line feed rather than wrapped
// into the next, so that whichever way the terminal rewraps, it rewraps them
// alike, and a wider window joins none of them (tmux 3.3a, joining rows where
// a wide character no longer fits at the end of one, splits the line there
// for good and puts the cursor a row above its character). While how the
// terminal rewraps is not known, a line is kept under the cursor's. What
// comes after the cursor's row is wrapped into it: the lines of an answer of
// several lines (a line break filled out with spaces), and what is drawn under
// the line unless the terminal is known to rewrap, so that a terminal that
// keeps the cursor's rows keeps those too (xterm.js moves the cursor when it
// rewraps lines below it). Where it rewraps, each row under the line is a
// line of its own, read apart from the answer (a line's selection). The line
// taken (Take) is wrapped as one, as the terminal would wrap it.
class Screen {
 public:
  // known: how the terminal rewraps, where that is known before it does.
  explicit Screen(Moves moves, Rewrapping known = Rewrapping::kUnknown)
      : moves_(std::move(moves)), way_(known) {}

  // Draws the frame with the rows below it (guidance, a list of choices; each
  // cut to fit one row) and puts the cursor at point. Only the rows from the
  // prompt down are touched; nothing above the prompt. When the window has
  // changed width since the last drawing, the drawing starts where the
  // prompt now is (found from view.Cursor, see Locate), or where the terminal
  // most likely put it when it was not asked. frame is laid out at
  // view.Width.
  std::string Draw(const Frame& frame, const std::vector<std::string>& below, size_t point,
                   const TerminalView& view, const MeasuredWidths* measured = nullptr);

  // The line is taken: drawn as one wrapped line with nothing below it, and
  // the cursor goes to the start of the row after it; the screen is Reset.
  std::string Take(const Frame& frame, const TerminalView& view);

  // Nothing drawn is on the screen any more: the next Draw starts where the
  // cursor is (kHere: the line was taken, or the shell wrote its own lines
  // while the program was stopped), or at the top of a screen cleared by the
  // bytes returned (kCleared).
  enum ResetTo { kHere, kCleared };
  std::string Reset(ResetTo to);

  bool Drawn() const { return drawn_; }
  Rewrapping Way() const { return way_; }

 private:
  // What the view tells before a drawing: where the first drawing started,
  // where the cursor went when the terminal rewrapped.
  void Learn(const TerminalView& view);
  // Where the terminal says the cursor is (from the screen's top) now that the
  // window is width by height: the next drawing starts from there.
  void Relocate(Position reported, int width, int height);
  // The drawing's first row is on the screen's row `row`, which was height
  // rows high: the row the cursor is on after the drawing, which scrolled
  // the screen when it went past the last.
  void Anchored(int row, int height);
  // Back to the drawing's first row on the screen (or the screen's top when
  // that is above it); the frame's row drawn there.
  int ToTop(int width, std::string* out);

  Moves moves_;
  bool drawn_ = false;
  int drawings_ = 0;  // since the question's first
  Rewrapping way_ = Rewrapping::kUnknown;
  Drawing drawing_;
  LineCells written_;             // the cells from the cursor's row on, as written in one run
  std::vector<LineCells> under_;  // the rows under the line, each a line of its own
  Position cursor_;               // in the frame last drawn
  int top_ = 0;   // the frame's row on the screen's first row, when its first is above
  int last_ = 0;  // the last row drawn, under the frame's rows
  int narrowest_ = 0;
  std::optional<int> screenTop_;  // the screen row the drawing's first row is on
  int height_ = 0;
  std::optional<int> rowBefore_;  // the cursor's screen row after the last drawing
  int heightBefore_ = 0;
  // After Relocate: the width it was for, the cursor's row on the screen, and
  // the row of the screen the drawing starts on (above the screen when < 0).
  int relocatedWidth_ = 0;
  int relocatedCursorRow_ = 0;
  int relocatedStart_ = 0;
  // The screen row the next drawing goes to directly: a first drawing was
  // laid out at a width the terminal did not have.
  std::optional<int> restart_;
};

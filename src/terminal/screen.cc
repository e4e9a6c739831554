#include "terminal/screen.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "terminal/graphemes.h"
#include "terminal/locale.h"

bool WidthInDoubt(std::wstring_view cluster) {
  for (wchar_t c : cluster) {
    uint32_t code = static_cast<uint32_t>(c);
    if (code == 0x200D ||                        // zero width joiner
        code == 0xFE0E || code == 0xFE0F ||      // text and emoji presentation
        code == 0x20E3 ||                        // combining enclosing keycap
        (code >= 0x1F1E6 && code <= 0x1F1FF) ||  // regional indicators
        (code >= 0x1F3FB && code <= 0x1F3FF) ||  // skin tones
        (code >= 0xE0020 && code <= 0xE007F)) {  // tags
      return true;
    }
  }
  return false;
}

namespace {

const std::vector<int>* MeasuredFor(const MeasuredWidths* measured, std::wstring_view cluster) {
  if (measured == nullptr) {
    return nullptr;
  }
  auto found = measured->find(cluster);
  return found != measured->end() && found->second.size() == cluster.size() ? &found->second
                                                                            : nullptr;
}

// A measured advance, kept to what a cell can be.
int Advance(int measured) { return std::clamp(measured, 0, 2); }

class Builder {
 public:
  explicit Builder(int width) {
    frame_.Width = width > 0 ? width : 80;
    NewRow();
  }

  // What moves the cursor on by width columns (0: joins the cell before it);
  // text is what the terminal is sent for it. What does not fit is wrapped
  // by the terminal to the next row.
  void Put(std::wstring_view text, int width) {
    if (width <= 0) {
      Append(text);
      return;
    }
    if (column_ + width > frame_.Width && column_ > 0) {
      NewRow();
    }
    Settle({row_, column_});
    Append(text);
    frame_.Cells.back().push_back(width);
    column_ += width;
  }

  // One character, a cluster, as the terminal draws it. One of several cells
  // is not parted between rows: it goes to the next row whole, the columns it
  // leaves filled with spaces, where the terminal would part it (and tmux not
  // join its parts again).
  void Character(std::wstring_view cluster, const MeasuredWidths* measured) {
    const std::vector<int>* advances = MeasuredFor(measured, cluster);
    std::vector<int> widths;
    for (size_t i = 0; i < cluster.size() && (advances != nullptr || Plain(cluster[i])); ++i) {
      widths.push_back(advances != nullptr ? Advance((*advances)[i])
                                           : std::min(ColumnsOf(cluster[i]), 2));
    }
    if (widths.size() < cluster.size()) {
      for (wchar_t c : cluster) {
        CodePoint(c);
      }
      return;
    }
    int cells = 0;
    int total = 0;
    for (int w : widths) {
      cells += w > 0 ? 1 : 0;
      total += w;
    }
    if (cells > 1 && total <= frame_.Width && column_ + total > frame_.Width && column_ > 0) {
      while (column_ < frame_.Width) {
        Append(L" ");
        frame_.Cells.back().push_back(1);
        ++column_;
      }
    }
    for (size_t i = 0; i < cluster.size(); ++i) {
      Put(cluster.substr(i, 1), widths[i]);
    }
  }

  // The cursor before the next character stands where its first cell will:
  // these points wait for it.
  void Await(size_t point) { waiting_.push_back(point); }

  // Where the cursor stands after what is laid out.
  Position Here() const {
    if (column_ >= frame_.Width) {
      return {row_ + 1, 0};
    }
    return {row_, column_};
  }

  Frame Take(std::vector<Position> points) {
    Settle(Here());
    for (auto [point, at] : settled_) {
      points[point] = at;
    }
    frame_.Points = std::move(points);
    // The end may stand at the start of a row nothing has been drawn on yet.
    while (static_cast<int>(frame_.Rows.size()) <= frame_.Points.back().Row) {
      NewRow();
    }
    return std::move(frame_);
  }

 private:
  // Drawn as it is, its width the C library's.
  static bool Plain(wchar_t c) {
    unsigned long code = static_cast<unsigned long>(c);
    return code >= 0x20 && code != 0x7f && ColumnsOf(c) >= 0;
  }

  void CodePoint(wchar_t c) {
    if (c == L'\n') {
      Settle(Here());
      frame_.Broken.back() = true;
      NewRow();
      return;
    }
    if (c == L'\t') {
      do {
        Put(L" ", 1);
      } while (column_ % 8 != 0);
      return;
    }
    // wchar_t is unsigned on some targets (32-bit ARM).
    unsigned long code = static_cast<unsigned long>(c);
    if (code < 0x20 || code == 0x7f) {
      wchar_t caret[] = {L'^', static_cast<wchar_t>(c == 0x7f ? L'?' : c + 0x40)};
      Put({caret, 1}, 1);
      Put({caret + 1, 1}, 1);
      return;
    }
    int width = ColumnsOf(c);
    if (width < 0) {
      char hex[24];
      std::snprintf(hex, sizeof hex, "\\U+%04lX", code);
      for (const char* p = hex; *p != '\0'; ++p) {
        wchar_t w = static_cast<unsigned char>(*p);
        Put({&w, 1}, 1);
      }
      return;
    }
    Put({&c, 1}, width > 2 ? 2 : width);
  }

  void Settle(Position at) {
    for (size_t point : waiting_) {
      settled_.emplace_back(point, at);
    }
    waiting_.clear();
  }

  void NewRow() {
    frame_.Rows.emplace_back();
    frame_.Cells.emplace_back();
    frame_.Broken.push_back(false);
    row_ = static_cast<int>(frame_.Rows.size()) - 1;
    column_ = 0;
  }

  void Append(std::wstring_view text) { AppendNarrow(text, &frame_.Rows.back()); }

  Frame frame_;
  int row_ = 0;
  int column_ = 0;
  std::vector<size_t> waiting_;
  std::vector<std::pair<size_t, Position>> settled_;
};

int Used(const std::vector<int>& cells) {
  int used = 0;
  for (int width : cells) {
    used += width;
  }
  return used;
}

}  // namespace

Frame LayOut(std::wstring_view prompt, std::wstring_view line, int width,
             const MeasuredWidths* measured) {
  Builder builder(width);
  for (size_t start = 0; start < prompt.size();) {
    size_t end = ClusterEnd(prompt, start);
    builder.Character(prompt.substr(start, end - start), measured);
    start = end;
  }
  std::vector<Position> points(line.size() + 1);
  for (size_t start = 0; start < line.size();) {
    size_t end = ClusterEnd(line, start);
    for (size_t i = start; i < end; ++i) {
      builder.Await(i);
    }
    builder.Character(line.substr(start, end - start), measured);
    start = end;
  }
  builder.Await(line.size());
  return builder.Take(std::move(points));
}

std::string FitColumns(std::string_view text, int columns, const MeasuredWidths* measured) {
  std::wstring wide = Widen(text);
  size_t n = 0;
  int used = 0;
  while (n < wide.size()) {
    size_t end = ClusterEnd(wide, n);
    std::wstring_view cluster = std::wstring_view(wide).substr(n, end - n);
    int w = 0;
    const std::vector<int>* advances = MeasuredFor(measured, cluster);
    for (size_t i = 0; i < cluster.size(); ++i) {
      int cell = advances != nullptr ? Advance((*advances)[i]) : ColumnsOf(cluster[i]);
      w += cell < 0 ? 1 : cell;
    }
    if (used + w > columns) {
      break;
    }
    used += w;
    n = end;
  }
  std::string out;
  AppendNarrow(std::wstring_view(wide).substr(0, n), &out);
  return out;
}

// ---- When the window changes width ----

// A cell that does not fit in what is left of a row starts the next, as the
// terminals rewrap: the same rule the terminal wrapped them by at first.
int RowsOf(const LineCells& run, int width) {
  int row = 0;
  int column = 0;
  for (int w : run) {
    if (column + w > width && column > 0) {
      ++row;
      column = 0;
    }
    column += w;
  }
  return row + 1;
}

// Past the last cell: where one more, one column wide, would go.
Position PlaceOf(const LineCells& run, size_t cell, int width) {
  int row = 0;
  int column = 0;
  for (size_t i = 0;; ++i) {
    int w = i < run.size() ? run[i] : 1;
    if (column + w > width && column > 0) {
      ++row;
      column = 0;
    }
    if (i >= cell) {
      return {row, column};
    }
    column += w;
  }
}

Located Locate(const Drawing& drawing, Rewrapping known, Position reported, int width,
               int narrowest, std::optional<int> rowBefore) {
  int before = 0;
  for (const LineCells& run : drawing.Before) {
    before += RowsOf(run, width);
  }
  Position rewrapped = PlaceOf(drawing.Current, drawing.Cell, width);
  Rewrapping way = known;
  if (way == Rewrapping::kUnknown && rewrapped.Row != 0) {
    int keptColumn = std::min(drawing.Column, std::max(narrowest, 1) - 1);
    if (reported.Column != rewrapped.Column) {
      way = Rewrapping::kKeepsRows;
    } else if (reported.Column != keptColumn) {
      way = Rewrapping::kRewraps;
    } else if (rowBefore) {
      way = reported.Row < *rowBefore ? Rewrapping::kRewraps : Rewrapping::kKeepsRows;
    } else {
      way = Rewrapping::kRewraps;  // as most terminals do
    }
  }
  return {way, before + (way == Rewrapping::kKeepsRows ? 0 : rewrapped.Row)};
}

// ---- Drawing ----

namespace {

std::string Spaces(int n) { return n > 0 ? std::string(static_cast<size_t>(n), ' ') : ""; }

// The frame's rows from first on, written from where row first goes: a row
// the line fed ends by a line feed, and so does each row before the cursor's
// when hard is set; the others run into each other, as the terminal wraps
// them. From row cursor on, a row the line fed is filled with spaces
// instead, so that the terminal keeps what follows in the line the cursor is
// on (see Screen).
void WriteRows(const Frame& frame, int first, int cursor, bool hard, std::string* out) {
  for (int r = first; r < static_cast<int>(frame.Rows.size()); ++r) {
    size_t before = static_cast<size_t>(r) - 1;
    if (r > first && r - 1 >= cursor && frame.Broken[before]) {
      *out += Spaces(frame.Width - Used(frame.Cells[before]));
    } else if (r > first && (frame.Broken[before] || (hard && r <= cursor))) {
      *out += "\r\n";
    }
    *out += frame.Rows[static_cast<size_t>(r)];
  }
}

// The cell a column of a row starts, counted from the row's first.
size_t CellAt(const std::vector<int>& cells, int column) {
  size_t i = 0;
  for (int at = 0; i < cells.size() && at < column; ++i) {
    at += cells[i];
  }
  return i;
}

}  // namespace

void Screen::Relocate(Position reported, int width, int height) {
  if (!drawn_) {
    return;
  }
  std::optional<int> before = heightBefore_ == height ? rowBefore_ : std::nullopt;
  Located located = Locate(drawing_, way_, reported, width, std::min(narrowest_, width), before);
  way_ = located.Way;
  relocatedWidth_ = width;
  relocatedCursorRow_ = reported.Row;
  relocatedStart_ = reported.Row - located.RowsAbove;
}

void Screen::Anchored(int row, int height) {
  screenTop_ = row;
  rowBefore_.reset();
  if (height > 0) {
    int bottom = row + last_;
    if (bottom > height - 1) {
      *screenTop_ -= bottom - (height - 1);
    }
    rowBefore_ = *screenTop_ + cursor_.Row;
    heightBefore_ = height;
  }
}

void Screen::Learn(const TerminalView& view) {
  if (view.Narrowest > 0) {
    narrowest_ = std::min(narrowest_, view.Narrowest);
  }
  // The first drawing went out before the terminal said where, and how wide:
  // where it was as wide as laid out, the drawing is anchored there;
  // elsewhere the terminal wrapped it at its own width, and the next drawing
  // goes straight to where it started (a terminal that answers where its
  // cursor is moves it as ESC [ row ; column H says).
  if (view.FirstDrawn && drawn_ && drawings_ == 1 && !screenTop_) {
    const TerminalView::Start& start = *view.FirstDrawn;
    if (start.Width == drawing_.Width) {
      Anchored(start.Row, start.Height);
    } else {
      int rows = RowsOf(written_, start.Width);
      for (const LineCells& run : under_) {
        rows += RowsOf(run, start.Width);
      }
      for (const LineCells& run : drawing_.Before) {
        rows += RowsOf(run, start.Width);
      }
      int scrolled = start.Height > 0 ? std::max(start.Row + rows - start.Height, 0) : 0;
      restart_ = std::max(start.Row - scrolled, 0);
      height_ = view.Height;
      return;  // placed on the screen itself, wherever the cursor is
    }
  }
  if (!view.Cursor) {
    height_ = view.Height;
    return;
  }
  if (!drawn_) {
    screenTop_ = view.Cursor->Row;
  } else if (view.Width != drawing_.Width) {
    Relocate(*view.Cursor, view.Width, view.Height);
  }
  height_ = view.Height;
}

int Screen::ToTop(int width, std::string* out) {
  if (restart_ && drawn_) {
    *out += "\033[" + std::to_string(*restart_ + 1) + ";1H";
    screenTop_ = *restart_;
    restart_.reset();
    return 0;
  }
  *out += '\r';
  if (!drawn_) {
    return 0;
  }
  int up = cursor_.Row - top_;
  int first = top_;
  if (width != drawing_.Width) {
    if (relocatedWidth_ == width) {
      up = relocatedCursorRow_ - std::max(relocatedStart_, 0);
      first = std::max(-relocatedStart_, 0);
      screenTop_ = relocatedStart_;
    } else {
      // Not asked (the terminal does not answer): as most terminals rewrap.
      Rewrapping way = way_ == Rewrapping::kUnknown ? Rewrapping::kRewraps : way_;
      up = Locate(drawing_, way, {}, width, width, std::nullopt).RowsAbove;
      first = 0;
      screenTop_.reset();
    }
  }
  for (int i = 0; i < up; ++i) {
    *out += moves_.Up;
  }
  return first;
}

std::string Screen::Draw(const Frame& frame, const std::vector<std::string>& below, size_t point,
                         const TerminalView& view, const MeasuredWidths* measured) {
  Learn(view);
  std::string out;
  int first = ToTop(frame.Width, &out);
  out += moves_.ClearDown;
  Position target = frame.Points[std::min(point, frame.Points.size() - 1)];
  bool known = way_ != Rewrapping::kUnknown;
  WriteRows(frame, first, target.Row, true, &out);
  // The line's last row is filled with spaces, so that the cursor is inside
  // its line's text: one at the end of it, tmux 3.3a puts a row off when a
  // wide character no longer fits at the end of a row it rejoins. What is
  // under the line is wrapped into it, each row filled too, or apart.
  int width = frame.Width;
  int last = static_cast<int>(frame.Rows.size()) - 1;
  LineCells written;
  for (int r = target.Row; r <= last; ++r) {
    const std::vector<int>& cells = frame.Cells[static_cast<size_t>(r)];
    written.insert(written.end(), cells.begin(), cells.end());
    if (r < last && frame.Broken[static_cast<size_t>(r)]) {
      written.insert(written.end(), static_cast<size_t>(width - Used(cells)), 1);
    }
  }
  out += Spaces(width - Used(frame.Cells.back()));
  written.insert(written.end(), static_cast<size_t>(width - Used(frame.Cells.back())), 1);
  std::vector<std::string> rows = below;
  if (!known && rows.empty()) {
    rows.emplace_back();  // a line kept under the cursor's: see Locate
  }
  // Where the terminal keeps the cursor on its character when it rewraps,
  // each row under the line is a line of its own; elsewhere it is wrapped
  // into the line (see Screen).
  bool apart = way_ == Rewrapping::kRewraps;
  std::vector<LineCells> under;
  for (const std::string& text : rows) {
    std::string fitted = FitColumns(text, width - 1, measured);
    std::wstring wide = Widen(fitted);
    Frame laid = LayOut(L"", wide, width, measured);
    const std::vector<int>& cells = laid.Cells.front();
    if (apart) {
      out += "\r\n";
      out += fitted;
      under.push_back(cells);
    } else {
      out += fitted;
      out += Spaces(width - Used(cells));
      written.insert(written.end(), cells.begin(), cells.end());
      written.insert(written.end(), static_cast<size_t>(width - Used(cells)), 1);
    }
    ++last;
  }
  for (int row = last; row > target.Row; --row) {
    out += moves_.Up;
  }
  out += '\r';
  for (int i = 0; i < target.Column; ++i) {
    out += moves_.Right;
  }

  // What the terminal keeps together, to find the first row again: each
  // row above the cursor's alone, and the cursor's row with what follows.
  Drawing drawing;
  drawing.Width = width;
  for (int r = 0; r < target.Row; ++r) {
    drawing.Before.push_back(frame.Cells[static_cast<size_t>(r)]);
  }
  drawing.Current = frame.Cells[static_cast<size_t>(target.Row)];
  drawing.Cell = CellAt(drawing.Current, target.Column);
  drawing.Column = target.Column;
  drawing_ = std::move(drawing);
  written_ = std::move(written);
  under_ = std::move(under);
  cursor_ = target;
  top_ = first;
  last_ = last;
  drawn_ = true;
  ++drawings_;
  narrowest_ = width;
  relocatedWidth_ = 0;
  if (screenTop_) {
    Anchored(*screenTop_, height_);
  } else {
    rowBefore_.reset();
  }
  return out;
}

std::string Screen::Take(const Frame& frame, const TerminalView& view) {
  Learn(view);
  std::string out;
  int first = ToTop(frame.Width, &out);
  out += moves_.ClearDown;
  WriteRows(frame, first, static_cast<int>(frame.Rows.size()), false, &out);
  out += "\r\n";
  Reset(kHere);
  return out;
}

std::string Screen::Reset(ResetTo to) {
  drawn_ = false;
  drawings_ = 0;
  top_ = 0;
  relocatedWidth_ = 0;
  restart_.reset();
  if (to == kCleared) {
    screenTop_ = 0;
    return moves_.ClearScreen;
  }
  screenTop_.reset();
  return "";
}

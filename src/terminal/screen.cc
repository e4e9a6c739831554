#include "terminal/screen.h"

#include <cstdio>

#include "terminal/locale.h"

namespace {

class Builder {
 public:
  explicit Builder(int width) {
    frame_.Width = width > 0 ? width : 80;
    NewRow();
  }

  // One glyph of the given width; text is what the terminal is sent for it.
  void Glyph(std::wstring_view text, int width) {
    if (width == 0) {
      Append(text);  // joins the cell before it
      return;
    }
    if (column_ + width > frame_.Width) {
      while (column_ < frame_.Width) {
        Put(L" ", 1);  // the columns a wide character cannot use
      }
    }
    if (column_ >= frame_.Width) {
      NewRow();
    }
    Put(text, width);
  }

  // A line feed in the line: the row ends here.
  void Break() {
    frame_.Broken.back() = true;
    NewRow();
  }

  void Character(wchar_t c) {
    if (c == L'\n') {
      Break();
      return;
    }
    if (c == L'\t') {
      do {
        Glyph(L" ", 1);
      } while (column_ % 8 != 0);
      return;
    }
    // wchar_t is unsigned on some targets (32-bit ARM).
    unsigned long code = static_cast<unsigned long>(c);
    if (code < 0x20 || code == 0x7f) {
      wchar_t caret[] = {L'^', static_cast<wchar_t>(c == 0x7f ? L'?' : c + 0x40)};
      Glyph({caret, 1}, 1);
      Glyph({caret + 1, 1}, 1);
      return;
    }
    int width = ColumnsOf(c);
    if (width < 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "\\U+%04lX", static_cast<unsigned long>(c));
      for (const char* p = hex; *p != '\0'; ++p) {
        wchar_t w = static_cast<unsigned char>(*p);
        Glyph({&w, 1}, 1);
      }
      return;
    }
    Glyph({&c, 1}, width > 2 ? 2 : width);
  }

  // Where the next glyph of width 1 would start.
  Position Here() const {
    if (column_ >= frame_.Width) {
      return {row_ + 1, 0};
    }
    return {row_, column_};
  }

  // Where the glyph drawn first for c starts.
  Position Before(wchar_t c) const {
    if (c == L'\n') {
      return Here();
    }
    int width = c == L'\t' ? 1 : ColumnsOf(c);
    if (width < 1) {
      width = 1;
    }
    if (column_ + width > frame_.Width) {
      return {row_ + 1, 0};
    }
    return Here();
  }

  Frame Take() { return std::move(frame_); }

 private:
  void NewRow() {
    frame_.Rows.emplace_back();
    frame_.Cells.emplace_back();
    frame_.Broken.push_back(false);
    row_ = static_cast<int>(frame_.Rows.size()) - 1;
    column_ = 0;
  }

  void Put(std::wstring_view text, int width) {
    if (column_ >= frame_.Width) {
      NewRow();
    }
    Append(text);
    frame_.Cells.back().push_back(width);
    column_ += width;
  }

  void Append(std::wstring_view text) { AppendNarrow(text, &frame_.Rows.back()); }

  Frame frame_;
  int row_ = 0;
  int column_ = 0;
};

}  // namespace

Frame LayOut(std::wstring_view prompt, std::wstring_view line, int width) {
  Builder builder(width);
  for (wchar_t c : prompt) {
    int w = ColumnsOf(c);
    builder.Glyph({&c, 1}, w < 0 ? 0 : w);
  }
  std::vector<Position> points;
  points.reserve(line.size() + 1);
  for (wchar_t c : line) {
    points.push_back(ColumnsOf(c) == 0 && c != L'\n' ? builder.Here() : builder.Before(c));
    builder.Character(c);
  }
  points.push_back(builder.Here());
  Frame frame = builder.Take();
  frame.Points = std::move(points);
  // The end may stand at the start of a row nothing has been drawn on yet.
  while (static_cast<int>(frame.Rows.size()) <= frame.Points.back().Row) {
    frame.Rows.emplace_back();
    frame.Cells.emplace_back();
    frame.Broken.push_back(false);
  }
  return frame;
}

int RowsAboveAfterRewrap(const Frame& drawn, Position cursor, int newWidth) {
  if (newWidth <= 0 || drawn.Rows.empty()) {
    return cursor.Row;
  }
  // Counted in columns, as the terminal counts its cells: the cursor keeps
  // its column of the wrapped line, or goes to the line's end when it stood
  // past the last cell used in its row.
  auto used = [&drawn](size_t row) {
    int columns = 0;
    for (int width : drawn.Cells[row]) {
      columns += width;
    }
    return columns;
  };
  size_t row = static_cast<size_t>(cursor.Row);
  bool atEnd = row >= drawn.Cells.size() || cursor.Column >= used(row);
  long offset = cursor.Column;
  for (size_t r = 0; r < row && r < drawn.Cells.size(); ++r) {
    offset += used(r);
  }
  int rows = 0;
  int column = 0;
  long at = 0;
  for (size_t r = 0; r < drawn.Cells.size(); ++r) {
    if (r > 0 && drawn.Broken[r - 1]) {
      ++rows;
      column = 0;
    }
    for (int width : drawn.Cells[r]) {
      if (column + width > newWidth) {
        ++rows;
        column = 0;
      }
      if (!atEnd && at == offset) {
        return rows;
      }
      column += width;
      at += width;
    }
    if (atEnd && r == row) {
      return rows;
    }
  }
  return rows;
}

std::string FitColumns(std::string_view text, int columns) {
  std::wstring wide = Widen(text);
  size_t n = 0;
  int used = 0;
  while (n < wide.size()) {
    int w = ColumnsOf(wide[n]);
    if (w < 0) {
      w = 1;
    }
    if (used + w > columns) {
      break;
    }
    used += w;
    ++n;
  }
  std::string out;
  AppendNarrow(std::wstring_view(wide).substr(0, n), &out);
  return out;
}

std::string Screen::ToTop(int width) const {
  std::string out = "\r";
  if (!drawn_) {
    return out;
  }
  // A window whose width changed since the last drawing has rewrapped it:
  // back to where the prompt now starts, and clear what the rewrap left.
  bool rewrapped = width != frame_.Width;
  int rows = rewrapped ? RowsAboveAfterRewrap(frame_, cursor_, width) : cursor_.Row;
  for (int i = 0; i < rows; ++i) {
    out += moves_.Up;
  }
  if (rewrapped) {
    out += moves_.ClearDown;
  }
  return out;
}

namespace {

bool Full(const Frame& frame, size_t row) {
  int used = 0;
  for (int width : frame.Cells[row]) {
    used += width;
  }
  return used >= frame.Width;
}

// The rows of the frame, written from the start of its first row; the cursor
// ends after the last one, everything after it cleared.
void WriteRows(const Frame& frame, const Moves& moves, std::string* out) {
  for (size_t r = 0; r < frame.Rows.size(); ++r) {
    if (r > 0) {
      bool full = Full(frame, r - 1);
      if (!full || frame.Broken[r - 1]) {
        // A row a line feed ended; when it is full, the cursor waits at its
        // margin and the terminal would join the next row to it.
        if (!full) {
          *out += moves.ClearDown;
        }
        *out += "\r\n";
      } else if (frame.Rows[r].empty()) {
        // Into the row after a full one, which the terminal enters only when
        // something is written: a space, taken back at once.
        *out += " \r";
      }
    }
    *out += frame.Rows[r];
  }
  *out += moves.ClearDown;
}

}  // namespace

std::string Screen::Draw(const Frame& frame, const std::vector<std::string>& below, size_t point) {
  std::string out = ToTop(frame.Width);
  WriteRows(frame, moves_, &out);
  int row = static_cast<int>(frame.Rows.size()) - 1;
  for (const std::string& text : below) {
    out += "\r\n";
    out += FitColumns(text, frame.Width - 1);
    ++row;
  }
  Position target = frame.Points[point < frame.Points.size() ? point : frame.Points.size() - 1];
  for (; row > target.Row; --row) {
    out += moves_.Up;
  }
  out += '\r';
  for (int i = 0; i < target.Column; ++i) {
    out += moves_.Right;
  }
  frame_ = frame;
  cursor_ = target;
  drawn_ = true;
  return out;
}

std::string Screen::Finish(const Frame& frame) {
  std::string out = ToTop(frame.Width);
  WriteRows(frame, moves_, &out);
  size_t last = frame.Rows.size() - 1;
  // After a full row the cursor already stands at the start of the next.
  if (!(last > 0 && frame.Rows[last].empty() && Full(frame, last - 1))) {
    out += "\r\n";
  }
  drawn_ = false;
  return out;
}

std::string Screen::Clear() {
  drawn_ = false;
  return moves_.ClearScreen;
}

void Screen::Forget() { drawn_ = false; }

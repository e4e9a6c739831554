#include "base/text.h"

#include <utility>

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the last character of text when it is valid UTF-8, else 0.
size_t DecodeLastUtf8(std::string_view text, char32_t* cp) {
  size_t end = text.size();
  size_t lowest = end > 4 ? end - 4 : 0;
  size_t start = end - 1;
  while (start > lowest && IsContinuation(static_cast<unsigned char>(text[start]))) {
    --start;
  }
  size_t n = DecodeUtf8(text.substr(start), cp);
  return start + n == end ? n : 0;
}

std::string_view TrimStart(std::string_view text) {
  char32_t cp;
  while (!text.empty()) {
    size_t n = DecodeUtf8(text, &cp);
    if (n == 0 || !IsWhiteSpace(cp)) {
      break;
    }
    text.remove_prefix(n);
  }
  return text;
}

// The length of the end of text that begins a character and is too short to
// hold all of it; 0 when text ends with a whole character or a byte that
// begins none.
size_t CutShortTail(std::string_view text) {
  for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    unsigned char c = static_cast<unsigned char>(text[text.size() - back]);
    if (IsContinuation(c)) {
      continue;
    }
    size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

size_t DecodeUtf8(std::string_view text, char32_t* cp) {
  if (text.empty()) {
    return 0;
  }
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char b0 = byte(0);
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  }
  size_t len;
  char32_t value;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, value = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, value = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, value = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < len) {
    return 0;
  }
  for (size_t i = 1; i < len; ++i) {
    if (!IsContinuation(byte(i))) {
      return 0;
    }
    value = (value << 6) | (byte(i) & 0x3F);
  }
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  *cp = value;
  return len;
}

bool IsWhiteSpace(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

std::string_view TrimEnd(std::string_view text) {
  char32_t cp;
  while (!text.empty()) {
    size_t n = DecodeLastUtf8(text, &cp);
    if (n == 0 || !IsWhiteSpace(cp)) {
      break;
    }
    text.remove_suffix(n);
  }
  return text;
}

std::string_view Trim(std::string_view text) { return TrimEnd(TrimStart(text)); }

void TrimLinesInPlace(std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  std::string_view rest = text;
  for (;;) {
    size_t end = rest.find('\n');
    lines += TrimEnd(rest.substr(0, end));
    if (end == std::string_view::npos) {
      break;
    }
    lines += '\n';
    rest.remove_prefix(end + 1);
  }
  TrimInPlace(lines);
  text = std::move(lines);
}

void TrimInPlace(std::string& text) {
  std::string_view kept = Trim(text);
  size_t begin = static_cast<size_t>(kept.data() - text.data());
  text.erase(begin + kept.size());
  text.erase(0, begin);
}

void StreamingTrim::Feed(std::string_view piece, std::string* out) {
  held_.append(piece);
  if (!started_) {
    std::string_view rest = TrimStart(held_);
    // A character cut short at the start may still turn out white space.
    if (rest.empty() || CutShortTail(rest) == rest.size()) {
      held_.erase(0, held_.size() - rest.size());
      return;
    }
    started_ = true;
    held_.erase(0, held_.size() - rest.size());
  }
  // What Trim will keep of the whole, however it goes on: everything up to
  // the white space at the end of what has come, before any character cut
  // short (it may complete to white space). That boundary is where Trim of
  // the whole looks back from, since a character that is cut short begins
  // with a byte that begins a character.
  std::string_view text = held_;
  size_t shown = TrimEnd(text.substr(0, text.size() - CutShortTail(text))).size();
  if (shown > 0) {
    out->append(text.substr(heldFeedShown_ ? 1 : 0, shown - (heldFeedShown_ ? 1 : 0)));
    heldFeedShown_ = false;
    held_.erase(0, shown);
  }
  if (!heldFeedShown_ && !held_.empty() && held_[0] == '\n') {
    out->push_back('\n');
    heldFeedShown_ = true;
  }
}

void StreamingTrim::Finish(std::string* out) {
  std::string_view kept = TrimEnd(held_);
  if (heldFeedShown_ && !kept.empty()) {
    kept.remove_prefix(1);
    out->append(kept).push_back('\n');
  } else if (!heldFeedShown_) {
    out->append(kept).push_back('\n');
  }
  held_.clear();
  heldFeedShown_ = false;
}

void StreamingTrim::Break(std::string* out) {
  if (started_ && !heldFeedShown_) {
    out->push_back('\n');
  }
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

size_t Utf16Length(std::string_view text) {
  size_t units = 0;
  while (!text.empty()) {
    char32_t cp = 0;
    size_t n = DecodeUtf8(text, &cp);
    if (n == 0) {
      n = 1;
    }
    units += cp > 0xFFFF ? 2 : 1;
    text.remove_prefix(n);
  }
  return units;
}

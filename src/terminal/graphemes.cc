#include "terminal/graphemes.h"

#include <algorithm>
#include <cstdint>

#include <utf8proc.h>

#include "base/library.h"
#include "terminal/locale.h"

namespace {

using BreakCall = utf8proc_bool (*)(utf8proc_int32_t, utf8proc_int32_t, utf8proc_int32_t*);

BreakCall Rules() {
  static const BreakCall call = UTF8PROC_CALL(utf8proc_grapheme_break_stateful);
  return call;
}

// wchar_t is unsigned on some targets (32-bit ARM); a value beyond Unicode
// has no properties either way.
utf8proc_int32_t CodePoint(wchar_t c) {
  return static_cast<utf8proc_int32_t>(static_cast<uint32_t>(c));
}

}  // namespace

bool LoadClusterRules() { return Rules() != nullptr; }

size_t ClusterEnd(std::wstring_view text, size_t from) {
  if (from >= text.size()) {
    return text.size();
  }
  BreakCall rules = Rules();
  // Each cluster is read from its own start: a boundary leaves nothing of
  // what came before for the rules to remember.
  utf8proc_int32_t state = 0;
  size_t end = from + 1;
  for (; end < text.size(); ++end) {
    bool boundary = rules != nullptr ? rules(CodePoint(text[end - 1]), CodePoint(text[end]), &state)
                                     : ColumnsOf(text[end]) != 0;
    if (boundary) {
      break;
    }
  }
  return end;
}

namespace {

// Characters no rule joins to what is next to them: between two of them
// there is always a boundary (printable ASCII, CJK ideographs, full-width
// forms: none is a mark, a joiner, a prefix, a regional indicator, a jamo or
// a pictograph).
bool Plain(wchar_t c) {
  uint32_t u = static_cast<uint32_t>(c);
  return (u >= 0x20 && u < 0x7f) || (u >= 0x4e00 && u <= 0x9fff) || (u >= 0xff01 && u <= 0xff5e);
}

// A boundary at or before at, near it when the text allows, so that finding
// the cluster around a place reads the text from there, not from its start
// (a long answer is not read whole at every key).
size_t KnownBoundary(std::wstring_view text, size_t at) {
  for (size_t q = std::min(at, text.size()); q > 0; --q) {
    if (q < text.size() && Plain(text[q]) && Plain(text[q - 1])) {
      return q;
    }
  }
  return 0;
}

}  // namespace

size_t BoundaryBefore(std::wstring_view text, size_t at) {
  size_t start = at > 0 ? KnownBoundary(text, at - 1) : 0;
  for (;;) {
    size_t end = ClusterEnd(text, start);
    if (end >= at || end == start) {
      return start;
    }
    start = end;
  }
}

size_t BoundaryAfter(std::wstring_view text, size_t at) {
  size_t start = KnownBoundary(text, at);
  while (start < text.size()) {
    start = ClusterEnd(text, start);
    if (start > at) {
      break;
    }
  }
  return start;
}

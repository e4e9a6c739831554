#include "terminal/locale.h"

#include <climits>
#include <cwchar>

namespace {

// Whether a character type decodes UTF-8 to Unicode: asked of the type itself,
// since a static glibc names every codeset "ANSI_X3.4-1968" yet decodes right.
bool DecodesUtf8(locale_t ctype) {
  CtypeScope scope(ctype);
  wchar_t c = 0;
  std::mbstate_t state{};
  size_t n = std::mbrtowc(&c, "\xe6\xa0\xb8", 3, &state);  // U+6838
  return n == 3 && c == 0x6838;
}

}  // namespace

locale_t OpenUtf8Ctype() {
  // C.UTF-8 on glibc, musl and FreeBSD; UTF-8 on macOS.
  static const char* const kNames[] = {"",      "C.UTF-8",     "C.utf8",
                                       "UTF-8", "en_US.UTF-8", "en_US.utf8"};
  for (const char* name : kNames) {
    locale_t ctype = newlocale(LC_CTYPE_MASK, name, locale_t{});
    if (ctype == locale_t{}) {
      continue;
    }
    if (DecodesUtf8(ctype)) {
      return ctype;
    }
    freelocale(ctype);
  }
  return locale_t{};
}

std::wstring Widen(std::string_view text) {
  std::wstring wide;
  std::mbstate_t state{};
  while (!text.empty()) {
    wchar_t c = 0;
    size_t n = std::mbrtowc(&c, text.data(), text.size(), &state);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
      state = std::mbstate_t{};
      n = 1;
    } else {
      wide.push_back(c);
      if (n == 0) {
        n = 1;
      }
    }
    text.remove_prefix(n);
  }
  return wide;
}

void AppendNarrow(std::wstring_view text, std::string* out) {
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (wchar_t c : text) {
    size_t n = std::wcrtomb(bytes, c, &state);
    if (n == static_cast<size_t>(-1)) {
      state = std::mbstate_t{};
      continue;
    }
    out->append(bytes, n);
  }
}

int ColumnsOf(wchar_t c) { return wcwidth(c); }

#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <locale.h>

// A character type that decodes UTF-8 to Unicode, whatever the user's locale:
// the program's texts are always UTF-8. The user's own comes first when it is
// UTF-8; then the usual names of UTF-8 locales. locale_t{} when there is none.
locale_t OpenUtf8Ctype();

// Owns a character type, such as OpenUtf8Ctype's, and frees it; move-only.
class OwnedCtype {
 public:
  explicit OwnedCtype(locale_t ctype) : ctype_(ctype) {}
  OwnedCtype(OwnedCtype&& other) noexcept : ctype_(std::exchange(other.ctype_, locale_t{})) {}
  OwnedCtype& operator=(OwnedCtype&&) = delete;
  ~OwnedCtype() {
    if (ctype_ != locale_t{}) {
      freelocale(ctype_);
    }
  }

  locale_t Get() const { return ctype_; }

 private:
  locale_t ctype_;
};

// Makes a character type current for this thread while it lives: libedit and
// wcwidth decode, measure and encode characters with the thread's locale.
class CtypeScope {
 public:
  explicit CtypeScope(locale_t ctype) : previous_(uselocale(ctype)) {}
  ~CtypeScope() { uselocale(previous_); }
  CtypeScope(const CtypeScope&) = delete;
  CtypeScope& operator=(const CtypeScope&) = delete;

 private:
  locale_t previous_;
};

// UTF-8 text as wide characters in the current character type; bytes that do
// not decode are skipped (the program's own texts have none).
std::wstring Widen(std::string_view text);

// Wide characters back to UTF-8, appended to *out.
void AppendNarrow(std::wstring_view text, std::string* out);

// The columns a character takes on the terminal: 0 for one that joins the
// character before it (a combining mark), 1 or 2 otherwise; -1 for one that
// cannot be shown as it is.
int ColumnsOf(wchar_t c);

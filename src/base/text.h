#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Decodes one strict UTF-8 character at the start of text (no overlong forms,
// no surrogates, nothing above U+10FFFF). Returns its length in bytes and sets
// *cp, or returns 0 when the first byte does not begin a valid sequence.
size_t DecodeUtf8(std::string_view text, char32_t* cp);

// True for the characters with the Unicode White_Space property.
bool IsWhiteSpace(char32_t cp);

// Removes leading and trailing white space. A byte that is not part of a valid
// UTF-8 sequence is not white space and stops the trimming at its end.
std::string_view Trim(std::string_view text);
void TrimInPlace(std::string& text);
// Removes trailing white space only.
std::string_view TrimEnd(std::string_view text);
// For text of several lines (ended by line feeds): removes the white space at
// the end of every line, then trims the whole, so that blank lines at either
// end go too; the line feeds between lines stay.
void TrimLinesInPlace(std::string& text);

// The lines of text, without their line feeds; a final line feed ends the
// last line rather than starting another.
std::vector<std::string_view> SplitLines(std::string_view text);

// Text that arrives in pieces, shown as a line as it comes: in all, Trim of
// the whole and a line feed. White space at the start is dropped as it
// arrives; white space at the end, and a character not yet complete, is held
// back until more text follows it, except that a held line feed is shown at
// once, since it is the final one when nothing follows.
class StreamingTrim {
 public:
  // Appends to *out what can be shown once piece has arrived.
  void Feed(std::string_view piece, std::string* out);

  // Appends the rest of the line: what Trim keeps and the final line feed.
  void Finish(std::string* out);

  // Instead of Finish: appends a line feed when something has been shown
  // without one after it, so that what follows starts a row of its own.
  void Break(std::string* out);

 private:
  bool started_ = false;        // past the white space at the start
  bool heldFeedShown_ = false;  // held_ begins with a line feed already shown
  std::string held_;
};

// The length of text as JavaScript counts it, in UTF-16 code units: two for
// a character above U+FFFF, one for any other, and one for each byte that is
// not part of a valid UTF-8 sequence. Commit linters count header and line
// lengths this way.
size_t Utf16Length(std::string_view text);

inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

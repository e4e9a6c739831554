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

// The lines of text, without their line feeds; a final line feed ends the
// last line rather than starting another.
std::vector<std::string_view> SplitLines(std::string_view text);

// The length of text as JavaScript counts it, in UTF-16 code units: two for
// a character above U+FFFF, one for any other, and one for each byte that is
// not part of a valid UTF-8 sequence. Commit linters count header and line
// lengths this way.
size_t Utf16Length(std::string_view text);

inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

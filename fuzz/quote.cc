// QuoteValue, which shows a rejected option value in the error message: what
// it writes must be safe to show on a terminal and must still say exactly
// which bytes were given.
#include <algorithm>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "support.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;  // upper case is not written
}

// Reads n lower-case hex digits at *at; -1 when they are not there.
long Hex(std::string_view s, size_t* at, size_t n) {
  if (s.size() - *at < n) {
    return -1;
  }
  long value = 0;
  for (size_t i = 0; i < n; ++i) {
    int d = HexDigit(s[*at + i]);
    if (d < 0) {
      return -1;
    }
    value = value * 16 + d;
  }
  *at += n;
  return value;
}

// A character that may stand unescaped between the quotes. Only a rough
// outline of "printable": no controls, no space but U+0020, none of the
// invisible format characters, no private use, no noncharacters.
bool MayStandAsItIs(uint32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || (cp != ' ' && fuzz::WhiteSpace(cp))) {
    return false;
  }
  if (cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
      (cp >= 0x2060 && cp <= 0x2064) || cp == 0xFEFF) {
    return false;
  }
  if ((cp >= 0xE000 && cp <= 0xF8FF) || cp >= 0xF0000) {
    return false;
  }
  if ((cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE) {
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view value = fuzz::AsText(data, size);
  const std::string quoted = QuoteValue(value);
  FUZZ_CHECK(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"');

  std::string_view body(quoted.data() + 1, quoted.size() - 2);
  std::string decoded;
  for (size_t at = 0; at < body.size();) {
    char c = body[at];
    if (c == '"') {
      FUZZ_FAIL("an unescaped quote inside");
    }
    if (c != '\\') {
      uint32_t cp = 0;
      size_t n = fuzz::Utf8Sequence(body.substr(at), &cp);
      FUZZ_CHECK(n != 0);
      FUZZ_CHECK(MayStandAsItIs(cp));
      decoded.append(body.substr(at, n));
      at += n;
      continue;
    }
    FUZZ_CHECK(at + 1 < body.size());
    char kind = body[at + 1];
    at += 2;
    switch (kind) {
      case '"':
        decoded += '"';
        break;
      case '\\':
        decoded += '\\';
        break;
      case 'a':
        decoded += '\a';
        break;
      case 'b':
        decoded += '\b';
        break;
      case 'f':
        decoded += '\f';
        break;
      case 'n':
        decoded += '\n';
        break;
      case 'r':
        decoded += '\r';
        break;
      case 't':
        decoded += '\t';
        break;
      case 'v':
        decoded += '\v';
        break;
      case 'x': {
        long byte = Hex(body, &at, 2);
        FUZZ_CHECK(byte >= 0);
        // Only for controls without a letter escape, and for bytes that begin
        // no well-formed character where they stand in the value.
        if (byte >= 0x80) {
          uint32_t cp = 0;
          FUZZ_CHECK(
              fuzz::Utf8Sequence(value.substr(std::min(decoded.size(), value.size())), &cp) == 0);
        } else {
          FUZZ_CHECK(byte == 0x7F || (byte < 0x20 && !(byte >= 0x07 && byte <= 0x0D)));
        }
        decoded += static_cast<char>(byte);
        break;
      }
      case 'u':
      case 'U': {
        long cp = Hex(body, &at, kind == 'u' ? 4 : 8);
        FUZZ_CHECK(cp >= 0x80 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF));
        FUZZ_CHECK((kind == 'u') == (cp <= 0xFFFF));
        decoded += fuzz::EncodeUtf8(static_cast<uint32_t>(cp));
        break;
      }
      default:
        FUZZ_FAIL("an unknown escape");
    }
  }
  FUZZ_CHECK(decoded == value);
  return 0;
}

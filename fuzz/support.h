#pragma once

// What the fuzz targets share: a check that aborts, so libFuzzer keeps the
// input, and small models of the rules written apart from the product's code,
// so that one mistake does not hide in both.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/dialogue.h"

#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

#define FUZZ_FAIL(why)                                                          \
  do {                                                                          \
    std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, why); \
    std::abort();                                                               \
  } while (0)

namespace fuzz {

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return size == 0 ? std::string_view()
                   : std::string_view(reinterpret_cast<const char*>(data), size);
}

// Length of the well-formed UTF-8 sequence at the start of s, by the table of
// well-formed byte sequences in the Unicode standard; 0 when there is none.
inline size_t Utf8Sequence(std::string_view s, uint32_t* cp) {
  struct Row {
    unsigned lead0, lead1;  // range of the first byte
    unsigned next0, next1;  // range of the second byte
    size_t length;
  };
  static constexpr Row kRows[] = {
      {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
      {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
      {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
  };
  if (s.empty()) {
    return 0;
  }
  auto byte = [&](size_t i) -> unsigned { return static_cast<unsigned char>(s[i]); };
  if (byte(0) < 0x80) {
    *cp = byte(0);
    return 1;
  }
  for (const Row& row : kRows) {
    if (byte(0) < row.lead0 || byte(0) > row.lead1) {
      continue;
    }
    if (s.size() < row.length || byte(1) < row.next0 || byte(1) > row.next1) {
      return 0;
    }
    for (size_t i = 2; i < row.length; ++i) {
      if (byte(i) < 0x80 || byte(i) > 0xBF) {
        return 0;
      }
    }
    uint32_t value = byte(0) & (0xFFu >> (row.length + 1));
    for (size_t i = 1; i < row.length; ++i) {
      value = value << 6 | (byte(i) & 0x3F);
    }
    *cp = value;
    return row.length;
  }
  return 0;
}

inline std::string EncodeUtf8(uint32_t cp) {
  std::string out;
  auto put = [&](uint32_t b) { out.push_back(static_cast<char>(b)); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | cp >> 6), put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | cp >> 12), put(0x80 | (cp >> 6 & 0x3F)), put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | cp >> 18), put(0x80 | (cp >> 12 & 0x3F)), put(0x80 | (cp >> 6 & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
  return out;
}

// The characters with the Unicode White_Space property, listed one by one.
inline bool WhiteSpace(uint32_t cp) {
  static constexpr uint32_t kList[] = {
      0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
      0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
      0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
  };
  for (uint32_t w : kList) {
    if (cp == w) {
      return true;
    }
  }
  return false;
}

// One piece of a text cut from the front: a well-formed character, or a
// single byte that begins none.
struct Unit {
  size_t Begin;
  size_t Length;
  bool Valid;
  uint32_t Cp;
};

inline std::vector<Unit> Units(std::string_view s) {
  std::vector<Unit> units;
  for (size_t at = 0; at < s.size();) {
    uint32_t cp = 0;
    size_t n = Utf8Sequence(s.substr(at), &cp);
    units.push_back({at, n == 0 ? 1 : n, n != 0, cp});
    at += n == 0 ? 1 : n;
  }
  return units;
}

inline std::string Decimal(uint64_t value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

// The type-number rule on decimal strings: an optional sign and digits only,
// leading zeros dropped, then compared with max by length and then digit by
// digit. The value when it lies in 1..max, else 0.
inline size_t NumberInRange(std::string_view text, size_t max) {
  bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    text.remove_prefix(1);
  }
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return 0;
  }
  while (!text.empty() && text[0] == '0') {
    text.remove_prefix(1);
  }
  if (text.empty() || negative) {
    return 0;
  }
  std::string limit = Decimal(max);
  if (text.size() > limit.size() || (text.size() == limit.size() && text > limit)) {
    return 0;
  }
  size_t value = 0;
  for (char c : text) {
    value = value * 10 + static_cast<size_t>(c - '0');
  }
  return value;
}

// The catalogue entry an answer chooses: by number first, then by exact name.
inline const CommitType* ChosenType(std::string_view answer) {
  static constexpr std::string_view kNames[] = {"feat",     "fix",  "docs", "style",
                                                "refactor", "perf", "test", "chore"};
  static_assert(std::size(kNames) == kCommitTypeCount);
  if (size_t n = NumberInRange(answer, std::size(kNames)); n != 0) {
    return &commitTypes[n - 1];
  }
  for (size_t i = 0; i < std::size(kNames); ++i) {
    if (answer == kNames[i]) {
      FUZZ_CHECK(commitTypes[i].Name == kNames[i]);
      return &commitTypes[i];
    }
  }
  return nullptr;
}

}  // namespace fuzz

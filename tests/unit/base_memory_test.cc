#include "base/memory.h"

#include <gtest/gtest.h>

// Growth keeps the bytes and makes the asked-for room, below and above the
// size at which new storage is advised for huge pages.
TEST(GrowCapacity, KeepsContentAndMakesRoom) {
  for (size_t size : {size_t{0}, size_t{100}, size_t{3} << 20, size_t{9} << 20}) {
    std::string text(size, 'x');
    if (size > 0) {
      text[0] = 'a';
      text[size - 1] = 'z';
    }
    const std::string before = text;
    for (size_t extra : {size_t{1}, size_t{65536}, size_t{5} << 20}) {
      std::string grown = before;
      GrowCapacity(&grown, extra);
      EXPECT_GE(grown.capacity(), size + extra) << size << " + " << extra;
      EXPECT_EQ(grown, before) << size << " + " << extra;
    }
  }
}

// Appending through it many times stays linear: capacity at least doubles.
TEST(GrowCapacity, GrowsGeometrically) {
  std::string text;
  int reallocations = 0;
  for (int i = 0; i < 100000; ++i) {
    size_t capacity = text.capacity();
    GrowCapacity(&text, 100);
    if (text.capacity() != capacity) {
      ++reallocations;
      EXPECT_GE(text.capacity(), 2 * capacity);
    }
    text.append(100, 'b');
  }
  EXPECT_LT(reallocations, 40);
}

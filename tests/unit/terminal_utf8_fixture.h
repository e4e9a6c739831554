#pragma once

// The terminal's tests measure characters in a UTF-8 character type, as the
// editor does whatever the locale.

#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "terminal/locale.h"

class Utf8Test : public testing::Test {
 protected:
  void SetUp() override {
    ctype_ = OpenUtf8Ctype();
    ASSERT_NE(ctype_, locale_t{}) << "no UTF-8 locale";
    scope_ = std::make_unique<CtypeScope>(ctype_);
  }
  void TearDown() override {
    scope_.reset();
    freelocale(ctype_);
  }

 private:
  locale_t ctype_{};
  std::unique_ptr<CtypeScope> scope_;
};

inline std::string Narrow(std::wstring_view text) {
  std::string out;
  AppendNarrow(text, &out);
  return out;
}

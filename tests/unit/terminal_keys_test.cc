#include "terminal/keys.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(KeysTest, NotationIsWhatTheTerminalSends) {
  struct Case {
    const wchar_t* notation;
    std::wstring raw;
  } const kCases[] = {
      {L"^W", L"\x17"},
      {L"^?", L"\x7f"},
      {L"^I", L"\t"},
      {L"\\e^?", L"\x1b\x7f"},
      {L"\\e^H", L"\x1b\x08"},
      {L"\\ed", std::wstring(L"\x1b") + L"d"},
      {L"\\e[200~", L"\x1b[200~"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(RawKeys(c.notation), c.raw);
  }
}

TEST(KeysTest, KillsFollowEachOtherOnTheKeysBoundToKills) {
  // The manual's kills, Ctrl-W, Ctrl-K, Ctrl-U, Alt-Backspace (both forms)
  // and Alt-D, and nothing else: a kill after one of them joins its kill.
  std::vector<std::wstring> kills = KeysOf(KeyUse::kKill);
  std::sort(kills.begin(), kills.end());
  std::vector<std::wstring> manual = {L"\x17",     L"\x0b",     L"\x15",
                                      L"\x1b\x7f", L"\x1b\x08", std::wstring(L"\x1b") + L"d"};
  std::sort(manual.begin(), manual.end());
  EXPECT_EQ(kills, manual);
  EXPECT_EQ(KeysOf(KeyUse::kTab), std::vector<std::wstring>{L"\t"});
}

}  // namespace

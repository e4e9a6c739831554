#pragma once

// The editor's keys, from the table in keys.cc that binds them.

#include <string>
#include <string_view>
#include <vector>

// What a key's command is, for the commands that look back at the keys
// before them (KeyTrail).
enum class KeyUse { kOther, kKill, kTab };

// The keys bound to commands of that use, as the terminal sends them.
const std::vector<std::wstring>& KeysOf(KeyUse use);

// A key in libedit's notation (^X a control key, ^? Delete, \e Escape) as
// the terminal sends it.
std::wstring RawKeys(std::wstring_view notation);

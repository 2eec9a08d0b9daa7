// What a registry key holds, listed for the tools and tests that read a
// store whole: its subkeys' names and its values with their types and bytes.
#pragma once

#include "frame/platform.h"

#include <string>
#include <vector>

namespace devkit {

// Key names are at most 255 characters, which take up to 510 bytes in a
// double-byte code page; value names at most 16383.
inline constexpr DWORD kKeyNameSize = 512;
inline constexpr DWORD kValueNameSize = 16384;

struct RegistryValue {
  std::string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// The names of the key's subkeys, in the registry's order.
std::vector<std::string> SubkeyNames(HKEY key);
// The key's values, in the registry's order; one whose data cannot be read
// (it changed between the size and the read) is left out.
std::vector<RegistryValue> KeyValues(HKEY key);

}  // namespace devkit

// A registry string read the way the desktop reads one for a link: REG_SZ or
// REG_EXPAND_SZ (not expanded), whole into the buffer or not at all. The
// host stand-in answers HostRegQueryString with it, and dllink's own host
// reads for the modules the same way.
#pragma once

#include "frame/bounded_text.h"
#include "frame/platform.h"
#include "frame/unique_handle.h"

#include <vector>

namespace hostsim {

// True when read; otherwise the buffer is "" (nothing is written to a null
// or empty buffer).
inline bool ReadWholeRegString(HKEY root, const char* keyPath, const char* valueName,
                               char* buffer, uint32_t bufferSize) {
  if (buffer == nullptr || bufferSize == 0) return false;
  buffer[0] = '\0';
  UniqueKey key;
  if (RegOpenKeyExA(root, keyPath, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return false;
  std::vector<char> data(bufferSize + 1, '\0');
  DWORD type = 0;
  DWORD size = bufferSize;
  if (RegQueryValueExA(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                       &size) != ERROR_SUCCESS) {
    return false;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  data[size] = '\0';  // a value stored without its terminator
  if (!text::Copy(buffer, bufferSize, data.data())) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}

}  // namespace hostsim

#include "frame/registry_text.h"

RegistryTextRead QueryRegistryValueText(HKEY key, const char* valueName, char* out, DWORD room) {
  if (out == nullptr || room == 0) return RegistryTextRead::kMissing;
  out[0] = '\0';
  DWORD size = room;
  LONG status =
      RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(out), &size);
  if (status != ERROR_SUCCESS) {
    out[0] = '\0';
    return status == ERROR_MORE_DATA ? RegistryTextRead::kTooLong : RegistryTextRead::kMissing;
  }
  // A value stored without its terminator still fits when there is a byte to
  // spare for one.
  if (size > 0 && out[size - 1] == '\0') return RegistryTextRead::kRead;
  if (size < room) {
    out[size] = '\0';
    return RegistryTextRead::kRead;
  }
  out[0] = '\0';
  return RegistryTextRead::kTooLong;
}

bool ReadRegistryValueText(HKEY key, const char* valueName, char* out, DWORD room) {
  return QueryRegistryValueText(key, valueName, out, room) == RegistryTextRead::kRead;
}

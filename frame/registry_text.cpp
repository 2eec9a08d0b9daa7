#include "frame/registry_text.h"

bool ReadRegistryValueText(HKEY key, const char* valueName, char* out, DWORD room) {
  if (out == nullptr || room == 0) return false;
  out[0] = '\0';
  DWORD size = room;
  if (RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(out), &size) !=
      ERROR_SUCCESS) {
    out[0] = '\0';
    return false;
  }
  // A value stored without its terminator still fits when there is a byte to
  // spare for one.
  if (size > 0 && out[size - 1] == '\0') return true;
  if (size < room) {
    out[size] = '\0';
    return true;
  }
  out[0] = '\0';
  return false;
}

/*
 * Reads one registry value into a caller's buffer and lets TerminateRegistryText decide whether
 * the bytes form a terminated text that fits.
 */
#include "frame/registry_text.h"

RegistryTextRead QueryRegistryValueText(HKEY key, const char* valueName, char* out, DWORD room) {
  if (out == nullptr || room == 0) return RegistryTextRead::kMissing;
  out[0] = '\0';
  DWORD size = room;
  LONG status =
      RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(out), &size);
  // A failed read may leave bytes in out, so it is emptied again before the status is mapped.
  if (status != ERROR_SUCCESS) {
    out[0] = '\0';
    return status == ERROR_MORE_DATA ? RegistryTextRead::kTooLong : RegistryTextRead::kMissing;
  }
  return TerminateRegistryText(out, size, room) ? RegistryTextRead::kRead
                                                : RegistryTextRead::kTooLong;
}

bool ReadRegistryValueText(HKEY key, const char* valueName, char* out, DWORD room) {
  return QueryRegistryValueText(key, valueName, out, room) == RegistryTextRead::kRead;
}

#include "frame/registry_text.h"

bool TerminateRegistryText(char* out, size_t got, size_t room) {
  if (got > 0 && got <= room && out[got - 1] == '\0') return true;
  if (got < room) {
    out[got] = '\0';
    return true;
  }
  out[0] = '\0';
  return false;
}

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
  return TerminateRegistryText(out, size, room) ? RegistryTextRead::kRead
                                                : RegistryTextRead::kTooLong;
}

bool ReadRegistryValueText(HKEY key, const char* valueName, char* out, DWORD room) {
  return QueryRegistryValueText(key, valueName, out, room) == RegistryTextRead::kRead;
}

// Reading registry values as text into fixed buffers.
#pragma once

#include "frame/platform.h"

// Reads the value into out, allowing at most room bytes (room <= capacity of
// out). The bytes are taken whatever the value's type. Succeeds only when the
// value fits with its terminator; out is then terminated, otherwise "".
bool ReadRegistryValueText(HKEY key, const char* valueName, char* out, DWORD room);

// After a registry read of `got` bytes into out (room bytes): true when the
// text is terminated within the room (a value stored without its terminator
// is taken when there is a byte left for one); otherwise out becomes "".
bool TerminateRegistryText(char* out, size_t got, size_t room);

// The same, telling a value that is missing from one that does not fit.
enum class RegistryTextRead { kRead, kMissing, kTooLong };
RegistryTextRead QueryRegistryValueText(HKEY key, const char* valueName, char* out, DWORD room);

// Reading registry values as text into fixed buffers.
#pragma once

#include "frame/platform.h"
#include "frame/registry_text_end.h"

// Reads the value into out, allowing at most room bytes (room <= capacity of
// out). The bytes are taken whatever the value's type. Succeeds only when the
// value fits with its terminator; out is then terminated, otherwise "".
bool ReadRegistryValueText(HKEY key, const char* valueName, char* out, DWORD room);

// The same, telling a value that is missing from one that does not fit.
enum class RegistryTextRead { kRead, kMissing, kTooLong };
RegistryTextRead QueryRegistryValueText(HKEY key, const char* valueName, char* out, DWORD room);

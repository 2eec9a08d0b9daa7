// Where a text read from the registry ends. Only standard headers: this
// builds natively too.
#pragma once

#include <cstddef>

// After a registry read of `got` bytes into out (room bytes): true when the
// text is terminated within the room (a value stored without its terminator
// is taken when there is a byte left for one); otherwise out becomes "", and
// a room of 0 bytes is not written at all.
bool TerminateRegistryText(char* out, size_t got, size_t room);

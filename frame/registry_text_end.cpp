/*
 * Settles termination from the byte count: got 4 with room 4 passes only if out[3] is zero.
 */
#include "frame/registry_text_end.h"

#include "frame/banned_calls.h"

bool TerminateRegistryText(char* out, size_t got, size_t room) {
  if (got > 0 && got <= room && out[got - 1] == '\0') return true;
  if (got < room) {
    out[got] = '\0';
    return true;
  }
  if (room > 0) out[0] = '\0';
  return false;
}

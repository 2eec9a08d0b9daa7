/*
 * Sizes the host-held buffer for the text plus its terminator, and nulls the pointer on release so
 * that a second Release does nothing.
 */
#include "services/owned_string.h"

#include "frame/host_services.h"

int OwnedString::Set(const char* newText) {
  if (newText == nullptr) return 0;
  size_t length = strlen(newText);
  if (HostMemRealloc(&text, static_cast<uint32_t>(length + 1)) == 0 || text == nullptr) return 0;
  memcpy(text, newText, length + 1);
  return 1;
}

void OwnedString::Release() {
  if (text == nullptr) return;
  HostMemFree(text);
  text = nullptr;
}

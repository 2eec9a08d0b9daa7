// A text field whose buffer the host's memory services hold: one pointer,
// reallocated through HostMemRealloc and released through HostMemFree.
#pragma once

#include "frame/platform.h"

struct OwnedString {
  char* text = nullptr;

  // Copies text, terminator included; 0 (nothing copied) when text is null
  // or the host cannot grow the buffer.
  int Set(const char* newText);
  // Frees the buffer through the host.
  void Release();

  const char* c_str() const { return text ? text : ""; }
  bool empty() const { return text == nullptr || text[0] == '\0'; }
};
static_assert(sizeof(OwnedString) == sizeof(char*), "an OwnedString is one pointer");

// A text field whose buffer the host's memory services hold: one pointer,
// reallocated through HostMemRealloc and released through HostMemFree, also
// when the owner goes. Move-only: a copy would free the buffer twice.
#pragma once

#include <utility>

#include "frame/platform.h"

struct OwnedString {
  char* text = nullptr;

  OwnedString() = default;
  ~OwnedString() { Release(); }
  OwnedString(const OwnedString&) = delete;
  OwnedString& operator=(const OwnedString&) = delete;
  OwnedString(OwnedString&& other) noexcept : text(std::exchange(other.text, nullptr)) {}
  OwnedString& operator=(OwnedString&& other) noexcept {
    if (this != &other) {
      Release();
      text = std::exchange(other.text, nullptr);
    }
    return *this;
  }

  // Copies text, terminator included; 0 (nothing copied) when text is null
  // or the host cannot grow the buffer.
  int Set(const char* newText);
  // Frees the buffer through the host, before the owner goes when the host
  // must see it freed sooner (a shut-down with the record still in use).
  void Release();

  const char* c_str() const { return text ? text : ""; }
  bool empty() const { return text == nullptr || text[0] == '\0'; }
};
static_assert(sizeof(OwnedString) == sizeof(char*), "an OwnedString is one pointer");

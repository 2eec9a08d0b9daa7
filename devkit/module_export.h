// A module's export as the function type it has.
#pragma once

#include "frame/platform.h"

namespace devkit {

// Null when the module has no such export.
template <typename Fn>
Fn Export(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace devkit

// A module's export as the function type it has. Used by the tools too, so
// no test framework here.
#pragma once

#include "frame/platform.h"

namespace testkit {

// Null when the module has no such export.
template <typename Fn>
Fn Export(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace testkit

// A generic recorder: replaces one import of a loaded module with a handler
// for the lifetime of the object. The handler gets the original function
// first, so it can record and pass the call on, or answer it itself.
//
//   testkit::ImportHook<HMODULE(LPCSTR)> load(module, "kernel32.dll", "LoadLibraryA",
//       [&](auto original, LPCSTR path) { paths.push_back(path); return original(path); });
//
// The signature is given without its calling convention (every import is
// __stdcall). Only one hook per signature and Tag is active at a time; give a
// distinct Tag type to hook two imports of the same signature at once.
#pragma once

#include "frame/platform.h"

#include <windows.h>

#include <functional>
#include <utility>

#include "devkit/import_patch.h"

namespace testkit {

template <typename Signature, typename Tag = void>
class ImportHook;

template <typename R, typename... Args, typename Tag>
class ImportHook<R(Args...), Tag> {
 public:
  using Function = R(WINAPI*)(Args...);
  using Handler = std::function<R(Function original, Args... args)>;

  ImportHook(HMODULE module, const char* dllName, const char* functionName, Handler handler)
      : handler_(std::move(handler)),
        previous_(current_),
        patch_(module, dllName, functionName, reinterpret_cast<void*>(&Thunk)) {
    current_ = this;
  }
  ~ImportHook() { current_ = previous_; }
  ImportHook(const ImportHook&) = delete;
  ImportHook& operator=(const ImportHook&) = delete;

  // False when the module does not import the function.
  bool active() const { return patch_.active(); }
  Function original() const { return reinterpret_cast<Function>(patch_.original()); }

 private:
  static R WINAPI Thunk(Args... args) {
    ImportHook* self = current_;
    return self->handler_(self->original(), args...);
  }

  static inline ImportHook* current_ = nullptr;
  Handler handler_;
  ImportHook* previous_;
  devkit::ScopedImportPatch patch_;
};

}  // namespace testkit

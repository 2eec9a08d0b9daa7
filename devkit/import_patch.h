// Patching a loaded module's imports, so that a test or a tool can record
// and script the system calls a module makes (message boxes, timers,
// dialogs).
#pragma once

#include <windows.h>

namespace devkit {

// Replaces the address that `module` imports for dllName!functionName with
// `replacement`. Returns the address it replaced, or null when the module
// does not import that function.
void* PatchImport(HMODULE module, const char* dllName, const char* functionName,
                  void* replacement);

// Patches one import for the lifetime of the object and restores it after.
class ScopedImportPatch {
 public:
  ScopedImportPatch(HMODULE module, const char* dllName, const char* functionName,
                    void* replacement);
  ~ScopedImportPatch();
  ScopedImportPatch(const ScopedImportPatch&) = delete;
  ScopedImportPatch& operator=(const ScopedImportPatch&) = delete;

  bool active() const { return original_ != nullptr; }
  void* original() const { return original_; }

 private:
  HMODULE module_;
  const char* dllName_;
  const char* functionName_;
  void* original_;
};

}  // namespace devkit

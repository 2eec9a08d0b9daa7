#include "devkit/import_patch.h"

#include <cstring>

namespace devkit {
namespace {

template <typename T>
T* At(HMODULE module, DWORD rva) {
  return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + rva);
}

void** FindImportSlot(HMODULE module, const char* dllName, const char* functionName) {
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(module);
  if (module == nullptr || dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  auto* nt = At<IMAGE_NT_HEADERS>(module, dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return nullptr;
  for (auto* desc = At<IMAGE_IMPORT_DESCRIPTOR>(module, dir.VirtualAddress); desc->Name != 0;
       ++desc) {
    if (_stricmp(At<char>(module, desc->Name), dllName) != 0) continue;
    DWORD lookupRva = desc->OriginalFirstThunk ? desc->OriginalFirstThunk : desc->FirstThunk;
    auto* lookup = At<IMAGE_THUNK_DATA>(module, lookupRva);
    auto* slots = At<IMAGE_THUNK_DATA>(module, desc->FirstThunk);
    for (size_t i = 0; lookup[i].u1.AddressOfData != 0; ++i) {
      if (IMAGE_SNAP_BY_ORDINAL(lookup[i].u1.Ordinal)) continue;
      auto* byName = At<IMAGE_IMPORT_BY_NAME>(module, lookup[i].u1.AddressOfData);
      if (strcmp(reinterpret_cast<const char*>(byName->Name), functionName) == 0) {
        return reinterpret_cast<void**>(&slots[i].u1.Function);
      }
    }
  }
  return nullptr;
}

}  // namespace

void* PatchImport(HMODULE module, const char* dllName, const char* functionName,
                  void* replacement) {
  void** slot = FindImportSlot(module, dllName, functionName);
  if (slot == nullptr) return nullptr;
  DWORD oldProtect = 0;
  if (!VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &oldProtect)) return nullptr;
  void* previous = *slot;
  *slot = replacement;
  VirtualProtect(slot, sizeof(*slot), oldProtect, &oldProtect);
  return previous;
}

ScopedImportPatch::ScopedImportPatch(HMODULE module, const char* dllName,
                                     const char* functionName, void* replacement)
    : module_(module),
      dllName_(dllName),
      functionName_(functionName),
      original_(PatchImport(module, dllName, functionName, replacement)) {}

ScopedImportPatch::~ScopedImportPatch() {
  if (original_ != nullptr) PatchImport(module_, dllName_, functionName_, original_);
}

}  // namespace devkit

// Registry state that a test sets and that is put back when it ends: a value
// is restored to what it was (or deleted), a key the test created is deleted
// with everything below it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace testkit {

class ScopedRegistryValue {
 public:
  // Remembers the value (if any) and leaves it in place.
  ScopedRegistryValue(HKEY root, std::string keyPath, std::string valueName);
  ~ScopedRegistryValue();
  ScopedRegistryValue(const ScopedRegistryValue&) = delete;
  ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;

  // Creates the key when needed. False when the write failed.
  bool SetString(const std::string& text);
  bool SetDword(DWORD value);
  bool SetRaw(DWORD type, const void* data, DWORD size);
  bool Delete();

 private:
  HKEY root_;
  std::string keyPath_;
  std::string valueName_;
  bool keyExisted_ = false;
  bool hadValue_ = false;
  DWORD type_ = 0;
  std::vector<BYTE> data_;
  // The first key of keyPath_ that did not exist, deleted afterwards.
  std::optional<std::string> createdKey_;
};

// Deletes a key and its subtree under root (a missing key is fine).
void DeleteKeyTree(HKEY root, const std::string& keyPath);
bool KeyExists(HKEY root, const std::string& keyPath);

}  // namespace testkit

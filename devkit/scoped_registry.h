// Registry state that a test or a tool sets and that is put back when it
// ends: a value is restored to what it was (or deleted), a key it created is
// deleted with everything below it.
#pragma once

#include "frame/platform.h"

#include <optional>
#include <string>
#include <vector>

namespace devkit {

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

// A key the test owns: created (with any missing parents) by the
// constructor, deleted with its subtree and those parents by the destructor.
// A key that already existed is emptied first, so the test starts clean.
class ScratchKey {
 public:
  ScratchKey(HKEY root, std::string keyPath);
  ~ScratchKey();
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  bool valid() const { return created_; }
  const std::string& path() const { return keyPath_; }
  // Values of the key itself, or of a subkey below it (created as needed).
  bool SetString(const std::string& valueName, const std::string& text,
                 const std::string& subkey = "");
  bool SetDword(const std::string& valueName, DWORD value, const std::string& subkey = "");
  // Creates a subkey (and those above it) with no values.
  bool AddSubkey(const std::string& subkey);
  // A REG_SZ value of the key or of a subkey; nullopt when there is none.
  std::optional<std::string> GetString(const std::string& valueName,
                                       const std::string& subkey = "") const;

 private:
  std::string SubkeyPath(const std::string& subkey) const;
  bool SetRaw(const std::string& subkey, const std::string& valueName, DWORD type,
              const void* data, DWORD size);

  HKEY root_;
  std::string keyPath_;
  std::string removeAtEnd_;  // the first key of the path that was missing
  bool created_ = false;
};

// Deletes a key and its subtree under root (a missing key is fine).
void DeleteKeyTree(HKEY root, const std::string& keyPath);
bool KeyExists(HKEY root, const std::string& keyPath);

}  // namespace devkit

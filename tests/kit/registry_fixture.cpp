/*
 * Puts a registry location into a known state for a test and undoes the change when the object
 * goes. Both classes walk their key path from the left for the first prefix that does not exist;
 * deleting that prefix at the end also removes each parent that a write had to create. When the
 * whole path exists already, ScopedRegistryValue writes back the one value's type and bytes, while
 * ScratchKey empties the key first and deletes it afterwards. Objects whose paths overlap must be
 * destroyed in reverse order of construction, as each remembers the state it found.
 */
#include "tests/kit/registry_fixture.h"

namespace testkit {

bool KeyExists(HKEY root, const std::string& keyPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Works depth first, because RegDeleteKeyA refuses a key that still has subkeys.
void DeleteKeyTree(HKEY root, const std::string& keyPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  char name[256];
  for (;;) {
    // RegEnumKeyExA overwrites length with the length of the name it found, so it must be set back
    // to the full buffer each round.
    DWORD length = sizeof(name);
    // The index stays 0 because deleting a child renumbers the rest: with children a and b, b is
    // at 0 once a is gone.
    if (RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    DeleteKeyTree(key, name);
  }
  RegCloseKey(key);
  RegDeleteKeyA(root, keyPath.c_str());
}

ScopedRegistryValue::ScopedRegistryValue(HKEY root, std::string keyPath, std::string valueName)
    : root_(root), keyPath_(std::move(keyPath)), valueName_(std::move(valueName)) {
  // Find the shortest prefix of the path that is missing: that key is ours.
  size_t pos = 0;
  while (pos != std::string::npos) {
    // For A\B\C with just A present, the prefixes tried are A and A\B, and A\B is kept. After the
    // last backslash pos becomes npos and substr returns the whole path, so the full key is tested
    // as well.
    pos = keyPath_.find('\\', pos + 1);
    std::string prefix = keyPath_.substr(0, pos);
    if (!KeyExists(root_, prefix)) {
      createdKey_ = prefix;
      break;
    }
  }
  keyExisted_ = !createdKey_.has_value();
  if (!keyExisted_) return;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root_, keyPath_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD size = 0;
  // The first query yields type and size, the second the bytes; hadValue_ is set only when both
  // succeed.
  if (RegQueryValueExA(key, valueName_.c_str(), nullptr, &type_, nullptr, &size) ==
      ERROR_SUCCESS) {
    data_.resize(size);
    hadValue_ = RegQueryValueExA(key, valueName_.c_str(), nullptr, &type_, data_.data(),
                                 &size) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
}

ScopedRegistryValue::~ScopedRegistryValue() {
  if (createdKey_) {
    DeleteKeyTree(root_, *createdKey_);
    return;
  }
  if (hadValue_) {
    // SetRaw creates the key again if the test removed it meanwhile.
    SetRaw(type_, data_.data(), static_cast<DWORD>(data_.size()));
  } else {
    Delete();
  }
}

bool ScopedRegistryValue::SetRaw(DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root_, keyPath_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool ok = RegSetValueExA(key, valueName_.c_str(), 0, type, static_cast<const BYTE*>(data),
                           size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

bool ScopedRegistryValue::SetString(const std::string& text) {
  // The size includes the closing null, so "abc" is stored as 4 bytes.
  return SetRaw(REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

bool ScopedRegistryValue::SetDword(DWORD value) { return SetRaw(REG_DWORD, &value, sizeof(value)); }

bool ScopedRegistryValue::Delete() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root_, keyPath_.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    return false;
  }
  bool ok = RegDeleteValueA(key, valueName_.c_str()) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

ScratchKey::ScratchKey(HKEY root, std::string keyPath) : root_(root), keyPath_(std::move(keyPath)) {
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = keyPath_.find('\\', pos + 1);
    std::string prefix = keyPath_.substr(0, pos);
    if (!KeyExists(root_, prefix)) {
      removeAtEnd_ = prefix;
      break;
    }
  }
  // The path existed in full, so its old contents are cleared now and its parents are left alone
  // at the end.
  if (removeAtEnd_.empty()) {
    removeAtEnd_ = keyPath_;
    DeleteKeyTree(root_, keyPath_);
  }
  HKEY key = nullptr;
  created_ = RegCreateKeyExA(root_, keyPath_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr) == ERROR_SUCCESS;
  if (created_) RegCloseKey(key);
}

ScratchKey::~ScratchKey() { DeleteKeyTree(root_, removeAtEnd_); }

bool ScratchKey::SetRaw(const std::string& subkey, const std::string& valueName, DWORD type,
                        const void* data, DWORD size) {
  std::string path = subkey.empty() ? keyPath_ : keyPath_ + "\\" + subkey;
  HKEY key = nullptr;
  if (RegCreateKeyExA(root_, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool ok = RegSetValueExA(key, valueName.c_str(), 0, type, static_cast<const BYTE*>(data),
                           size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

bool ScratchKey::SetString(const std::string& valueName, const std::string& text,
                           const std::string& subkey) {
  return SetRaw(subkey, valueName, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

bool ScratchKey::SetDword(const std::string& valueName, DWORD value, const std::string& subkey) {
  return SetRaw(subkey, valueName, REG_DWORD, &value, sizeof(value));
}

}  // namespace testkit

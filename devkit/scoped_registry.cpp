#include "devkit/scoped_registry.h"

#include "devkit/path_text.h"
#include "frame/unique_handle.h"

namespace devkit {
namespace {

// The shortest prefix of keyPath that is missing under root: the key a
// test creates when it writes below keyPath, and so deletes afterwards.
std::optional<std::string> FirstMissingKey(HKEY root, const std::string& keyPath) {
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = NextBackslash(keyPath, pos + 1);
    std::string prefix = keyPath.substr(0, pos);
    if (!KeyExists(root, prefix)) return prefix;
  }
  return std::nullopt;
}

// Creates the key (and those above it) when needed, then sets the value.
bool WriteValue(HKEY root, const std::string& keyPath, const std::string& valueName, DWORD type,
                const void* data, DWORD size) {
  UniqueKey key;
  if (RegCreateKeyExA(root, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  return RegSetValueExA(key.get(), valueName.c_str(), 0, type, static_cast<const BYTE*>(data),
                        size) == ERROR_SUCCESS;
}

}  // namespace

bool KeyExists(HKEY root, const std::string& keyPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void DeleteKeyTree(HKEY root, const std::string& keyPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  // A key name of 255 characters takes up to 510 bytes in a double-byte
  // code page; a subkey that cannot be deleted ends the loop instead of
  // being found again and again.
  char name[512];
  std::string previous;
  for (;;) {
    DWORD length = sizeof(name);
    if (RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS ||
        previous == name) {
      break;
    }
    previous = name;
    DeleteKeyTree(key, name);
  }
  RegCloseKey(key);
  RegDeleteKeyA(root, keyPath.c_str());
}

ScopedRegistryValue::ScopedRegistryValue(HKEY root, std::string keyPath, std::string valueName)
    : root_(root), keyPath_(std::move(keyPath)), valueName_(std::move(valueName)) {
  createdKey_ = FirstMissingKey(root_, keyPath_);
  keyExisted_ = !createdKey_.has_value();
  if (!keyExisted_) return;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root_, keyPath_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD size = 0;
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
    SetRaw(type_, data_.data(), static_cast<DWORD>(data_.size()));
  } else {
    Delete();
  }
}

bool ScopedRegistryValue::SetRaw(DWORD type, const void* data, DWORD size) {
  return WriteValue(root_, keyPath_, valueName_, type, data, size);
}

bool ScopedRegistryValue::SetString(const std::string& text) {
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
  // A key left over by an interrupted run is emptied first.
  std::optional<std::string> missing = FirstMissingKey(root_, keyPath_);
  if (missing) {
    removeAtEnd_ = *missing;
  } else {
    removeAtEnd_ = keyPath_;
    DeleteKeyTree(root_, keyPath_);
  }
  created_ = AddSubkey("");
}

ScratchKey::~ScratchKey() { DeleteKeyTree(root_, removeAtEnd_); }

std::string ScratchKey::SubkeyPath(const std::string& subkey) const {
  return subkey.empty() ? keyPath_ : keyPath_ + "\\" + subkey;
}

bool ScratchKey::SetRaw(const std::string& subkey, const std::string& valueName, DWORD type,
                        const void* data, DWORD size) {
  return WriteValue(root_, SubkeyPath(subkey), valueName, type, data, size);
}

bool ScratchKey::AddSubkey(const std::string& subkey) {
  UniqueKey key;
  return RegCreateKeyExA(root_, SubkeyPath(subkey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                         key.put(), nullptr) == ERROR_SUCCESS;
}

std::optional<std::string> ScratchKey::GetString(const std::string& valueName,
                                                 const std::string& subkey) const {
  std::string path = SubkeyPath(subkey);
  DWORD size = 0;
  if (RegGetValueA(root_, path.c_str(), valueName.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                   &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::vector<char> text(size + 1);
  if (RegGetValueA(root_, path.c_str(), valueName.c_str(), RRF_RT_REG_SZ, nullptr, text.data(),
                   &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::string(text.data());
}

bool ScratchKey::SetString(const std::string& valueName, const std::string& text,
                           const std::string& subkey) {
  return SetRaw(subkey, valueName, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

bool ScratchKey::SetDword(const std::string& valueName, DWORD value, const std::string& subkey) {
  return SetRaw(subkey, valueName, REG_DWORD, &value, sizeof(value));
}

}  // namespace devkit

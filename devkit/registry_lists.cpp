#include "devkit/registry_lists.h"

namespace devkit {

std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    char name[kKeyNameSize];
    DWORD length = sizeof(name);
    if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    names.emplace_back(name, length);
  }
  return names;
}

std::vector<RegistryValue> KeyValues(HKEY key) {
  std::vector<RegistryValue> values;
  std::vector<char> name(kValueNameSize);
  for (DWORD index = 0;; ++index) {
    DWORD nameLength = kValueNameSize;
    DWORD type = 0;
    DWORD size = 0;
    if (RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS) {
      break;
    }
    RegistryValue value;
    value.name.assign(name.data(), nameLength);
    value.data.resize(size);
    nameLength = kValueNameSize;
    if (RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &value.type,
                      value.data.data(), &size) != ERROR_SUCCESS) {
      continue;
    }
    value.data.resize(size);
    values.push_back(std::move(value));
  }
  return values;
}

}  // namespace devkit

#include "services/send_guard.h"

namespace {

std::vector<std::string>& Reserved() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

void ReservedTempName::Reserve(const char* path) {
  path_ = path != nullptr ? path : "";
  if (!path_.empty()) Reserved().push_back(path_);
}

ReservedTempName::~ReservedTempName() {
  if (path_.empty()) return;
  auto& names = Reserved();
  for (auto it = names.begin(); it != names.end(); ++it) {
    if (*it == path_) {
      names.erase(it);
      return;
    }
  }
}

bool IsTempNameReserved(const char* path) {
  if (path == nullptr) return false;
  for (const std::string& name : Reserved()) {
    if (lstrcmpiA(name.c_str(), path) == 0) return true;
  }
  return false;
}

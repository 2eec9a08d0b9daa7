#include "tests/trace/trace_test_kit.h"

#include <vector>

#include "frame/trace.h"
#include "tests/kit/paths.h"
#include "tests/kit/registry_fixture.h"

namespace tracetest {

ProbeModule::ProbeModule() : module_(LoadLibraryA(testkit::BinPath("trace_probe.dll").c_str())) {}

ProbeModule::~ProbeModule() {
  if (module_ != nullptr) FreeLibrary(module_);
}

// With a null module the system call would name the running executable instead, so the handle has
// to be checked first, as the fixture's SetUp does.
std::string ProbeModule::path() const {
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(module_, path, sizeof(path));
  return std::string(path, length);
}

ScopedModuleKey::ScopedModuleKey(const char* shortName) {
  char path[MAX_PATH];
  TraceModuleKeyPath(shortName, path, sizeof(path));
  path_ = path;
  // Deleted before the search below, so the full path counts as missing even if an earlier run
  // left it behind.
  testkit::DeleteKeyTree(HKEY_LOCAL_MACHINE, path_);
  // Tries the prefixes from the shortest to the whole path and keeps the first that does not
  // exist. For A\B\C where A alone exists, created_ becomes A\B, and deleting that takes C with
  // it. At the last level find gives npos, substr returns the whole path, and the loop ends after
  // checking it.
  for (size_t pos = path_.find('\\'); created_.empty(); pos = path_.find('\\', pos + 1)) {
    std::string prefix = path_.substr(0, pos);
    if (!testkit::KeyExists(HKEY_LOCAL_MACHINE, prefix)) created_ = prefix;
    if (pos == std::string::npos) break;
  }
  // Never an empty path: that would name the root itself.
  if (created_.empty()) created_ = path_;
}

ScopedModuleKey::~ScopedModuleKey() { testkit::DeleteKeyTree(HKEY_LOCAL_MACHINE, created_); }

bool ScopedModuleKey::SetRaw(const char* valueName, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  // Creates the missing levels as well, so a test can set a value before the module has ever
  // opened its key.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool ok = RegSetValueExA(key, valueName, 0, type, static_cast<const BYTE*>(data), size) ==
            ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

std::optional<std::pair<DWORD, std::string>> ScopedModuleKey::Read(const char* valueName) const {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD type = 0;
  DWORD size = 0;
  std::optional<std::pair<DWORD, std::string>> result;
  if (RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    // The extra byte keeps data() from being null for a value of zero bytes; a null buffer would
    // turn the second query into another size query. The result still takes exactly size bytes.
    std::vector<char> data(size + 1);
    if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &size) == ERROR_SUCCESS) {
      result.emplace(type, std::string(data.data(), size));
    }
  }
  RegCloseKey(key);
  return result;
}

}  // namespace tracetest

// The module file that dllink reads for strings and icons, and its version.
#include "tools/dllink/module_report.h"

#include "tools/dllink/join_text.h"

#include <initializer_list>

namespace dllink {
namespace {

// The file's FileVersion from its version block, "1.2.3.0"; "" without one.
std::string FileVersionOf(const std::string& path) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data())) return {};
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &length) ||
      info == nullptr || length < sizeof(*info)) {
    return {};
  }
  return Join({std::to_string(HIWORD(info->dwFileVersionMS)), ".",
               std::to_string(LOWORD(info->dwFileVersionMS)), ".",
               std::to_string(HIWORD(info->dwFileVersionLS)), ".",
               std::to_string(LOWORD(info->dwFileVersionLS))});
}

}  // namespace

UniqueModule LoadModuleFor(const char* fileName, const RunRequest& request, ModuleReport& report) {
  std::string path;
  UniqueModule module;
  if (request.moduleFile.empty()) {
    module.reset(LoadModuleData(fileName, path));
  } else {
    path = request.moduleFile;
    module.reset(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  }
  report.moduleFile = path;
  if (!module) {
    report.problem = Join({"cannot load ", path, " (its strings and icons)"});
    return module;
  }
  report.moduleFileVersion = FileVersionOf(path);
  report.moduleLoaded = true;
  return module;
}

std::vector<StoreChange> ChangesOf(const std::vector<StoreChange>& changes,
                                   const std::string& definition) {
  std::vector<StoreChange> own;
  for (const StoreChange& change : changes) {
    if (_stricmp(change.definition.c_str(), definition.c_str()) == 0) own.push_back(change);
  }
  return own;
}

}  // namespace dllink

#include "devkit/paths.h"

#include "devkit/path_text.h"

#include <windows.h>

namespace devkit {

std::string BinDirectory() {
  char path[MAX_PATH * 4] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string directory(path, length);
  size_t slash = LastBackslash(directory);
  return slash == std::string::npos ? std::string() : directory.substr(0, slash + 1);
}

std::string ExeDirectory() {
  std::string directory = BinDirectory();
  if (!directory.empty()) directory.pop_back();
  return directory;
}

std::string BinPath(const char* name) { return BinDirectory() + name; }

}  // namespace devkit

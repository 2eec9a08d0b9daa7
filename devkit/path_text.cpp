#include "devkit/path_text.h"

#include <windows.h>

namespace devkit {

size_t NextBackslash(const std::string& path, size_t from) {
  for (const char* at = path.c_str() + from; *at != '\0'; at = CharNextA(at)) {
    if (*at == '\\') return static_cast<size_t>(at - path.c_str());
  }
  return std::string::npos;
}

size_t LastBackslash(const std::string& path) {
  size_t last = std::string::npos;
  for (size_t at = NextBackslash(path, 0); at != std::string::npos; at = NextBackslash(path, at + 1)) {
    last = at;
  }
  return last;
}

}  // namespace devkit

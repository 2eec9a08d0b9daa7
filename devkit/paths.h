// Where the built modules and tools are: beside the running executable.
#pragma once

#include <string>

namespace devkit {

// The directory of the running executable, with a trailing backslash.
std::string BinDirectory();
// The same without its trailing backslash.
std::string ExeDirectory();
// BinDirectory() + name.
std::string BinPath(const char* name);

}  // namespace devkit

// Where the built modules and tools are: beside the test executable.
#pragma once

#include <string>

namespace testkit {

// The directory of the running executable, with a trailing backslash.
std::string BinDirectory();
// BinDirectory() + name.
std::string BinPath(const char* name);

}  // namespace testkit

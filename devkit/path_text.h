// Backslashes of a path as characters of the ANSI code page: in a
// double-byte code page a character's second byte can be 0x5C, and such a
// character is no separator. What the tools and tests split paths with.
#pragma once

#include <string>

namespace devkit {

// The place of the first backslash character at or after `from` (a
// character's start); std::string::npos when there is none.
size_t NextBackslash(const std::string& path, size_t from);
// The place of the last backslash character; std::string::npos when none.
size_t LastBackslash(const std::string& path);

}  // namespace devkit

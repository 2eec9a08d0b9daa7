// Where a link module finds the host link library: the library's file name
// (HKCU) and the utilities directory it lies in (HKLM). Both values are put
// back as they were when the object goes.
#pragma once

#include "devkit/scoped_registry.h"
#include "frame/link_frame.h"

#include <string>

namespace devkit {

// The file name hostsim is built as.
inline constexpr char kHostLibraryFile[] = "ZEZIROD3.DLL";

class HostLocationValues {
 public:
  HostLocationValues()
      : libraryName_(HKEY_CURRENT_USER, kHostLibraryNameKey, kHostLibraryNameValue),
        utilities_(HKEY_LOCAL_MACHINE, kHostDirectoriesKey, kHostUtilitiesValue) {}

  // Each false when its value could not be written.
  bool SetLibraryName() { return libraryName_.SetString(kHostLibraryFile); }
  bool SetDirectory(const std::string& directory) { return utilities_.SetString(directory); }
  // Names hostsim in directory.
  bool Set(const std::string& directory) { return SetLibraryName() && SetDirectory(directory); }

  // The values themselves, for a caller that writes others into them.
  ScopedRegistryValue& libraryName() { return libraryName_; }
  ScopedRegistryValue& utilities() { return utilities_; }

 private:
  ScopedRegistryValue libraryName_;
  ScopedRegistryValue utilities_;
};

}  // namespace devkit

// Reads what a test checks in a PE image on disk, without loading it: the
// header kind and machine, the exported names, the imported libraries and
// their functions.
// The parser checks every offset against the file, so a damaged file gives
// an error text instead of a crash.
#pragma once

#include "frame/platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

struct PeSummary {
  bool ok = false;
  std::string error;  // why the file could not be read
  uint16_t machine = 0;
  uint16_t optionalMagic = 0;  // 0x10b for PE32
  uint16_t characteristics = 0;
  std::vector<std::string> exportNames;   // in the table's order
  std::vector<std::string> importedDlls;  // as the import descriptors name them
  std::vector<std::string> importedFunctions;  // of every library; "#n" for ordinal n
};

PeSummary ReadPeImage(const std::vector<uint8_t>& bytes);
// The whole file; empty when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

}  // namespace testkit

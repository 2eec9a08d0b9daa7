// fuzz-sources: send/format_extension.cpp frame/bounded_text.cpp
//
// Asserts: the extension stays within its 4 bytes (guard bytes follow) and
// is terminated; it is the first characters, at most 3, of the last token
// of the name's first 259 characters, so it holds no separator; a name
// without a token leaves the caller's default untouched.
#include <string>

#include "send/format_extension.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

bool IsSeparator(char c) { return strchr(kFormatNameSeparators, c) != nullptr; }

// The last run of characters that are no separators; "" when there is none.
std::string LastToken(const std::string& name) {
  size_t end = name.size();
  while (end > 0 && IsSeparator(name[end - 1])) --end;
  size_t start = end;
  while (start > 0 && !IsSeparator(name[start - 1])) --start;
  return name.substr(start, end - start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const std::string defaultExtension = input.Text().substr(0, kExtensionSize - 1);
  const std::string name = input.Text();

  GuardedFuzzBuffer ext(kExtensionSize, defaultExtension);
  const std::string before(ext.data(), kExtensionSize);
  FormatExtension(name.c_str(), ext.data());
  Require(ext.GuardsIntact() && ext.Terminated());

  const std::string token = LastToken(name.substr(0, kFormatNameWorkSize - 1));
  if (token.empty()) {
    Require(std::string(ext.data(), kExtensionSize) == before);
    return 0;
  }
  const std::string extension = ext.Text();
  Require(extension == token.substr(0, kExtensionSize - 1));
  for (char c : extension) Require(!IsSeparator(c));
  return 0;
}

// fuzz-sources: send/format_extension.cpp frame/bounded_text.cpp frame/ansi_text.cpp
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
  FormatExtension(name.c_str(), ext.data(), kSingleByteCodePage);
  Require(ext.GuardsIntact() && ext.Terminated());

  const std::string token = LastToken(name.substr(0, kFormatNameWorkSize - 1));
  if (token.empty()) {
    Require(std::string(ext.data(), kExtensionSize) == before);
  } else {
    const std::string extension = ext.Text();
    Require(extension == token.substr(0, kExtensionSize - 1));
    for (char c : extension) Require(!IsSeparator(c));
  }

  // In a double-byte code page the extension is a whole-character start of
  // a token, at most three bytes, holds no separator character, and the
  // buffer is never overrun.
  for (const LeadBytes& lead : {kCodePage932, kCodePage936}) {
    GuardedFuzzBuffer wide(kExtensionSize, defaultExtension);
    const std::string start(wide.data(), kExtensionSize);
    FormatExtension(name.c_str(), wide.data(), lead);
    Require(wide.GuardsIntact() && wide.Terminated());
    const std::string extension = wide.Text();
    if (std::string(wide.data(), kExtensionSize) == start) continue;  // no token
    Require(!extension.empty() && extension.size() < kExtensionSize);
    Require(name.find(extension) != std::string::npos);
    for (const char* at = extension.c_str(); *at != '\0'; at += ansi::CharSize(at, lead)) {
      Require(ansi::CharSize(at, lead) == 2 || !IsSeparator(*at));
    }
    Require(ansi::FitLength(extension.c_str(), extension.size(), lead) == extension.size());
  }
  return 0;
}

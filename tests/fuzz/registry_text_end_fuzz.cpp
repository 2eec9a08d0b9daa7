// fuzz-sources: frame/registry_text_end.cpp
//
// Asserts: after any read of `got` bytes into a buffer of `bufferSize`
// bytes the call writes only within the buffer, and either accepts a text
// terminated within it that holds the bytes read, or leaves "" (nothing at
// all for a buffer of 0 bytes).
#include <string>

#include "frame/registry_text_end.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const size_t bufferSize = input.Below(300);
  const size_t got = input.Below(bufferSize + 4);
  const std::string bytes = input.Rest();

  // What the read left in the buffer, then whatever was there before; guard
  // bytes after it.
  std::string contents = bytes.substr(0, bufferSize);
  contents.resize(bufferSize, 'x');
  GuardedFuzzBuffer out(bufferSize, contents);
  const std::string before(out.data(), bufferSize);

  const bool accepted = TerminateRegistryText(out.data(), got, bufferSize);
  Require(out.GuardsIntact());
  if (bufferSize == 0) {
    Require(!accepted);
    return 0;
  }
  const std::string after(out.data(), bufferSize);
  const size_t end = after.find('\0');
  Require(end != std::string::npos);
  if (!accepted) {
    Require(end == 0);
    return 0;
  }
  // The text is the bytes read, up to their first zero byte.
  Require(got <= bufferSize && end <= got);
  Require(after.compare(0, end, before, 0, end) == 0);
  Require(end == got || before[end] == '\0');
  return 0;
}

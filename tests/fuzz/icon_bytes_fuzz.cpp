// fuzz-sources: icons/icon_bytes.cpp
//
// The checks over .bmp, icon resource and .ico bytes, fed arbitrary bytes.
// Besides never reading past the bytes given (AddressSanitizer), it asserts
// what the callers rely on: a .bmp block the header check accepts lies
// within the file; the entries a group directory is said to hold lie within
// it; and an accepted .ico file has every image past its directory, within
// the file, with dimensions the system's loaders can take.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "icons/icon_bytes.h"

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void Require(bool property) {
  if (!property) abort();
}

void CheckAcceptedIco(const uint8_t* data, size_t size) {
  const size_t count = Le16(data + 4);
  const uint64_t directoryEnd = kIcoHeaderSize + count * kIcoEntrySize;
  Require(count > 0 && directoryEnd <= size);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = data + kIcoHeaderSize + i * kIcoEntrySize;
    const uint64_t bytes = Le32(entry + 8);
    const uint64_t offset = Le32(entry + 12);
    Require(offset >= directoryEnd && bytes > 0 && offset + bytes <= size);
    const uint8_t* image = data + offset;
    if (bytes >= 8 && image[0] == 0x89 && image[1] == 'P') continue;  // a PNG image
    Require(bytes >= 40);
    const int32_t width = static_cast<int32_t>(Le32(image + 4));
    const int32_t height = static_cast<int32_t>(Le32(image + 8));
    Require(width >= 1 && width <= 256 && height >= 2 && height <= 512);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (uint32_t block = BmpBlockSize(data, size, size); block != 0) {
    Require(block + kBmpFileHeaderSize <= size);
    IsUsableBmpBlock(data + kBmpFileHeaderSize, block);
  }
  IsUsableBmpBlock(data, size);

  const size_t entries = IconGroupEntryCount(data, size);
  if (entries > 0) Require(kIconDirectoryHeaderSize + entries * kIconDirectoryEntrySize <= size);
  for (size_t i = 0; i < entries; ++i) IconGroupEntryId(data, i);
  IconImageHeader header{};
  ReadIconImageHeader(data, size, &header);
  IsUsableIconImage(data, size);

  if (IsUsableIcoFile(data, size)) CheckAcceptedIco(data, size);
  return 0;
}

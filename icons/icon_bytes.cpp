/*
 * Decides from raw bytes alone whether bitmap and icon data is consistent, and reads a few header
 * fields from it. For a .bmp file, BmpBlockSize judges the file header and gives the size of the
 * block that IsUsableBmpBlock then checks. IsUsableIcoFile walks the file's entries and passes
 * each image to IsUsableIconImage, which picks the PNG or the bitmap check by signature. Numbers
 * are put together byte by byte, little-endian except inside PNG data, so neither alignment nor
 * the machine's byte order matters. No state is kept between calls.
 */
#include "icons/icon_bytes.h"

#include <algorithm>
#include <cstring>

#include "frame/banned_calls.h"

namespace {

// The casts come before the shifts because an unsigned char widens to int, where a top byte of
// 0x80 shifted by 24 would not fit.
uint32_t ReadLe32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t ReadLe16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

uint32_t BmpBlockSize(const unsigned char* header, size_t count, uint64_t fileSize) {
  if (header == nullptr || count < kBmpFileHeaderSize) return 0;
  if (header[0] != 'B' || header[1] != 'M') return 0;
  uint32_t sizeField = ReadLe32(header + 2);
  // The least accepted value is 18: the 14 bytes of the file header and the 4-byte size word that
  // IsUsableBmpBlock reads.
  if (sizeField < kBmpFileHeaderSize + sizeof(uint32_t)) return 0;
  if (sizeField > fileSize) return 0;
  return sizeField - static_cast<uint32_t>(kBmpFileHeaderSize);
}

bool IsUsableBmpBlock(const unsigned char* block, size_t size) {
  if (block == nullptr || size < sizeof(uint32_t)) return false;
  uint32_t infoSize = ReadLe32(block);
  if (infoSize != kBmpCoreHeaderSize && infoSize < kBmpSmallestInfoHeaderSize) return false;
  return infoSize <= size;
}

size_t IconGroupEntryCount(const unsigned char* directory, size_t size) {
  if (directory == nullptr || size < kIconDirectoryHeaderSize) return 0;
  size_t claimed = ReadLe16(directory + 4);
  // A directory of 40 bytes holds (40 - 6) / 14 = 2 whole entries, so a claim of 3 is cut to 2.
  size_t held = (size - kIconDirectoryHeaderSize) / kIconDirectoryEntrySize;
  return std::min(claimed, held);
}

// Checks no bounds itself. For entry 1 the number is read at 6 + 14 + 12 = 32.
uint16_t IconGroupEntryId(const unsigned char* directory, size_t i) {
  return ReadLe16(directory + kIconDirectoryHeaderSize + i * kIconDirectoryEntrySize +
                  kIconEntryIdOffset);
}

bool ReadIconImageHeader(const unsigned char* image, size_t size, IconImageHeader* header) {
  constexpr size_t kBitCountEnd = 16;  // biSize, biWidth, biHeight, biPlanes, biBitCount
  if (image == nullptr || header == nullptr || size < kBitCountEnd) return false;
  header->width = static_cast<int32_t>(ReadLe32(image + 4));
  header->height = static_cast<int32_t>(ReadLe32(image + 8));
  header->bitCount = ReadLe16(image + 14);
  return true;
}

namespace {

constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kBitFieldsCompression = 3;
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The signature, the header chunk's length and type, then width and height.
constexpr size_t kPngDimensionsEnd = 24;

uint32_t ReadBe32(const unsigned char* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

bool IsPng(const unsigned char* image, size_t size) {
  return size >= sizeof(kPngSignature) && memcmp(image, kPngSignature, sizeof(kPngSignature)) == 0;
}

bool IsUsablePng(const unsigned char* image, size_t size) {
  // The chunk type stands at offset 12, after the 8-byte signature and the 4-byte chunk length;
  // the size test comes first so that all reads here stay inside the image.
  if (size < kPngDimensionsEnd || memcmp(image + 12, "IHDR", 4) != 0) return false;
  uint32_t width = ReadBe32(image + 16);
  uint32_t height = ReadBe32(image + 20);
  return width >= 1 && width <= kMaxIconDimension && height >= 1 && height <= kMaxIconDimension;
}

// Bytes of `rows` rows of `width` pixels at `bits` per pixel, each row
// padded to four bytes.
uint64_t RowBytes(uint64_t width, uint64_t bits, uint64_t rows) {
  // At 1 bit, 32 pixels take 63 / 32 * 4 = 4 bytes a row, and 33 pixels take 64 / 32 * 4 = 8.
  return (width * bits + 31) / 32 * 4 * rows;
}

bool IsUsableBitmapImage(const unsigned char* image, size_t size) {
  if (size < kInfoHeaderSize) return false;
  uint32_t headerSize = ReadLe32(image);
  int32_t width = static_cast<int32_t>(ReadLe32(image + 4));
  int32_t doubledHeight = static_cast<int32_t>(ReadLe32(image + 8));
  uint16_t planes = ReadLe16(image + 12);
  uint16_t bits = ReadLe16(image + 14);
  uint32_t compression = ReadLe32(image + 16);
  uint32_t coloursUsed = ReadLe32(image + 32);
  if (headerSize < kInfoHeaderSize || headerSize > size) return false;
  if (width < 1 || width > static_cast<int32_t>(kMaxIconDimension)) return false;
  if (doubledHeight < 2 || doubledHeight > 2 * static_cast<int32_t>(kMaxIconDimension) ||
      doubledHeight % 2 != 0) {
    return false;
  }
  if (planes != 1) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  uint64_t colours = 0;
  if (bits <= 8) {
    if (coloursUsed > (1u << bits)) return false;
    colours = coloursUsed != 0 ? coloursUsed : (1u << bits);
  } else if (compression == kBitFieldsCompression) {
    colours = 3;  // the three colour masks
  }
  const uint64_t height = static_cast<uint64_t>(doubledHeight) / 2;
  // A 32 by 32 image at 4 bits with a 40-byte header and a full colour table needs 40 + 16 * 4 +
  // 512 + 128 = 744 bytes; the last term is the 1-bit mask.
  const uint64_t needed = headerSize + colours * 4 + RowBytes(width, bits, height) +
                          RowBytes(width, 1, height);
  return needed <= size;
}

}  // namespace

bool IsUsableIconImage(const unsigned char* image, size_t size) {
  if (image == nullptr) return false;
  return IsPng(image, size) ? IsUsablePng(image, size) : IsUsableBitmapImage(image, size);
}

bool IsUsableIcoFile(const unsigned char* file, size_t size) {
  if (file == nullptr || size < kIcoHeaderSize || size > kMaxIcoFileSize) return false;
  if (ReadLe16(file) != 0 || ReadLe16(file + 2) != kIcoFileType) return false;
  const uint64_t count = ReadLe16(file + 4);
  const uint64_t directoryEnd = kIcoHeaderSize + count * kIcoEntrySize;
  if (count == 0 || directoryEnd > size) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const unsigned char* entry = file + kIcoHeaderSize + i * kIcoEntrySize;
    const uint64_t bytes = ReadLe32(entry + 8);
    const uint64_t offset = ReadLe32(entry + 12);
    // Both values come from 32-bit fields but are held in 64 bits, so their sum cannot wrap round
    // and pass the test.
    if (offset < directoryEnd || bytes == 0 || offset + bytes > size) return false;
    if (!IsUsableIconImage(file + offset, static_cast<size_t>(bytes))) return false;
  }
  return true;
}

// Checks over the bytes of .bmp files, icon resources and .ico files,
// before any of them reaches the system. Pure functions without any system
// header, so that they also build natively to be fuzzed.
#pragma once

#include <cstddef>
#include <cstdint>

// .bmp files: a 14-byte file header ("BM", a 32-bit file size), then the
// bitmap information header, colour table and bits that the host is given.
inline constexpr size_t kBmpFileHeaderSize = 14;
inline constexpr uint32_t kBmpCoreHeaderSize = 12;
inline constexpr uint32_t kBmpSmallestInfoHeaderSize = 16;

// The size of the block that follows the file header, from the header's size
// field; 0 when the header is refused: fewer than 14 bytes, no "BM", a size
// field too small for even the information header's size word, or one that
// claims more bytes than the file holds (fileSize).
uint32_t BmpBlockSize(const unsigned char* header, size_t count, uint64_t fileSize);
// The block starts with the information header's size: 12, or 16 and more,
// and no larger than the block itself.
bool IsUsableBmpBlock(const unsigned char* block, size_t size);

// Icon resources: a group directory (6-byte header, 14-byte entries whose
// last word is the image's resource number) and images that start with a
// bitmap information header.
inline constexpr size_t kIconDirectoryHeaderSize = 6;
inline constexpr size_t kIconDirectoryEntrySize = 14;
inline constexpr size_t kIconEntryIdOffset = 12;

// Entries the directory claims, cut to those its bytes hold.
size_t IconGroupEntryCount(const unsigned char* directory, size_t size);
// Image resource number of entry i (i below IconGroupEntryCount).
uint16_t IconGroupEntryId(const unsigned char* directory, size_t i);

struct IconImageHeader {
  int32_t width;
  int32_t height;  // colour and mask together: twice the image's height
  uint16_t bitCount;
};
// False when the image is too short to hold the fields read.
bool ReadIconImageHeader(const unsigned char* image, size_t size, IconImageHeader* header);

// The system's icon loaders trust the sizes an icon states, and a file that
// lies about them crashes the host at every start. Icon bytes are checked
// before any of them is handed over.
//
// An icon image: a bitmap information header of 40 bytes or more, 1 to 256
// pixels wide and high (the stated height holds colour and mask, twice the
// image's), one plane, a bit count of 1, 4, 8, 16, 24 or 32, and its colour
// table, colour bits and mask all within the image; or a PNG image whose
// header chunk says 1 to 256 pixels each way.
inline constexpr uint32_t kMaxIconDimension = 256;
bool IsUsableIconImage(const unsigned char* image, size_t size);

// .ico files: a 6-byte header (reserved 0, type 1, the image count), one
// 16-byte entry per image (width and height bytes, 0 standing for 256; the
// image's size and offset in the file), then the images.
inline constexpr size_t kIcoHeaderSize = 6;
inline constexpr size_t kIcoEntrySize = 16;
inline constexpr uint16_t kIcoFileType = 1;
// Larger files are not read.
inline constexpr uint32_t kMaxIcoFileSize = 4u << 20;
// The header, at least one entry, every entry's image within the file, past
// the directory, and usable.
bool IsUsableIcoFile(const unsigned char* file, size_t size);

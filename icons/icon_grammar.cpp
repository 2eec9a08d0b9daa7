/*
 * Interprets the texts that name icons and bitmaps, maps old bitmap numbers to icons, and checks
 * icon and bitmap bytes. The text half works on null-terminated strings; a row found by
 * FindLegacyIconRow carries an icon number that FormatLegacyIcon can write as text. In the byte
 * half, IconGroupEntryCount gives the bound for the index passed to IconGroupEntryId, and
 * IsUsableIcoFile accepts a file only if IsUsableIconImage accepts each image in it. The halves
 * share only constants, so no call affects a later one.
 */
#include "icons/icon_grammar.h"

#include "frame/bounded_text.h"

namespace {

// SpecKindName indexes this array by kind, so the names must stand in the order of the kind
// values.
constexpr const char* kSpecKindNames[kSpecKindCount] = {
    "SPEC_NONE",      "SPEC_OWN_BITMAP",      "SPEC_BITMAP_FILE",
    "SPEC_OWN_ICON",  "SPEC_PROGRAM_ICON_ID", "SPEC_PROGRAM_ICON_NAME",
    "SPEC_ICON_FILE", "SPEC_FILE_ICON_INDEX",
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only A to Z change, whatever the locale, so an accented capital does not match its small letter.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Does not stop at a terminator: both texts must hold count characters, which the callers ensure
// by comparing lengths first.
bool EqualNoCase(const char* a, const char* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

uint32_t ReadLe32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t ReadLe16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

const char* SpecKindName(int kind) {
  if (kind < 0 || kind >= kSpecKindCount) return "SPEC_?";
  return kSpecKindNames[kind];
}

// SPEC_NONE passes both here and in IsIconKind, so the two tests do not exclude each other.
bool IsBitmapKind(int kind) {
  return kind == SPEC_NONE || kind == SPEC_OWN_BITMAP || kind == SPEC_BITMAP_FILE;
}

bool IsIconKind(int kind) {
  // Relies on the icon kinds having consecutive values; a kind inserted between these two would
  // count as an icon kind.
  return kind == SPEC_NONE || (kind >= SPEC_OWN_ICON && kind <= SPEC_FILE_ICON_INDEX);
}

int IconRequestWidth(uint32_t request) {
  if (request == kIconRequestSmall) return kSmallIconWidth;
  if (request == kIconRequestLarge) return kLargeIconWidth;
  return 0;
}

// Null, an empty text and a text with any non-digit all give 0, so "12a" is 0 and not 12, and a
// written "0" cannot be told from them.
uint32_t ParseResourceNumber(const char* text) {
  if (text == nullptr) return 0;
  uint32_t value = 0;
  for (const char* p = text; *p; ++p) {
    if (!IsDigit(*p)) return 0;
    // "105" builds up as 1, 10, 105. The arithmetic is unsigned, so a number past 32 bits wraps:
    // "4294967297" gives 1.
    value = value * 10u + static_cast<uint32_t>(*p - '0');
  }
  return value;
}

// Null and empty text also count as all digits, so a result of 1 does not promise that a number is
// there.
int IsAllDigits(const char* text) {
  if (text == nullptr) return 1;
  return HasNonDigit(text) ? 0 : 1;
}

bool HasNonDigit(const char* text) {
  for (const char* p = text; p && *p; ++p) {
    if (!IsDigit(*p)) return true;
  }
  return false;
}

bool IsFileSpecWithSuffix(const char* spec, const char* suffix) {
  if (spec == nullptr) return false;
  size_t length = strlen(spec);
  size_t suffixLength = strlen(suffix);
  // The first test refuses a bare ".ico", while "a.ico" passes; the second keeps the pointer below
  // from landing before the start of spec.
  if (length <= 4 || length < suffixLength) return false;
  return EqualNoCase(spec + length - suffixLength, suffix, suffixLength);
}

bool HasProgramIconPrefix(const char* spec) {
  return spec != nullptr && strlen(spec) >= kProgramIconPrefixLength &&
         EqualNoCase(spec, kProgramIconPrefix, kProgramIconPrefixLength);
}

// Only a backslash makes a path here, so "a.ico", "C:a.ico" and "dir/a.ico" all count as bare.
bool IsBareName(const char* spec) { return spec != nullptr && strchr(spec, '\\') == nullptr; }

void RemoveProgramIconPrefix(char* spec) {
  if (!HasProgramIconPrefix(spec)) return;
  size_t rest = strlen(spec + kProgramIconPrefixLength);
  // The two ranges can overlap, which memcpy does not allow; rest + 1 brings the terminator along.
  memmove(spec, spec + kProgramIconPrefixLength, rest + 1);
}

// The closing row of zeros ends the walk in FindLegacyIconRow, which uses no count, so no other
// row may have an icon of 0.
const LegacyIconRow kLegacyIconTable[kLegacyIconRowCount + 1] = {
    {106, 105, 201},  {108, 107, 202}, {110, 109, 203},   {112, 111, 204}, {114, 113, 200},
    {116, 115, 200},  {118, 117, 206}, {120, 119, 207},   {122, 121, 208}, {124, 123, 209},
    {126, 125, -128}, {128, 127, -1},  {130, 129, -257},  {132, 131, 213}, {134, 133, 214},
    {136, 135, 215},  {138, 137, 216}, {140, 139, -1000}, {142, 141, 218}, {0, 0, 0},
};

const LegacyIconRow* FindLegacyIconRow(int normal, int selected) {
  for (const LegacyIconRow* row = kLegacyIconTable; row->icon != 0; ++row) {
    // One matching number is enough and the earliest row wins: if the two numbers belong to
    // different rows, the row nearer the top is returned.
    if (selected == row->selectedBitmap || normal == row->normalBitmap) return row;
  }
  return nullptr;
}

bool FormatLegacyIcon(int icon, char* out, size_t capacity) {
  if (icon < 0) return text::Format(out, capacity, "APP#%d", -icon);
  return text::Format(out, capacity, "%d", icon);
}

uint32_t BmpBlockSize(const unsigned char* header, size_t count, uint64_t fileSize) {
  if (header == nullptr || count < kBmpFileHeaderSize) return 0;
  if (header[0] != 'B' || header[1] != 'M') return 0;
  uint32_t sizeField = ReadLe32(header + 2);
  if (sizeField < kBmpFileHeaderSize + sizeof(uint32_t)) return 0;
  if (sizeField > fileSize) return 0;
  // A size field of 1078 leaves a block of 1078 - 14 = 1064 bytes.
  return sizeField - static_cast<uint32_t>(kBmpFileHeaderSize);
}

bool IsUsableBmpBlock(const unsigned char* block, size_t size) {
  if (block == nullptr || size < sizeof(uint32_t)) return false;
  uint32_t infoSize = ReadLe32(block);
  // 12 needs its own test because it lies below the smallest other size; 13 to 15 and anything
  // under 12 are refused.
  if (infoSize != kBmpCoreHeaderSize && infoSize < kBmpSmallestInfoHeaderSize) return false;
  return infoSize <= size;
}

size_t IconGroupEntryCount(const unsigned char* directory, size_t size) {
  if (directory == nullptr || size < kIconDirectoryHeaderSize) return 0;
  size_t claimed = ReadLe16(directory + 4);
  size_t held = (size - kIconDirectoryHeaderSize) / kIconDirectoryEntrySize;
  return std::min(claimed, held);
}

WORD IconGroupEntryId(const unsigned char* directory, size_t i) {
  return ReadLe16(directory + kIconDirectoryHeaderSize + i * kIconDirectoryEntrySize +
                  kIconEntryIdOffset);
}

bool ReadIconImageHeader(const unsigned char* image, size_t size, IconImageHeader* header) {
  constexpr size_t kBitCountEnd = 16;  // biSize, biWidth, biHeight, biPlanes, biBitCount
  // The last byte read below is at offset 15. On false *header is left as it was.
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
  if (size < kPngDimensionsEnd || memcmp(image + 12, "IHDR", 4) != 0) return false;
  uint32_t width = ReadBe32(image + 16);
  uint32_t height = ReadBe32(image + 20);
  return width >= 1 && width <= kMaxIconDimension && height >= 1 && height <= kMaxIconDimension;
}

// Bytes of `rows` rows of `width` pixels at `bits` per pixel, each row
// padded to four bytes.
uint64_t RowBytes(uint64_t width, uint64_t bits, uint64_t rows) {
  return (width * bits + 31) / 32 * 4 * rows;
}

bool IsUsableBitmapImage(const unsigned char* image, size_t size) {
  // Has to come first, since the fields read next reach up to offset 35.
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
  // A negative height, which marks a top-down bitmap, fails the first test; an odd one cannot be
  // split evenly between colour and mask.
  if (doubledHeight < 2 || doubledHeight > 2 * static_cast<int32_t>(kMaxIconDimension) ||
      doubledHeight % 2 != 0) {
    return false;
  }
  if (planes != 1) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  uint64_t colours = 0;
  if (bits <= 8) {
    if (coloursUsed > (1u << bits)) return false;
    // A count of 0 stands for the full table, for example 16 colours at 4 bits.
    colours = coloursUsed != 0 ? coloursUsed : (1u << bits);
  } else if (compression == kBitFieldsCompression) {
    colours = 3;  // the three colour masks
  }
  const uint64_t height = static_cast<uint64_t>(doubledHeight) / 2;
  // For 16 by 16 pixels at 8 bits with a full table this is 40 + 256 * 4 + 256 + 64 = 1384 bytes.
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
  // With two images this is 6 + 2 * 16 = 38, the lowest offset at which an image may start.
  const uint64_t directoryEnd = kIcoHeaderSize + count * kIcoEntrySize;
  if (count == 0 || directoryEnd > size) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const unsigned char* entry = file + kIcoHeaderSize + i * kIcoEntrySize;
    const uint64_t bytes = ReadLe32(entry + 8);
    const uint64_t offset = ReadLe32(entry + 12);
    if (offset < directoryEnd || bytes == 0 || offset + bytes > size) return false;
    if (!IsUsableIconImage(file + offset, static_cast<size_t>(bytes))) return false;
  }
  return true;
}

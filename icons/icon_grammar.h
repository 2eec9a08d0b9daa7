// The pure side of the link icons: the grammar of icon and state-bitmap
// specification texts, the table that converts old state-bitmap numbers,
// and the checks of .bmp files and icon resources over their bytes. Nothing
// here touches the system.
#pragma once

#include "frame/platform.h"

// The kind of an icon or state-bitmap specification text, as a service
// record keeps it.
enum SpecKind : int {
  SPEC_NONE = 0,
  SPEC_OWN_BITMAP = 1,
  SPEC_BITMAP_FILE = 2,
  SPEC_OWN_ICON = 3,
  SPEC_PROGRAM_ICON_ID = 4,
  SPEC_PROGRAM_ICON_NAME = 5,
  SPEC_ICON_FILE = 6,
  SPEC_FILE_ICON_INDEX = 7,
};
inline constexpr int kSpecKindCount = 8;

// "SPEC_NONE" ... "SPEC_FILE_ICON_INDEX"; "SPEC_?" for a number out of range.
const char* SpecKindName(int kind);
bool IsBitmapKind(int kind);
bool IsIconKind(int kind);

inline constexpr int kDefaultLinkIcon = 200;         // DEFAULT_LINK_ICON
inline constexpr uint32_t kIconRequestSmall = 2048;  // ICON_REQUEST_SMALL
inline constexpr uint32_t kIconRequestLarge = 4096;  // ICON_REQUEST_LARGE
inline constexpr int kSmallIconWidth = 16;
inline constexpr int kLargeIconWidth = 32;
// 16 or 32 for the two icon requests, 0 for any other request.
int IconRequestWidth(uint32_t request);

inline constexpr char kProgramIconPrefix[] = "APP#";
inline constexpr size_t kProgramIconPrefixLength = sizeof(kProgramIconPrefix) - 1;
inline constexpr char kBitmapFileSuffix[] = ".bmp";
inline constexpr char kIconFileSuffix[] = ".ico";
inline constexpr char kIndexSeparator = '#';

// The decimal value of a text of digits only; 0 for the empty text and for
// any text with another character (so "0" is no number either). Digits
// beyond 32 bits wrap; only the low 16 bits name a resource.
uint32_t ParseResourceNumber(const char* text);
// 1 when every character is a digit, also for the empty text; else 0.
int IsAllDigits(const char* text);
inline WORD ResourceNumber(uint32_t number) { return static_cast<WORD>(number & 0xFFFFu); }

// More than 4 characters and ending in suffix, any letter case.
bool IsFileSpecWithSuffix(const char* spec, const char* suffix);
// Begins with "APP#", any letter case.
bool HasProgramIconPrefix(const char* spec);
// A bare name has no backslash; it is completed with the utilities directory.
bool IsBareName(const char* spec);
// Moves the text after the "APP#" prefix to the front.
void RemoveProgramIconPrefix(char* spec);
// True when the text holds a character that is not a digit.
bool HasNonDigit(const char* text);

// One row of the conversion of old state-bitmap numbers: a positive icon is
// an own icon resource, a negative one -n is group n of the program file.
struct LegacyIconRow {
  int normalBitmap;
  int selectedBitmap;
  int icon;
};
inline constexpr size_t kLegacyIconRowCount = 19;
// The 19 rows and the end row of zeros.
extern const LegacyIconRow kLegacyIconTable[kLegacyIconRowCount + 1];

// The first row whose selected bitmap equals `selected` or, failing that,
// whose normal bitmap equals `normal`; null when none does. The walk stops
// at the first row whose icon is 0.
const LegacyIconRow* FindLegacyIconRow(int normal, int selected);
// The "icon" value that replaces the row: "201", or "APP#128" for -128.
bool FormatLegacyIcon(int icon, char* out, size_t capacity);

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
inline constexpr DWORD kIconFormatVersion = 0x30000;

// Entries the directory claims, cut to those its bytes hold.
size_t IconGroupEntryCount(const unsigned char* directory, size_t size);
// Image resource number of entry i (i below IconGroupEntryCount).
WORD IconGroupEntryId(const unsigned char* directory, size_t i);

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

// The pure parts of the link icons: the grammar of icon values, the conversion
// table of old bitmap numbers, and the checks over .bmp and icon bytes.
#include "icons/icon_grammar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

TEST(IconValueText, ParseResourceNumberAndIsAllDigits) {
  static const struct {
    const char* text;
    uint32_t number;
    int allDigits;
  } cases[] = {
      {"", 0, 1},       {"0", 0, 1},         {"000", 0, 1},   {"201", 201, 1},
      {"0201", 201, 1}, {"65536", 65536, 1}, {"20a", 0, 0},   {" 201", 0, 0},
      {"-5", 0, 0},     {"+5", 0, 0},        {"APP#1", 0, 0}, {"logo.ico", 0, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_EQ(ParseResourceNumber(cases[i].text), cases[i].number);
    EXPECT_EQ(IsAllDigits(cases[i].text), cases[i].allDigits);
  }
  EXPECT_EQ(ResourceNumber(65536 + 201), 201);
}

TEST(IconValueText, SuffixesPrefixAndBareNames) {
  static const struct {
    const char* value;
    bool bmp;
    bool ico;
    bool appPrefix;
    bool bare;
    const LeadBytes* lead = &kSingleByteCodePage;
  } cases[] = {
      {"a.bmp", true, false, false, true},
      {"PIC.BMP", true, false, false, true},
      {".bmp", false, false, false, true},  // four characters are too few
      {"C:\\x\\logo.Ico", false, true, false, false},
      {".ico", false, false, false, true},
      {"logo.icon", false, false, false, true},
      {"app#128", false, false, true, true},
      {"APP#", false, false, true, true},
      {"APP", false, false, false, true},
      {"C:\\TOOLS\\X.DLL#3", false, false, false, false},
      // In 932 "表.ico" ends in a 0x5C trail byte before the suffix and is a
      // bare name; a point that is a trail byte starts no suffix.
      {"\x95\\.ico", false, true, false, true, &kCodePage932},
      {"\x95\\.ico", false, true, false, false},
      {"logo\x81.ico", false, false, false, true, &kCodePage932},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(IsFileSpecWithSuffix(c.value, kBitmapFileSuffix, *c.lead), c.bmp);
    EXPECT_EQ(IsFileSpecWithSuffix(c.value, kIconFileSuffix, *c.lead), c.ico);
    EXPECT_EQ(HasProgramIconPrefix(c.value), c.appPrefix);
    EXPECT_EQ(IsBareName(c.value, *c.lead), c.bare);
  }
  char value[] = "aPp#WordIcon";
  RemoveProgramIconPrefix(value);
  EXPECT_STREQ(value, "WordIcon");
}

TEST(IconValueText, KindNamesAndGroups) {
  static const struct {
    int kind;
    const char* name;
    bool bitmap;
    bool icon;
  } cases[] = {
      {SPEC_NONE, "SPEC_NONE", true, true},
      {SPEC_OWN_BITMAP, "SPEC_OWN_BITMAP", true, false},
      {SPEC_BITMAP_FILE, "SPEC_BITMAP_FILE", true, false},
      {SPEC_OWN_ICON, "SPEC_OWN_ICON", false, true},
      {SPEC_PROGRAM_ICON_ID, "SPEC_PROGRAM_ICON_ID", false, true},
      {SPEC_PROGRAM_ICON_NAME, "SPEC_PROGRAM_ICON_NAME", false, true},
      {SPEC_ICON_FILE, "SPEC_ICON_FILE", false, true},
      {SPEC_FILE_ICON_INDEX, "SPEC_FILE_ICON_INDEX", false, true},
      {8, "SPEC_?", false, false},
      {-1, "SPEC_?", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_STREQ(SpecKindName(c.kind), c.name);
    EXPECT_EQ(IsBitmapKind(c.kind), c.bitmap);
    EXPECT_EQ(IsIconKind(c.kind), c.icon);
  }
  EXPECT_EQ(IconRequestWidth(kIconRequestSmall), 16);
  EXPECT_EQ(IconRequestWidth(kIconRequestLarge), 32);
  EXPECT_EQ(IconRequestWidth(8), 0);
  EXPECT_EQ(IconRequestWidth(kIconRequestSmall | kIconRequestLarge), 0);
}

// Every row is found by either of its numbers and gives the value it writes.
TEST(LegacyIconTable, EveryRowByEitherBitmap) {
  // In each row the selected number is one below the normal one, such as 105 and 106, so a lookup
  // that mixed up the two columns would find a wrong row or none.
  static const struct {
    int normal;
    int selected;
    const char* value;
  } rows[] = {
      {106, 105, "201"},     {108, 107, "202"},      {110, 109, "203"},     {112, 111, "204"},
      {114, 113, "200"},     {116, 115, "200"},      {118, 117, "206"},     {120, 119, "207"},
      {122, 121, "208"},     {124, 123, "209"},      {126, 125, "APP#128"}, {128, 127, "APP#1"},
      {130, 129, "APP#257"}, {132, 131, "213"},      {134, 133, "214"},     {136, 135, "215"},
      {138, 137, "216"},     {140, 139, "APP#1000"}, {142, 141, "218"},
  };
  // Ties this list to the table: a row added to the table alone stops the build until it is listed
  // here too.
  static_assert(std::size(rows) == kLegacyIconRowCount);
  // The table has one more element than its row count, an end row whose icon is 0. No real row may
  // therefore use 0 as its icon.
  EXPECT_EQ(kLegacyIconTable[kLegacyIconRowCount].icon, 0);
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i + 1);
    // Looks each row up twice, once by each number alone. The -1 on the other side is in no row,
    // so only the number under test can find it.
    for (auto [normal, selected] :
         {std::pair{rows[i].normal, -1}, std::pair{-1, rows[i].selected}}) {
      const LegacyIconRow* row = FindLegacyIconRow(normal, selected);
      ASSERT_NE(row, nullptr);
      // The position is compared as well as the value, because the values repeat: 114 and 116 both
      // give "200" but are rows 5 and 6.
      EXPECT_EQ(row - kLegacyIconTable, static_cast<ptrdiff_t>(i));
      char value[32];
      EXPECT_TRUE(FormatLegacyIcon(row->icon, value, sizeof(value)));
      EXPECT_STREQ(value, rows[i].value);
    }
  }
}

TEST(LegacyIconTable, SelectedBitmapWinsAndTheEndRowNeverMatches) {
  // Each number is searched in its own column only. 105 and 106 are both in row 1, but given the
  // wrong way round they find nothing.
  static const struct {
    int normal;
    int selected;
    int icon;  // 0: no row
  } cases[] = {
      {108, 105, 201},                 // the selected number of row 1 beats the normal of row 2
      {108, 999, 202},                 // no selected match: the normal number decides
      {0, 0, 0},                       // texts that read as 0 (file names) are in no row
      {0, -1, 0},      {105, 106, 0},  // the numbers swapped are in no row
      {143, 144, 0},   {-1, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.normal << "/" << c.selected);
    const LegacyIconRow* row = FindLegacyIconRow(c.normal, c.selected);
    EXPECT_EQ(row ? row->icon : 0, c.icon);
  }
}

TEST(LegacyIconTable, IconValuesAtTheEndsOfTheIntRange) {
  // Positive icons are written as plain digits, negative ones as APP# and their size without the
  // sign. INT_MIN is the hard case: its size, 2147483648, does not fit an int, so plain negation
  // would overflow.
  static const struct {
    int icon;
    const char* value;
  } cases[] = {
      {INT_MAX, "2147483647"},
      {-INT_MAX, "APP#2147483647"},
      {INT_MIN, "APP#2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The longest value here, "APP#2147483648", takes 14 characters and a terminator, so 32 leaves
    // room to spare.
    char value[32];
    EXPECT_TRUE(FormatLegacyIcon(c.icon, value, sizeof(value)));
    EXPECT_STREQ(value, c.value);
  }
}

// Only the two letters and the size field at offset 2 are filled in; the other bytes stay zero.
// The magic text must have at least two characters, as both are read unchecked.
std::vector<unsigned char> BmpHeader(const char* magic, uint32_t sizeField) {
  std::vector<unsigned char> header(kBmpFileHeaderSize, 0);
  header[0] = static_cast<unsigned char>(magic[0]);
  header[1] = static_cast<unsigned char>(magic[1]);
  // Lowest byte first, as .bmp files store it: 1078 is 0x436 and becomes 36 04 00 00.
  for (int i = 0; i < 4; ++i) header[2 + i] = static_cast<unsigned char>(sizeField >> (8 * i));
  return header;
}

TEST(BmpChecks, FileHeaderGivesTheBlockSizeOrRefuses) {
  static const struct {
    const char* what;
    const char* magic;
    uint32_t sizeField;
    // Passed on separately from the real buffer, which keeps its full length. A row can thus claim
    // 13 bytes without the test itself reading too far.
    size_t headerBytes;
    uint64_t fileSize;
    // The size field minus the 14 header bytes: 1078 gives 1064. The field decides, not the file,
    // so 100 in a file of 5000 gives 86. The smallest field accepted is 18, which leaves just the
    // 4 bytes of the next header's size word.
    uint32_t blockSize;  // 0: refused
  } cases[] = {
      {"valid", "BM", 1078, 14, 1078, 1064},
      {"file longer than its size field", "BM", 100, 14, 5000, 86},
      {"not BM", "MB", 1078, 14, 1078, 0},
      {"lower case bm", "bm", 1078, 14, 1078, 0},
      {"header cut short", "BM", 1078, 13, 13, 0},
      {"size field below 14", "BM", 10, 14, 1078, 0},
      {"size field 14: no information header", "BM", 14, 14, 1078, 0},
      {"size field 17: no room for its size word", "BM", 17, 14, 1078, 0},
      {"size field 18: the smallest accepted", "BM", 18, 14, 18, 4},
      {"size field beyond the file", "BM", 1079, 14, 1078, 0},
      {"size field far beyond the file", "BM", 0xFFFFFFFFu, 14, 1078, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> header = BmpHeader(c.magic, c.sizeField);
    EXPECT_EQ(BmpBlockSize(header.data(), c.headerBytes, c.fileSize), c.blockSize);
  }
  EXPECT_EQ(BmpBlockSize(nullptr, 14, 100), 0u);
}

TEST(BmpChecks, InformationHeaderSize) {
  static const struct {
    // 12 is accepted and so are the sizes from 16 upward in the rows, while 13 and 15 in between
    // are refused. The header may fill the block exactly, as in 12 of 12, but not exceed it.
    uint32_t infoSize;
    size_t blockSize;
    bool usable;
  } cases[] = {
      {12, 12, true},   {12, 100, true},  {40, 1064, true}, {16, 16, true},
      {124, 200, true}, {13, 100, false}, {15, 100, false}, {0, 100, false},
      {11, 100, false}, {40, 20, false},  // a header larger than the block would be read past its
                                          // end
      {40, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.infoSize << " in " << c.blockSize);
    // At least 4 bytes are allocated, because the loop below writes the whole size word even in
    // the row with a block of 3. The check is still told 3.
    std::vector<unsigned char> block(std::max<size_t>(c.blockSize, 4), 0);
    for (int i = 0; i < 4; ++i) block[i] = static_cast<unsigned char>(c.infoSize >> (8 * i));
    EXPECT_EQ(IsUsableBmpBlock(block.data(), c.blockSize), c.usable);
  }
}

TEST(IconResourceBytes, DirectoryEntriesAreBoundedByItsBytes) {
  // Header claiming 3 entries, with bytes for two.
  std::vector<unsigned char> directory(kIconDirectoryHeaderSize + 2 * kIconDirectoryEntrySize, 0);
  directory[2] = 1;
  // The count word at offset 4 claims three entries. The reader has to trust the length of the
  // data over this number and answer 2.
  directory[4] = 3;
  directory[kIconDirectoryHeaderSize + kIconEntryIdOffset] = 7;
  // The second entry's id is split over two bytes, low byte first: 0x34 then 0x12 must be read as
  // 0x1234. An id read as a single byte would give 0x34.
  directory[kIconDirectoryHeaderSize + kIconDirectoryEntrySize + kIconEntryIdOffset] = 0x34;
  directory[kIconDirectoryHeaderSize + kIconDirectoryEntrySize + kIconEntryIdOffset + 1] = 0x12;
  ASSERT_EQ(IconGroupEntryCount(directory.data(), directory.size()), 2u);
  EXPECT_EQ(IconGroupEntryId(directory.data(), 0), 7);
  EXPECT_EQ(IconGroupEntryId(directory.data(), 1), 0x1234);
  // One byte less cuts into the second entry, and an entry that is not whole does not count. Five
  // bytes end within the count word itself, so the answer below is 0.
  EXPECT_EQ(IconGroupEntryCount(directory.data(), directory.size() - 1), 1u);
  EXPECT_EQ(IconGroupEntryCount(directory.data(), 5), 0u);

  // The start of an image's information header: its size 40, width 32, height 64, one plane and 4
  // bits. The height is twice that of the picture, because an icon's colour rows and mask rows are
  // counted together.
  unsigned char image[40] = {40, 0, 0, 0, 32, 0, 0, 0, 64, 0, 0, 0, 1, 0, 4, 0};
  IconImageHeader header{};
  ASSERT_TRUE(ReadIconImageHeader(image, sizeof(image), &header));
  EXPECT_EQ(header.width, 32);
  EXPECT_EQ(header.height, 64);
  EXPECT_EQ(header.bitCount, 4);
  // The bit count occupies offsets 14 and 15, so 15 bytes stop in the middle of it and the read
  // must fail.
  EXPECT_FALSE(ReadIconImageHeader(image, 15, &header));
}

}  // namespace

// --- .ico files --------------------------------------------------------------

void PutLe16(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  // Low byte first, as .ico files store numbers. Nothing checks the position: at + 1 must lie
  // inside the vector.
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}
void PutLe32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  // Writes four bytes, so at + 3 must lie inside the vector. 0xFFFFFFE0 becomes E0 FF FF FF.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A sound .ico of one 16 x 16 image at 4 bits: header, entry, then the
// image (info header, 16 colours, colour bits, mask).
constexpr size_t kImageAt = 6 + 16;
// 40 + 64 + 128 + 64 = 296 bytes. A colour row is 16 pixels of 4 bits, so 8 bytes; a mask row
// needs only 2 bytes but is padded to 4.
constexpr size_t kImageSize = 40 + 16 * 4 + 16 * 8 + 16 * 4;
std::vector<unsigned char> SoundIco() {
  // Fields not written below stay zero on purpose of the format: the reserved word must be 0, and
  // a colour count of 0 means all 16 that 4 bits can name.
  std::vector<unsigned char> b(kImageAt + kImageSize, 0);
  PutLe16(b, 2, 1);
  PutLe16(b, 4, 1);
  b[6] = 16;
  b[7] = 16;
  PutLe16(b, 6 + 4, 1);
  PutLe16(b, 6 + 6, 4);
  // The entry states 296 bytes at offset 22, which ends exactly at the file's last byte, 318.
  // Stating even one byte more therefore points past the end.
  PutLe32(b, 6 + 8, kImageSize);
  PutLe32(b, 6 + 12, kImageAt);
  PutLe32(b, kImageAt, 40);
  PutLe32(b, kImageAt + 4, 16);
  // 32 for a picture 16 rows high, as the mask's rows are counted too. The odd height of 31 in the
  // rows below cannot be halved and is refused.
  PutLe32(b, kImageAt + 8, 32);
  PutLe16(b, kImageAt + 12, 1);
  PutLe16(b, kImageAt + 14, 4);
  return b;
}

// A PNG image of the given size (only what the check reads).
std::vector<unsigned char> PngImage(uint32_t width, uint32_t height) {
  // The 8-byte signature, then the first chunk: its length 13, the name IHDR, room for width and
  // height at offsets 16 and 20, then bit depth and colour type. That makes 26 bytes, with no
  // picture data after them.
  std::vector<unsigned char> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                  'I',  'H', 'D', 'R', 0,    0,    0,    0,    0, 0, 0, 0, 8, 6};
  for (int i = 0; i < 4; ++i) {
    // PNG stores the highest byte first, the reverse of PutLe32: 256 becomes 00 00 01 00.
    b[16 + i] = static_cast<unsigned char>(width >> (24 - 8 * i));
    b[20 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
  }
  return b;
}

std::vector<unsigned char> IcoWithImage(const std::vector<unsigned char>& image) {
  // The entry's own width and height stay 0 whatever the image is, so only the sizes inside the
  // PNG differ between the rows that use this.
  std::vector<unsigned char> b(kImageAt + image.size(), 0);
  PutLe16(b, 2, 1);
  PutLe16(b, 4, 1);
  PutLe32(b, 6 + 8, static_cast<uint32_t>(image.size()));
  PutLe32(b, 6 + 12, kImageAt);
  for (size_t i = 0; i < image.size(); ++i) b[kImageAt + i] = image[i];
  return b;
}

// Two entries whose second image starts inside the directory, at the first
// entry's size: read from there, the entries' own fields make a sound
// bitmap header (size 40, width 64 = the first image's offset, height 2 =
// the second entry's width byte, one plane, one bit), and its 64 bytes hold
// that 64 x 1 image whole. The first image is a PNG image past the directory.
constexpr size_t kImageInDirectoryAt = 6 + 8;
constexpr uint32_t kImageInDirectorySize = 64;
std::vector<unsigned char> IcoWithAnImageInItsDirectory() {
  constexpr size_t kSecondEntry = 6 + 16;
  constexpr size_t kPngAt = 64;
  const std::vector<unsigned char> png = PngImage(16, 16);
  std::vector<unsigned char> b(kPngAt + 40, 0);
  PutLe16(b, 2, 1);
  PutLe16(b, 4, 2);
  PutLe32(b, 6 + 8, 40);
  PutLe32(b, 6 + 12, kPngAt);
  std::copy(png.begin(), png.end(), b.begin() + kPngAt);
  b[kSecondEntry] = 2;
  PutLe16(b, kSecondEntry + 4, 1);
  PutLe16(b, kSecondEntry + 6, 1);
  PutLe32(b, kSecondEntry + 8, kImageInDirectorySize);
  PutLe32(b, kSecondEntry + 12, kImageInDirectoryAt);
  return b;
}

TEST(IcoFile, StatedSizesMustLieWithinTheFile) {
  using Bytes = std::vector<unsigned char>;
  static const struct {
    const char* what;
    std::function<void(Bytes&)> change;
    bool usable;
  } cases[] = {
      {"sound", [](Bytes&) {}, true},
      {"reserved word set", [](Bytes& b) { PutLe16(b, 0, 1); }, false},
      {"a cursor file", [](Bytes& b) { PutLe16(b, 2, 2); }, false},
      {"no images", [](Bytes& b) { PutLe16(b, 4, 0); }, false},
      {"more entries than the file holds", [](Bytes& b) { PutLe16(b, 4, 60000); }, false},
      {"image inside the directory", [](Bytes& b) { PutLe32(b, 6 + 12, 6); }, false},
      {"image inside the directory that reads as a sound one",
       [](Bytes& b) { b = IcoWithAnImageInItsDirectory(); }, false},
      {"image past the end", [](Bytes& b) { PutLe32(b, 6 + 12, 0xFFFFFFF0u); }, false},
      {"size past the end", [](Bytes& b) { PutLe32(b, 6 + 8, kImageSize + 1); }, false},
      {"size of zero", [](Bytes& b) { PutLe32(b, 6 + 8, 0); }, false},
      {"width 0", [](Bytes& b) { PutLe32(b, kImageAt + 4, 0); }, false},
      {"absurd width", [](Bytes& b) { PutLe32(b, kImageAt + 4, 0x7FFFFFFF); }, false},
      {"negative height", [](Bytes& b) { PutLe32(b, kImageAt + 8, 0xFFFFFFE0u); }, false},
      {"odd height", [](Bytes& b) { PutLe32(b, kImageAt + 8, 31); }, false},
      {"two planes", [](Bytes& b) { PutLe16(b, kImageAt + 12, 2); }, false},
      {"3 bits a pixel", [](Bytes& b) { PutLe16(b, kImageAt + 14, 3); }, false},
      {"more colours than the bits name", [](Bytes& b) { PutLe32(b, kImageAt + 32, 17); }, false},
      {"fewer colours than the bits name", [](Bytes& b) { PutLe32(b, kImageAt + 32, 2); }, true},
      {"info header larger than the image",
       [](Bytes& b) { PutLe32(b, kImageAt, kImageSize + 1); }, false},
      {"bits past the image: 8 bits a pixel", [](Bytes& b) { PutLe16(b, kImageAt + 14, 8); }, false},
      {"mask cut off", [](Bytes& b) { b.pop_back(); PutLe32(b, 6 + 8, kImageSize - 1); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = SoundIco();
    c.change(bytes);
    EXPECT_EQ(IsUsableIcoFile(bytes.data(), bytes.size()), c.usable);
  }
  // Only where it starts refuses that image.
  const Bytes overlapping = IcoWithAnImageInItsDirectory();
  EXPECT_TRUE(IsUsableIconImage(overlapping.data() + kImageInDirectoryAt, kImageInDirectorySize));
  const Bytes sound = SoundIco();
  for (size_t cut = 0; cut < sound.size(); cut += 7) {
    EXPECT_FALSE(IsUsableIcoFile(sound.data(), cut)) << "cut to " << cut;
  }
  EXPECT_FALSE(IsUsableIcoFile(nullptr, 100));
}

TEST(IcoFile, PngImagesNeedSoundDimensions) {
  // Each side must be from 1 to 256: 256 passes, 257 and 0 do not. One bad side is enough, as 16 x
  // 70000 shows.
  static const struct {
    uint32_t width, height;
    bool usable;
  } cases[] = {{256, 256, true}, {1, 1, true}, {0, 16, false}, {257, 16, false}, {16, 70000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::vector<unsigned char> ico = IcoWithImage(PngImage(c.width, c.height));
    EXPECT_EQ(IsUsableIcoFile(ico.data(), ico.size()), c.usable);
  }
  std::vector<unsigned char> cut = PngImage(16, 16);
  // Twenty bytes keep the signature and the width but end just before the height at offset 20, so
  // the check must refuse the image and not read on.
  cut.resize(20);
  EXPECT_FALSE(IsUsableIconImage(cut.data(), cut.size()));
}

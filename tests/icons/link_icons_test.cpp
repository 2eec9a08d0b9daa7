// The link icons against real resources: the link module's own icon groups
// (ocrrelay.dll as the icon instance), a stand-in program file with icon
// groups (icon_fixture.dll), .ico and .bmp files in a scratch directory, and
// definitions in a scratch registry key or profile section. The scratch
// directory's name ends in a name of the code page's traps, so in a
// double-byte lane a bare file name is joined to a directory whose last
// character's trail byte is a backslash.
#include "icons/link_icons.h"

#include <gtest/gtest.h>

#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "devkit/paths.h"
#include "devkit/scoped_registry.h"
#include "devkit/scratch_files.h"
#include "frame/bounded_text.h"
#include "frame/link_frame.h"
#include "hostsim/hostsim_api.h"
#include "services/link_record.h"
#include "tests/kit/caller.h"
#include "tests/kit/code_page_names.h"
#include "tests/kit/import_hook.h"
#include "tests/kit/link_fixtures.h"
#include "tests/kit/pe_file.h"
#include "tests/kit/test_data.h"

namespace {

using testkit::Caller;
using testkit::CallerTrace;

using testkit::BmpBytes;
using devkit::ScratchDirectory;

constexpr char kDirectoriesKey[] = "Software\\Brightmoor\\Docklyn\\Directories";
constexpr char kUtilitiesValue[] = "OrbUtilities";

// The classification tests hand their text over directly, so this policy serves for its rules and
// no entry is written to the named profile file.
const IconPolicy kProfRelayForm = ProfRelayIconPolicy("unused.ini");

// "%P" stands for the stand-in program, "%D" for the scratch directory.
std::string Expand(const char* pattern, const std::string& program, const std::string& dir) {
  std::string out;
  // The extra ++p skips the letter and the loop's own ++p the percent sign: "%P#2" becomes the
  // program's path followed by "#2". A percent sign before another character is copied as it is,
  // and reading p[1] at the last character meets the terminator.
  for (const char* p = pattern; *p; ++p) {
    if (p[0] == '%' && p[1] == 'P') {
      out += program;
      ++p;
    } else if (p[0] == '%' && p[1] == 'D') {
      out += dir;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

struct IconSize {
  int width = 0;
  int height = 0;
};

// The size of an icon's colour bitmap (its mask for a monochrome icon).
IconSize SizeOf(HICON icon) {
  ICONINFO info{};
  // GetIconInfo makes new bitmaps that belong to the caller, so both are deleted below; the icon
  // itself stays with whoever loaded it. A failure gives 0 by 0, which matches no expected size.
  if (!GetIconInfo(icon, &info)) return {};
  BITMAP bitmap{};
  HBITMAP measured = info.hbmColor ? info.hbmColor : info.hbmMask;
  GetObjectA(measured, sizeof(bitmap), &bitmap);
  // A monochrome icon has no colour bitmap, and its mask holds the AND and XOR halves one above
  // the other: a 32 by 32 icon has a mask 64 rows high, hence the division by two.
  IconSize size{bitmap.bmWidth, info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2};
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return size;
}

// The link module as icon instance, the stand-in program, and a scratch
// directory that is the host utilities directory.
class LinkIcons : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA(devkit::BinPath("ocrrelay.dll").c_str());
    ASSERT_NE(module_, nullptr);
    SetIconInstance(module_);
    program_ = devkit::BinPath("icon_fixture.dll");
    ASSERT_EQ(GetFileAttributesA(program_.c_str()) == INVALID_FILE_ATTRIBUTES, false);
    ASSERT_TRUE(utilities_.SetString(dir_.path()));
    dir_.Copy("logo.ico", devkit::BinPath("icon_fixture.ico"));
    dir_.AddDirectory("folder.ico");
    dir_.AddDirectory("folder.bmp");
    dir_.WriteFile("pic.bmp", BmpBytes(40));
  }
  void TearDown() override {
    SetIconInstance(nullptr);
    if (module_) FreeLibrary(module_);
  }

  std::string Expand(const char* pattern) const { return ::Expand(pattern, program_, dir_.path()); }

  HMODULE module_ = nullptr;
  std::string program_;
  ScratchDirectory dir_{testkit::NamesOfThisCodePage().backslashTrail};
  devkit::ScopedRegistryValue utilities_{HKEY_LOCAL_MACHINE, kDirectoriesKey, kUtilitiesValue};
};

TEST_F(LinkIcons, ClassifyIconSpec) {
  static const struct {
    const char* value;
    bool profRelay;
    int kind;
    const char* kept;  // null: unchanged
  } cases[] = {
      {"201", false, SPEC_OWN_ICON, nullptr},
      {"221", false, SPEC_OWN_ICON, nullptr},
      {"205", false, SPEC_NONE, nullptr},  // no such group
      {"0", false, SPEC_NONE, nullptr},
      {"65737", false, SPEC_OWN_ICON, nullptr},  // the low 16 bits name group 201
      {"app#128", false, SPEC_PROGRAM_ICON_ID, "128"},
      {"APP#WORDICON", false, SPEC_PROGRAM_ICON_NAME, "WORDICON"},
      {"App#wordicon", false, SPEC_PROGRAM_ICON_NAME, "wordicon"},
      {"APP#300", false, SPEC_PROGRAM_ICON_ID, "300"},
      {"APP#129", false, SPEC_NONE, nullptr},
      {"APP#NOSUCH", false, SPEC_NONE, nullptr},
      {"APP#", false, SPEC_NONE, nullptr},
      {"ABCD", false, SPEC_NONE, nullptr},
      {"%P#0", false, SPEC_FILE_ICON_INDEX, nullptr},
      {"%P#2", false, SPEC_FILE_ICON_INDEX, nullptr},
      {"%P#3", false, SPEC_NONE, nullptr},
      {"%P#-1", false, SPEC_NONE, nullptr},  // -1 asks for the count, not an icon
      {"%P", false, SPEC_NONE, nullptr},     // no index
      {"%D\\missing.dll#0", false, SPEC_NONE, nullptr},
      {"logo.ico", false, SPEC_ICON_FILE, "%D\\logo.ico"},
      {"LOGO.ICO", false, SPEC_ICON_FILE, "%D\\LOGO.ICO"},
      {"gone.ico", false, SPEC_NONE, "%D\\gone.ico"},
      {"%D\\logo.ico", false, SPEC_ICON_FILE, nullptr},
      {"C:\\no\\such\\dir\\logo.ico", false, SPEC_NONE, nullptr},  // not completed
      {"folder.ico", false, SPEC_ICON_FILE, "%D\\folder.ico"},
      // profrelay: "APP#" is always a group number; a directory is no file.
      {"APP#WORDICON", true, SPEC_PROGRAM_ICON_ID, "WORDICON"},
      {"app#128", true, SPEC_PROGRAM_ICON_ID, "128"},
      {"APP#NOSUCH", true, SPEC_NONE, nullptr},
      {"201", true, SPEC_OWN_ICON, nullptr},
      {"folder.ico", true, SPEC_NONE, "%D\\folder.ico"},
      {"logo.ico", true, SPEC_ICON_FILE, "%D\\logo.ico"},
  };
  for (const auto& c : cases) {
    std::string value = Expand(c.value);
    SCOPED_TRACE(testing::Message() << value << (c.profRelay ? " (profrelay)" : ""));
    char buffer[kPathBufferSize] = {};
    ASSERT_TRUE(text::Copy(buffer, value.c_str()));
    EXPECT_EQ(ClassifyIconSpec(program_.c_str(), buffer, sizeof(buffer),
                               c.profRelay ? kProfRelayForm : kOcrRelayIconPolicy),
              c.kind);
    EXPECT_EQ(std::string(buffer), c.kept ? Expand(c.kept) : value);
  }
}

TEST_F(LinkIcons, ProgramIconsNeedAProgram) {
  for (const char* program : {"", "C:\\no\\such\\program.exe"}) {
    SCOPED_TRACE(program);
    char value[] = "APP#128";
    EXPECT_EQ(ClassifyIconSpec(program, value, sizeof(value)), SPEC_NONE);
    EXPECT_STREQ(value, "APP#128");
  }
  char value[] = "APP#128";
  EXPECT_EQ(ClassifyIconSpec(nullptr, value, sizeof(value)), SPEC_NONE);
}

TEST_F(LinkIcons, ClassifyBitmapSpec) {
  static const struct {
    const char* value;
    bool profRelay;
    int kind;
    const char* kept;
  } cases[] = {
      {"106", false, SPEC_NONE, nullptr},  // the modules carry no bitmaps
      {"114", false, SPEC_NONE, nullptr},
      {"0", false, SPEC_NONE, nullptr},
      {"pic.bmp", false, SPEC_BITMAP_FILE, "%D\\pic.bmp"},
      {"PIC.BMP", false, SPEC_BITMAP_FILE, "%D\\PIC.BMP"},
      {"%D\\pic.bmp", false, SPEC_BITMAP_FILE, nullptr},
      {"nosuch.bmp", false, SPEC_NONE, "%D\\nosuch.bmp"},
      {".bmp", false, SPEC_NONE, nullptr},
      {"logo.ico", false, SPEC_NONE, nullptr},
      {"folder.bmp", false, SPEC_BITMAP_FILE, "%D\\folder.bmp"},
      {"folder.bmp", true, SPEC_NONE, "%D\\folder.bmp"},
      {"pic.bmp", true, SPEC_BITMAP_FILE, "%D\\pic.bmp"},
  };
  for (const auto& c : cases) {
    std::string value = Expand(c.value);
    SCOPED_TRACE(testing::Message() << value << (c.profRelay ? " (profrelay)" : ""));
    char buffer[kPathBufferSize] = {};
    ASSERT_TRUE(text::Copy(buffer, value.c_str()));
    EXPECT_EQ(ClassifyBitmapSpec(buffer, sizeof(buffer),
                                 c.profRelay ? kProfRelayForm : kOcrRelayIconPolicy),
              c.kind);
    EXPECT_EQ(std::string(buffer), c.kept ? Expand(c.kept) : value);
  }
}

TEST_F(LinkIcons, ResolveUtilityPath) {
  // 32 characters and the 8 of "logo.ico" make 40, so the directory lengths below land just on
  // either side of the 260-byte limit.
  const std::string name40 = std::string(32, 'n') + "logo.ico";
  static const struct {
    const char* directory;  // null: no directory anywhere; "@N": N characters
    bool longName;          // a name of 40 characters instead of logo.ico
    size_t capacity;
    bool resolved;
    const char* result;  // null: the name unchanged
  } cases[] = {
      {"C:\\Orb", false, 260, true, "C:\\Orb\\logo.ico"},
      {"C:\\Orb\\", false, 260, true, "C:\\Orb\\logo.ico"},  // no second backslash
      {nullptr, false, 260, true, nullptr},                  // the bare name stays
      {"C:\\Orb\\", false, 16, true, "C:\\Orb\\logo.ico"},   // exactly fills 16 bytes
      {"C:\\Orb\\", false, 15, false, nullptr},
      {"@219", true, 260, false, nullptr},   // 219 + 1 + 40 = 260 characters: one too many
      {"@218", true, 260, true, "@"},        // 259 characters fill the 260 bytes
      {"@120", false, 129, false, nullptr},  // profrelay's 129-byte buffers
  };
  // The capacity counts the terminator. "C:\Orb\" and "logo.ico" make 7 + 8 = 15 characters, which
  // need 16 bytes, so 15 fails. With "@120" the path has 120 + 1 + 8 = 129 characters and needs
  // 130 bytes, one more than the 129 given.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.directory ? c.directory : "(none)") << " in " << c.capacity);
    std::string directory;
    if (c.directory == nullptr) {
      // Without a directory value the call still succeeds and leaves the bare name, which is a
      // different outcome from a path that does not fit.
      ASSERT_TRUE(utilities_.Delete());
    } else {
      // The number after "@" is the whole length of the directory: "@219" gives the 3 characters
      // of "C:\" and 216 times 'd'.
      directory = c.directory[0] == '@' ? "C:\\" + std::string(std::stoul(c.directory + 1) - 3, 'd')
                                        : c.directory;
      ASSERT_TRUE(utilities_.SetString(directory));
    }
    const std::string name = c.longName ? name40 : "logo.ico";
    // The buffer is followed by guard bytes that must stay untouched.
    std::vector<char> buffer(c.capacity + 8, static_cast<char>(0xBD));
    // The copy is limited to the stated capacity, not the vector's size, so the guard bytes are
    // still intact when the function under test starts.
    ASSERT_TRUE(text::Copy(buffer.data(), c.capacity, name.c_str()));
    EXPECT_EQ(ResolveUtilityPath(buffer.data(), c.capacity), c.resolved);
    // A null result means the name itself, which covers both the missing directory and the path
    // that does not fit: a failure leaves the name whole and never a cut path.
    std::string expected = c.result == nullptr  ? name
                           : c.result[0] == '@' ? directory + "\\" + name
                                                : c.result;
    EXPECT_EQ(std::string(buffer.data()), expected);
    for (size_t i = c.capacity; i < buffer.size(); ++i) {
      EXPECT_EQ(buffer[i], static_cast<char>(0xBD)) << "guard byte " << i;
    }
  }
}

// The index is the position that the "file#index" form uses. Names match without regard to case
// but must match whole, so "WORD" does not find WORDICON. Digits are compared as a number, so
// "0128" finds group 128. Anything not found gives -1.
TEST_F(LinkIcons, FindIconGroupIndex) {
  // Named groups come first in a resource directory, then numbers in order.
  static const struct {
    const char* name;
    int index;
  } cases[] = {
      {"WORDICON", 0}, {"wordicon", 0}, {"128", 1}, {"0128", 1},
      {"300", 2},      {"5", -1},       {"", -1},   {"WORD", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindIconGroupIndex(program_.c_str(), c.name), c.index);
  }
  // A file that cannot be opened gives the same -1 as a missing group, so a caller cannot tell the
  // two apart by the result.
  EXPECT_EQ(FindIconGroupIndex(dir_.Path("missing.dll").c_str(), "128"), -1);
}

TEST_F(LinkIcons, IconsHaveTheAskedSize) {
  const int systemSize = GetSystemMetrics(SM_CXICON);
  static const struct {
    int kind;
    const char* value;
    int small;  // expected width for ICON_REQUEST_SMALL; 0: no icon; -1: the system's size
    int large;
  } cases[] = {
      {SPEC_OWN_ICON, "201", 16, 32},
      {SPEC_OWN_ICON, "200", 16, 32},
      {SPEC_OWN_ICON, "221", 16, 32},
      {SPEC_OWN_ICON, "205", 0, 0},
      {SPEC_PROGRAM_ICON_ID, "128", 16, 32},
      {SPEC_PROGRAM_ICON_ID, "300", 0, 32},  // the group holds only a 32-pixel image
      {SPEC_PROGRAM_ICON_ID, "129", 0, 0},
      {SPEC_PROGRAM_ICON_ID, "WORDICON", 0, 0},  // profrelay's kept text: no group 0
      {SPEC_PROGRAM_ICON_NAME, "WORDICON", 16, 32},
      {SPEC_PROGRAM_ICON_NAME, "wordicon", 16, 32},
      {SPEC_ICON_FILE, "%D\\logo.ico", 16, 32},
      {SPEC_ICON_FILE, "%D\\gone.ico", 0, 0},
      {SPEC_FILE_ICON_INDEX, "%P#0", -1, -1},
      {SPEC_FILE_ICON_INDEX, "%P#2", -1, -1},
      {SPEC_NONE, "201", 0, 0},
      {SPEC_OWN_BITMAP, "201", 0, 0},
  };
  for (const auto& c : cases) {
    std::string value = Expand(c.value);
    for (auto [request, expected] :
         {std::pair{kIconRequestSmall, c.small}, std::pair{kIconRequestLarge, c.large}}) {
      SCOPED_TRACE(testing::Message()
                   << SpecKindName(c.kind) << " " << value << " request " << request);
      HICON icon = LoadLinkIcon(request, c.kind, value.c_str(), program_.c_str());
      if (expected == 0) {
        EXPECT_EQ(icon, nullptr);
        if (icon) DestroyIcon(icon);
        continue;
      }
      ASSERT_NE(icon, nullptr);
      int width = expected < 0 ? systemSize : expected;
      IconSize size = SizeOf(icon);
      EXPECT_EQ(size.width, width);
      EXPECT_EQ(size.height, width);
      DestroyIcon(icon);
    }
  }
  EXPECT_EQ(LoadLinkIcon(8, SPEC_OWN_ICON, "201", program_.c_str()), nullptr);
  EXPECT_EQ(LoadOwnIcon(16, 201), nullptr);
  EXPECT_EQ(LoadOwnIcon(kIconRequestSmall, 0), nullptr);
}

TEST_F(LinkIcons, LoadBmpFile) {
  std::vector<unsigned char> notBm = BmpBytes(40);
  notBm[0] = 'X';
  std::vector<unsigned char> truncated = BmpBytes(40);
  // Cutting the tail leaves the headers as they were, so the file is ten bytes shorter than they
  // describe and must be refused.
  truncated.resize(truncated.size() - 10);
  std::vector<unsigned char> smallSizeField = BmpBytes(40);
  // The size field is the little-endian number in bytes 2 to 5. Here it says 10, less than the 14
  // bytes of the file header alone, so subtracting the header from it would go below zero.
  smallSizeField[2] = 10;
  smallSizeField[3] = smallSizeField[4] = smallSizeField[5] = 0;
  std::vector<unsigned char> hugeSizeField = BmpBytes(40);
  // This makes the size field 0x7FFFFFFF, the largest positive signed 32-bit value. It must be
  // refused for exceeding the real file, not used as the amount to allocate or read.
  hugeSizeField[2] = hugeSizeField[3] = hugeSizeField[4] = 0xFF;
  hugeSizeField[5] = 0x7F;
  std::vector<unsigned char> headerOnly = BmpBytes(40);
  // Ten bytes end inside the 14-byte file header, so even the header cannot be read completely.
  headerOnly.resize(10);
  // Header sizes 12, 40 and 124 load and 13 does not, so the information header's own size field
  // is checked and not just the "BM" mark.
  const struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    bool loads;
  } cases[] = {
      {"core12.bmp", BmpBytes(12), true},
      {"info40.bmp", BmpBytes(40), true},
      {"info124.bmp", BmpBytes(124), true},
      {"big.bmp", BmpBytes(40, 100000), true},  // read in several pieces
      {"notbm.bmp", notBm, false},
      {"info13.bmp", BmpBytes(13), false},
      {"truncated.bmp", truncated, false},
      {"sizefield10.bmp", smallSizeField, false},
      {"hugesizefield.bmp", hugeSizeField, false},
      {"headeronly.bmp", headerOnly, false},
      {"empty.bmp", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir_.WriteFile(c.name, c.bytes);
    HGLOBAL block = LoadBmpFile(path.c_str());
    if (!c.loads) {
      EXPECT_EQ(block, nullptr);
      continue;
    }
    ASSERT_NE(block, nullptr);
    // Handed over still locked once, holding exactly what follows the file header.
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 1u);
    size_t expected = c.bytes.size() - kBmpFileHeaderSize;
    // The system may round an allocation up, so the block can be larger than the data; equality
    // would fail on a correct block.
    ASSERT_GE(GlobalSize(block), expected);
    const void* data = GlobalLock(block);
    EXPECT_EQ(memcmp(data, c.bytes.data() + kBmpFileHeaderSize, expected), 0);
    // Two unlocks: one for the GlobalLock above and one for the lock the block arrived with. A
    // user of LoadBmpFile owes that second unlock before GlobalFree, which returns null on
    // success.
    GlobalUnlock(block);
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), nullptr);
  }
  // A missing file and a null name both give null, so callers need no check of their own before
  // the call.
  EXPECT_EQ(LoadBmpFile(dir_.Path("missing.bmp").c_str()), nullptr);
  EXPECT_EQ(LoadBmpFile(nullptr), nullptr);
}

TEST_F(LinkIcons, LoadLinkBitmap) {
  std::vector<unsigned char> info13 = BmpBytes(13);
  dir_.WriteFile("bad.bmp", info13);
  static const struct {
    const char* value;  // null: none
    bool block;        // a memory block comes back; otherwise nothing
  } cases[] = {
      {"106", false},  // no own bitmap, and the fallback is none either
      {"", false},           {nullptr, false}, {"%D\\bad.bmp", false}, {"%D\\gone.bmp", false},
      {"%D\\pic.bmp", true},
  };
  for (const auto& c : cases) {
    std::string value = c.value ? Expand(c.value) : "";
    SCOPED_TRACE(c.value ? value.c_str() : "(null)");
    HANDLE out = reinterpret_cast<HANDLE>(0xDEADBEEF);
    LoadLinkBitmap(c.value ? value.c_str() : nullptr, &out, 114);
    if (!c.block) {
      EXPECT_EQ(out, nullptr);
      continue;
    }
    ASSERT_NE(out, nullptr);
    EXPECT_GT(GlobalSize(out), 0u);
    GlobalUnlock(out);
    GlobalFree(out);
  }
}

// ---------------------------------------------------------------------------
// Definitions: the conversion of old bitmap numbers and the reading of the
// values, in a registry key (ocrrelay) or a profile section (profrelay).

enum class Store { Registry, Profile };

class IconValues : public ::testing::TestWithParam<Store> {
 protected:
  void SetUp() override {
    profileFile_ = dir_.Path("links.ini");
    policy_ = GetParam() == Store::Registry ? kOcrRelayIconPolicy
                                            : ProfRelayIconPolicy(profileFile_.c_str());
    if (GetParam() == Store::Registry) {
      key_ = std::make_unique<devkit::ScratchKey>(HKEY_LOCAL_MACHINE,
                                                   std::string(kFlowLinksKeyPath) +
                                                       "\\Text\\icons-test-" +
                                                       std::to_string(GetCurrentProcessId()));
    }
  }

  // The functions under test take one string for both stores: a registry path or a profile
  // section, as the policy decides.
  const char* keyPath() const { return key_ ? key_->path().c_str() : kSection; }

  void Set(const char* name, const char* value, Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    if (value == nullptr) return;
    if (key_) {
      ASSERT_TRUE(key_->SetString(name, value));
    } else {
      ASSERT_TRUE(WritePrivateProfileStringA(kSection, name, value, profileFile_.c_str()));
    }
  }
  bool Get(const char* name, std::string* value) const {
    std::optional<std::string> text =
        key_ ? key_->GetString(name) : devkit::ReadProfileEntry(profileFile_, kSection, name);
    if (text) *value = *text;
    return text.has_value();
  }
  void Clear() {
    for (const char* name : {kIconValue, kIconNormalValue, kIconSelectedValue}) {
      if (key_) {
        RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, key_->path().c_str(), name);
      } else {
        WritePrivateProfileStringA(kSection, name, nullptr, profileFile_.c_str());
      }
    }
  }

  static constexpr char kSection[] = "IconsTestLink";
  ScratchDirectory dir_;
  std::string profileFile_;
  IconPolicy policy_{};
  std::unique_ptr<devkit::ScratchKey> key_;
};

// The result is 1 when old values were taken over or removed and 0 when nothing changed. The
// selected number is looked up first: 108 with 105 gives "201", but 108 with 999 falls back to 108
// and gives "202". An existing icon value is never overwritten, though old numbers beside it are
// still removed.
TEST_P(IconValues, MigrateIconValues) {
  static const struct {
    const char* icon;  // null: absent
    const char* normal;
    const char* selected;
    int result;
    const char* iconAfter;  // null: absent
    bool normalKept;
    bool selectedKept;
  } cases[] = {
      {nullptr, "106", "105", 1, "201", false, false},
      {nullptr, nullptr, "127", 1, "APP#1", false, false},
      {nullptr, "110", nullptr, 1, "203", false, false},
      {nullptr, "126", "125", 1, "APP#128", false, false},
      {nullptr, "108", "105", 1, "201", false, false},  // the selected number decides
      {nullptr, "108", "999", 1, "202", false, false},
      {"203", "106", "105", 1, "203", false, false},  // only the old values go
      {"203", nullptr, "105", 1, "203", false, false},
      {nullptr, "500", "501", 0, nullptr, true, true},         // in no row: nothing changes
      {nullptr, "pic.bmp", nullptr, 0, nullptr, true, false},  // reads 0: not the end row
      {nullptr, "pic.bmp", "pic2.bmp", 0, nullptr, true, true},
      {"201", nullptr, nullptr, 0, "201", false, false},
      {nullptr, nullptr, nullptr, 0, nullptr, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.icon ? c.icon : "-") << " " << (c.normal ? c.normal : "-")
                                    << " " << (c.selected ? c.selected : "-"));
    Clear();
    Set(kIconValue, c.icon);
    Set(kIconNormalValue, c.normal);
    Set(kIconSelectedValue, c.selected);
    // One call does the lookup, the writing and the removal, so the stored values are read back
    // afterwards and not just the result.
    EXPECT_EQ(MigrateIconValues(keyPath(), policy_), c.result);
    std::string value;
    if (c.iconAfter) {
      EXPECT_TRUE(Get(kIconValue, &value));
      EXPECT_EQ(value, c.iconAfter);
    } else {
      EXPECT_FALSE(Get(kIconValue, &value)) << value;
    }
    // For the old values only their presence is compared: they are either removed or left alone.
    EXPECT_EQ(Get(kIconNormalValue, &value), c.normalKept);
    EXPECT_EQ(Get(kIconSelectedValue, &value), c.selectedKept);
    // A converted definition has nothing left to convert.
    if (c.result == 1) {
      // The second call must find nothing, which makes it harmless to run the conversion whenever
      // a definition is read.
      EXPECT_EQ(MigrateIconValues(keyPath(), policy_), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothStores, IconValues, ::testing::Values(Store::Registry, Store::Profile),
                         [](const auto& info) {
                           // These words become the end of the test names, so a failure names its
                           // store and not just a parameter index.
                           return info.param == Store::Registry ? "Registry" : "Profile";
                         });

// The profile form reads its values itself; the registry form asks the host
// (see HostReadIconValues below).
class ProfileIconValues : public LinkIcons {
 protected:
  void SetUp() override {
    LinkIcons::SetUp();
    profileFile_ = dir_.Path("links.ini");
    policy_ = ProfRelayIconPolicy(profileFile_.c_str());
  }
  std::string profileFile_;
  IconPolicy policy_{};
};

TEST_F(ProfileIconValues, ReadIconAndBitmapValues) {
  ASSERT_TRUE(WritePrivateProfileStringA("Link", "icon", "201", profileFile_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Link", "empty", "", profileFile_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Link", "program", "APP#WORDICON", profileFile_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Link", "icon_normal", "pic.bmp", profileFile_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Link", "icon_selected", "106", profileFile_.c_str()));
  static const struct {
    const char* value;
    bool bitmap;
    int kind;
    const char* kept;
  } cases[] = {
      {"icon", false, SPEC_OWN_ICON, "201"},
      {"empty", false, SPEC_NONE, ""},
      {"absent", false, SPEC_NONE, ""},
      {"program", false, SPEC_PROGRAM_ICON_ID, "WORDICON"},
      {"icon_normal", true, SPEC_BITMAP_FILE, "%D\\pic.bmp"},
      {"icon_selected", true, SPEC_NONE, "106"},
      {"absent", true, SPEC_NONE, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    char buffer[129];
    memset(buffer, 0xBD, sizeof(buffer));
    int kind =
        c.bitmap ? ReadBitmapSpec("Link", c.value, buffer, sizeof(buffer), policy_)
                 : ReadIconSpec("Link", c.value, program_.c_str(), buffer, sizeof(buffer), policy_);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(std::string(buffer), Expand(c.kept));
  }
}

// The icon fields of a service record, for the choice of its icons.
struct IconFields {
  int iconKind = 0;
  int iconNormalKind = 0;
  int iconSelectedKind = 0;
  InlineText<kPathBufferSize> wordProcessor;
  InlineText<kPathBufferSize> iconSpec;
  InlineText<kPathBufferSize> iconNormalSpec;
  InlineText<kPathBufferSize> iconSelectedSpec;
};

// Choosing a service's icons reads each entry of its section once, as a
// text that gives its number too; an entry that the conversion wrote is read
// again, and a number that the text cannot settle is the system's.
TEST_F(ProfileIconValues, ChoosingIconsReadsEachEntryOnce) {
  // 27 zeros and "106" make 30 characters. The first 29 end in "10", so the system reads 10 where
  // a full conversion would give 106.
  const std::string longNumber = std::string(27, '0') + "106";
  const struct {
    const char* label;
    const char* icon;  // null: absent
    const char* normal;
    const char* selected;
    int textReads;
    int numberReads;
    const char* iconSpec;
  } cases[] = {
      {"an icon", "201", nullptr, nullptr, 3, 0, "201"},
      {"an old pair, converted", nullptr, "106", "105", 4, 0, "201"},
      {"an icon and an old pair", "203", "106", "105", 3, 0, "203"},
      // Wine keeps the low 32 bits: 106 and 105.
      {"numbers past 32 bits", nullptr, "4294967402", "4294967401", 4, 2, "201"},
      // Wine converts 29 characters: 10, in no row.
      {"a number past the converted characters", nullptr, longNumber.c_str(), nullptr, 3, 1,
       "200"},
  };
  // Three text reads are one for each of the three values; the fourth is the icon value read again
  // after the conversion wrote it. 4294967402 is 4294967296 + 106, so its low 32 bits are 106. In
  // the last row 10 matches no old number, nothing is converted, and the icon is "200".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const char* file = profileFile_.c_str();
    // A null entry name deletes the whole section, so a case starts without the values of the one
    // before.
    WritePrivateProfileStringA("Link", nullptr, nullptr, file);
    for (const auto& [name, value] : {std::pair{kIconValue, c.icon},
                                      {kIconNormalValue, c.normal},
                                      {kIconSelectedValue, c.selected}}) {
      if (value != nullptr) {
        ASSERT_TRUE(WritePrivateProfileStringA("Link", name, value, file));
      }
    }
    int textReads = 0;
    int numberReads = 0;
    using TextHook = testkit::ImportHook<DWORD(LPCSTR, LPCSTR, LPCSTR, LPSTR, DWORD, LPCSTR)>;
    // The hooks count the calls that this executable makes through its import table and pass them
    // on unchanged, so the results stay real. They go in after the writes above and stand just
    // around the one call to be measured.
    TextHook texts(GetModuleHandleA(nullptr), "kernel32.dll", "GetPrivateProfileStringA",
                   [&textReads](TextHook::Function original, LPCSTR section, LPCSTR entry,
                                LPCSTR fallback, LPSTR out, DWORD size, LPCSTR name) {
                     ++textReads;
                     return original(section, entry, fallback, out, size, name);
                   });
    using NumberHook = testkit::ImportHook<UINT(LPCSTR, LPCSTR, INT, LPCSTR)>;
    NumberHook numbers(GetModuleHandleA(nullptr), "kernel32.dll", "GetPrivateProfileIntA",
                       [&numberReads](NumberHook::Function original, LPCSTR section,
                                      LPCSTR entry, INT fallback, LPCSTR name) {
                         ++numberReads;
                         return original(section, entry, fallback, name);
                       });
    // A hook that did not take hold would leave its count at 0, and the rows that expect no number
    // reads would pass without proving anything.
    ASSERT_TRUE(texts.active());
    ASSERT_TRUE(numbers.active());
    IconFields record;
    // 129 is the size of profrelay's text buffers, as in the other profile tests.
    ASSERT_EQ(ChooseIconsFor(record, "Link", policy_, 129), 1);
    EXPECT_EQ(textReads, c.textReads);
    EXPECT_EQ(numberReads, c.numberReads);
    EXPECT_EQ(record.iconKind, SPEC_OWN_ICON);
    EXPECT_STREQ(record.iconSpec.c_str(), c.iconSpec);
  }
}

// ---------------------------------------------------------------------------
// ocrrelay reads the values through the host's registry service.

class HostReadIconValues : public LinkIcons {
 protected:
  void SetUp() override {
    LinkIcons::SetUp();
    HostSim_Reset();
    link_frame::RecordModuleInstance(GetModuleHandleA(nullptr));
    ASSERT_TRUE(libraryName_.SetString("ZEZIROD3.DLL"));
    ASSERT_TRUE(utilities_.SetString(devkit::BinDirectory()));
    ASSERT_EQ(link_frame::Initialize(testkit::IdleOcrRelayFrame()), kLinkOk);
    ASSERT_TRUE(utilities_.SetString(dir_.path()));
    HostSim_ClearServiceCalls();
  }
  void TearDown() override {
    if (link_frame::IsReady()) link_frame::Uninitialize();
    HostSim_Reset();
    LinkIcons::TearDown();
  }

  devkit::ScopedRegistryValue libraryName_{
      HKEY_CURRENT_USER, "Software\\Brightmoor\\Docklyn\\ZezIrod32DllName", "ZezIrod32DllName"};
  devkit::ScratchKey key_{HKEY_LOCAL_MACHINE, std::string(kFlowLinksKeyPath) +
                                                   "\\Text\\icons-host-test-" +
                                                   std::to_string(GetCurrentProcessId())};
};

TEST_F(HostReadIconValues, ReadIconAndBitmapValues) {
  ASSERT_TRUE(key_.SetString("icon", "201"));
  ASSERT_TRUE(key_.SetString("named", "APP#WORDICON"));
  ASSERT_TRUE(key_.SetString("missing_group", "APP#999"));
  ASSERT_TRUE(key_.SetString("icon_normal", "pic.bmp"));
  ASSERT_TRUE(key_.SetString("icon_selected", "105"));
  static const struct {
    const char* value;
    bool bitmap;
    int kind;
    const char* kept;
  } cases[] = {
      {"icon", false, SPEC_OWN_ICON, "201"},
      {"named", false, SPEC_PROGRAM_ICON_NAME, "WORDICON"},
      {"missing_group", false, SPEC_NONE, "APP#999"},
      {"absent", false, SPEC_NONE, ""},
      {"icon_normal", true, SPEC_BITMAP_FILE, "%D\\pic.bmp"},
      {"icon_selected", true, SPEC_NONE, "105"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    HostSim_ClearServiceCalls();
    char buffer[kPathBufferSize];
    memset(buffer, 0xBD, sizeof(buffer));
    int kind = c.bitmap ? ReadBitmapSpec(key_.path().c_str(), c.value, buffer, sizeof(buffer))
                        : ReadIconSpec(key_.path().c_str(), c.value, program_.c_str(), buffer,
                                       sizeof(buffer));
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(std::string(buffer), Expand(c.kept));
    ASSERT_GE(HostSim_GetServiceCallCount(), 1u);
    HostSimServiceCall call{};
    ASSERT_TRUE(HostSim_GetServiceCall(0, &call));
    EXPECT_EQ(call.bytePosition, kHostRegQueryStringAt);
    EXPECT_EQ(call.words[0], reinterpret_cast<uint32_t>(HKEY_LOCAL_MACHINE));
    EXPECT_EQ(call.words[4], sizeof(buffer));
  }
}

}  // namespace

namespace {

// Stores the low byte first: 0x7FFFFFF0 becomes F0 FF FF 7F. There is no bounds check, so at + 4
// must not exceed the size of the vector.
void PutLe32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A malformed .ico never reaches the system's loaders: the link has no
// icon from it (the host is then given the default icon), whether the file
// is named as an icon file or through an index.
TEST_F(LinkIcons, MalformedIcoFilesGiveNoIcon) {
  const std::vector<unsigned char> sound =
      testkit::ReadWholeFile(devkit::BinPath("icon_fixture.ico"));
  ASSERT_GT(sound.size(), 6u + 16u);
  const uint32_t firstImage = sound[6 + 12] | (sound[6 + 13] << 8);
  using Bytes = std::vector<unsigned char>;
  static const struct {
    const char* what;
    std::function<void(Bytes&)> change;
  } cases[] = {
      {"first image's offset past the end", [](Bytes& b) { PutLe32(b, 6 + 12, 0x7FFFFFF0); }},
      {"first image's size past the end", [](Bytes& b) { PutLe32(b, 6 + 8, 0x7FFFFFF0); }},
      {"entry count past the directory", [](Bytes& b) { b[4] = 0xFF; b[5] = 0xFF; }},
      {"absurd image width", [firstImage](Bytes& b) { PutLe32(b, firstImage + 4, 0x40000000); }},
      {"absurd image height", [firstImage](Bytes& b) { PutLe32(b, firstImage + 8, 0x40000000); }},
      {"cut in the middle", [](Bytes& b) { b.resize(b.size() / 2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = sound;
    c.change(bytes);
    const std::string path = dir_.WriteFile("bad.ico", bytes);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(LoadLinkIcon(kIconRequestLarge, SPEC_ICON_FILE, path.c_str(), ""), nullptr);
    EXPECT_EQ(ExtractIndexedIcon((path + "#0").c_str()), nullptr);
  }
  // The same file unharmed gives its icon both ways.
  const std::string good = dir_.WriteFile("good.ico", sound);
  HICON icon = LoadLinkIcon(kIconRequestLarge, SPEC_ICON_FILE, good.c_str(), "");
  EXPECT_NE(icon, nullptr);
  if (icon) DestroyIcon(icon);
  icon = ExtractIndexedIcon((good + "#0").c_str());
  EXPECT_NE(icon, nullptr);
  if (icon) DestroyIcon(icon);
}

}  // namespace

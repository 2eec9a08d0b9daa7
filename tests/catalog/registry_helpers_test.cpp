// The registry, association and path helpers, against Wine's registry and
// file system; the text scans without any system state.
#include "catalog/registry_helpers.h"

#include <gtest/gtest.h>

#include <climits>

#include "catalog/profile_text.h"
#include "devkit/scoped_registry.h"
#include "devkit/scratch_files.h"
#include "tests/kit/code_page_names.h"
#include "tests/kit/import_hook.h"
#include "tests/kit/test_data.h"

namespace {

using devkit::ScratchDirectory;
using devkit::ScratchKey;

constexpr unsigned char kGuard = 0xbd;

// A buffer of `size` bytes followed by guard bytes that must survive.
class GuardedReadBuffer {
 public:
  explicit GuardedReadBuffer(size_t size, char fill = '\x5a')
      : size_(size), bytes_(size + 16, kGuard) {
    std::fill(bytes_.begin(), bytes_.begin() + size, fill);
  }
  char* data() { return bytes_.data(); }
  size_t size() const { return size_; }
  std::string text() const { return std::string(bytes_.data()); }
  bool GuardsIntact() const {
    return std::all_of(bytes_.begin() + size_, bytes_.end(),
                       [](char c) { return static_cast<unsigned char>(c) == kGuard; });
  }

 private:
  size_t size_;
  std::vector<char> bytes_;
};

// A double-null list as the names it holds.
std::vector<std::string> ListNames(const char* list) {
  std::vector<std::string> names;
  // Steps over each name and its terminator until an empty name ends the list: "a\0b\0\0" gives
  // "a" and "b", and a single null gives no names.
  for (const char* name = list; *name != '\0'; name += strlen(name) + 1) names.push_back(name);
  return names;
}

// Serves both as the place where the fixture creates its key and as the path FlowLinkKeyPath is
// expected to build, so the two have to agree.
std::string DefinitionKeyPath(const std::string& name) {
  return std::string(kFlowLinksKeyPath) + "\\" + kTextCategory + "\\" + name;
}

// ---------------------------------------------------------------------------
// Pure text helpers

// The code pages a row of the pure tables runs in: every one (its input is
// ASCII, and so the same text in each), or one of them (its bytes mean other
// characters in another).
const LeadBytes* const kEveryCodePage[] = {&kSingleByteCodePage, &kCodePage932, &kCodePage936};
bool RunsIn(const LeadBytes* only, const LeadBytes* lead) { return only == nullptr || only == lead; }
const char* CodePageName(const LeadBytes* lead) {
  return lead == &kSingleByteCodePage ? "single-byte" : lead == &kCodePage932 ? "932" : "936";
}

TEST(TrimAfterExe, CutsAfterTheLastExeAndBalancesTheQuote) {
  static const struct {
    const char* input;
    const char* ocrRelay;
    const char* profRelay;
    const LeadBytes* only = nullptr;
  } cases[] = {
      {"C:\\APP\\TOOL.EXE /p %1", "C:\\APP\\TOOL.EXE", "C:\\APP\\TOOL.EXE"},
      {"\"C:\\My App\\TOOL.EXE\" /p \"%1\"", "\"C:\\My App\\TOOL.EXE\"", "\"C:\\My App\\TOOL.EXE"},
      {"C:\\A.EXE\\B.exe -x", "C:\\A.EXE\\B.exe", "C:\\A.EXE\\B.exe"},
      {"c:\\app\\tool.Exe", "c:\\app\\tool.Exe", "c:\\app\\tool.Exe"},
      {"C:\\APP\\TOOL.COM /p", "C:\\APP\\TOOL.COM /p", "C:\\APP\\TOOL.COM /p"},
      {"\"C:\\APP\\TOOL.COM", "\"C:\\APP\\TOOL.COM\"", "\"C:\\APP\\TOOL.COM"},
      // The closing quote goes with the cut; only ocrrelay puts it back.
      {"\"C:\\APP\\TOOL.EXE\"", "\"C:\\APP\\TOOL.EXE\"", "\"C:\\APP\\TOOL.EXE"},
      // The first character is never where ".EXE" starts.
      {".EXE /x", ".EXE /x", ".EXE /x"},
      {"x.EX", "x.EX", "x.EX"},
      {"", "", ""},
      // In 932 the 0x81 leads a character whose second byte is the point:
      // no ".EXE" starts there; in a single-byte code page one does.
      {"C:\\X\x81.EXE /p", "C:\\X\x81.EXE /p", "C:\\X\x81.EXE /p", &kCodePage932},
      {"C:\\X\x81.EXE /p", "C:\\X\x81.EXE", "C:\\X\x81.EXE", &kSingleByteCodePage},
      // A program in a directory whose name ends in a 0x5C trail byte.
      {"C:\\\x95\\\\W.EXE -x", "C:\\\x95\\\\W.EXE", "C:\\\x95\\\\W.EXE", &kCodePage932},
  };
  for (const LeadBytes* lead : kEveryCodePage) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      if (!RunsIn(cases[i].only, lead)) continue;
      SCOPED_TRACE(std::string(cases[i].input) + " in " + CodePageName(lead));
      for (bool prof : {false, true}) {
        char text[260];
        ASSERT_TRUE(snprintf(text, sizeof(text), "%s", cases[i].input) >= 0);
        TrimAfterExe(text, sizeof(text), *lead, prof ? kProfRelayPathRules : kOcrRelayPathRules);
        EXPECT_STREQ(text, prof ? cases[i].profRelay : cases[i].ocrRelay) << "profrelay " << prof;
      }
    }
  }
}

TEST(TrimAfterExe, AppendsNoQuotePastAFullBuffer) {
  const std::string quoted = "\"C:\\My App\\TOOL.EXE";
  for (size_t extra : {1, 2}) {
    SCOPED_TRACE(extra);
    GuardedReadBuffer buffer(quoted.size() + extra);
    memcpy(buffer.data(), quoted.c_str(), quoted.size() + 1);
    TrimAfterExe(buffer.data(), buffer.size(), kSingleByteCodePage);
    // One spare byte is the terminator's: no room for the quote.
    EXPECT_EQ(buffer.text(), extra == 1 ? quoted : quoted + "\"");
    EXPECT_TRUE(buffer.GuardsIntact());
  }
}

TEST(CutToDirectory, KeepsUpToTheLastBackslashOrColon) {
  static const struct {
    const char* input;
    const char* expected;
    const LeadBytes* only = nullptr;
  } cases[] = {
      {"C:\\A\\B.EXE", "C:\\A\\"},
      {"C:B.EXE", "C:"},
      {"B.EXE", ""},
      {"\\B.EXE", ""},
      {":B.EXE", ""},
      {"", ""},
      {"C:\\", "C:\\"},
      {"A\\B:C.EXE", "A\\B:"},
      {"C:\\A\\B\\", "C:\\A\\B\\"},
      // "C:\表" and "C:\表\B.EXE" in 932: the last character of the
      // directory is no backslash, though its second byte is 0x5C.
      {"C:\\\x95\\", "C:\\", &kCodePage932},
      {"C:\\\x95\\", "C:\\\x95\\", &kSingleByteCodePage},
      {"C:\\\x95\\\\B.EXE", "C:\\\x95\\\\", &kCodePage932},
      {"\x95\\B.EXE", "", &kCodePage932},
      // A bar and a letter as trail bytes ("ポ", "ア") stay in the name.
      {"C:\\\x83|\x83\x41", "C:\\", &kCodePage932},
  };
  for (const LeadBytes* lead : kEveryCodePage) {
    for (const auto& c : cases) {
      if (!RunsIn(c.only, lead)) continue;
      SCOPED_TRACE(std::string(c.input) + " in " + CodePageName(lead));
      char path[260];
      ASSERT_TRUE(snprintf(path, sizeof(path), "%s", c.input) >= 0);
      CutToDirectory(path, *lead);
      EXPECT_STREQ(path, c.expected);
    }
  }
}

TEST(SeparatorAfter, AddsABackslashUnlessTheLastCharacterIsOne) {
  static const struct {
    const char* directory;
    const char* separator;
    const LeadBytes* only = nullptr;
  } cases[] = {
      {"C:\\A", "\\"},
      {"C:\\A\\", ""},
      {"", ""},
      // "C:\表": its last character ends in 0x5C but is no backslash.
      {"C:\\\x95\\", "\\", &kCodePage932},
      {"C:\\\x95\\", "\\", &kCodePage936},
      {"C:\\\x95\\", "", &kSingleByteCodePage},
      {"C:\\\x95\\\\", "", &kCodePage932},
  };
  for (const LeadBytes* lead : kEveryCodePage) {
    for (const auto& c : cases) {
      if (!RunsIn(c.only, lead)) continue;
      SCOPED_TRACE(std::string(c.directory) + " in " + CodePageName(lead));
      EXPECT_STREQ(catalog_text::SeparatorAfter(c.directory, *lead), c.separator);
    }
  }
}

// Leading blanks and one sign are skipped, then decimal digits count up to the first other
// character. So "- 5" stops at the blank and "0x10" at the x, both giving 0. Numbers beyond the
// int range end at the nearer limit instead of wrapping.
TEST(ParseLinkInt, ReadsLikeAtoiAndClampsOutOfRange) {
  static const struct {
    const char* text;
    int expected;
  } cases[] = {
      {"42", 42},
      {"  -7x", -7},
      {"+3", 3},
      {" \t12", 12},
      {"abc", 0},
      {"", 0},
      {"- 5", 0},
      {"0x10", 0},
      {"2147483647", INT_MAX},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(catalog_text::ParseLinkInt(c.text), c.expected);
  }
}

// The number of an entry's text, checked against the system's own
// GetPrivateProfileIntA wherever the text gives one; nullopt leaves the
// entry to that call.
TEST(ProfileIntFromText, GivesWhatGetPrivateProfileIntGivesOrLeavesItToTheCall) {
  ScratchDirectory dir;
  devkit::ScratchProfileFile profile(dir, "numbers.ini");
  constexpr int kDefault = -1;
  const std::string zeros(catalog_text::kProfileIntChars - 1, '0');
  static const std::optional<uint32_t> kLeftToTheCall;
  const struct {
    std::string stored;  // quotes keep blanks, which the file's reader trims otherwise
    std::optional<uint32_t> expected;
  } cases[] = {
      {"", static_cast<uint32_t>(kDefault)},
      {"201", 201u},
      {"-1", 0xFFFFFFFFu},
      {"+7", 7u},
      {"\" 12\"", 12u},
      {"\"\t12\"", 12u},
      {"\"   \"", 0u},
      {"- 5", 0u},
      {"--5", 0u},
      {"-", 0u},
      {"0x1F", 31u},
      {"0x1f", 31u},
      {"-0x10", 0xFFFFFFF0u},
      {"0x", 0u},
      {"0X1F", kLeftToTheCall},
      {"0o17", 15u},
      {"0b101", 5u},
      {"0b2", 0u},
      {"0xFFFFFFFF", 0xFFFFFFFFu},
      {"0x100000000", kLeftToTheCall},
      {"12abc", 12u},
      {"APP#128", 0u},
      {"C:\\Icons\\Link.ico", 0u},
      {"Tool.dll#3", 0u},
      {"4294967295", 0xFFFFFFFFu},
      {"4294967296", kLeftToTheCall},
      {"-2147483648", 0x80000000u},
      {"99999999999", kLeftToTheCall},
      {zeros + "7", 7u},
      {zeros + "07", kLeftToTheCall},
      {"12 and then a text of more than thirty characters", 12u},
      {"\"\xE9" "5\"", kLeftToTheCall},
      {"5\xE9", 5u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_TRUE(profile.Set("Numbers", "Entry", c.stored));
    char text[kWholeProfileTextSize] = {};
    GetPrivateProfileStringA("Numbers", "Entry", "", text, sizeof(text), profile.path().c_str());
    const std::optional<uint32_t> number = catalog_text::ProfileIntFromText(text, kDefault);
    EXPECT_EQ(number, c.expected);
    if (number) {
      EXPECT_EQ(*number,
                GetPrivateProfileIntA("Numbers", "Entry", kDefault, profile.path().c_str()));
    }
  }
}

TEST(SortNameList, OrdersCaseInsensitivelyAndKeepsEqualNamesInOrder) {
  static const struct {
    const char* names;  // double-null list in enumeration order
    int count;
    std::vector<std::string> expected;
    const LeadBytes* only = nullptr;
  } cases[] = {
      {"beta\0Alpha\0gamma\0", 3, {"Alpha", "beta", "gamma"}},
      // Folding first: 'A' (0x41) sorts after '_' (0x5f) as 'a' (0x61).
      {"B\0_x\0a\0", 3, {"_x", "a", "B"}},
      // Bytes above 0x7f compare unsigned: after the letters.
      {"\xe9t\xe9\0zed\0Abc\0", 3, {"Abc", "zed", "\xe9t\xe9"}},
      {"Same\0same\0SAME\0", 3, {"Same", "same", "SAME"}},
      {"same\0ab\0Same\0", 3, {"ab", "same", "Same"}},
      {"Word\0Word Pad\0Wor\0", 3, {"Wor", "Word", "Word Pad"}},
      {"\0", 0, {}},
      // A trail byte is never folded: in 932 0x83 0x61 and 0x83 0x41 are two
      // characters, in a single-byte code page two equal names.
      {"\x83\x61\0\x83\x41\0", 2, {"\x83\x41", "\x83\x61"}, &kCodePage932},
      {"\x83\x61\0\x83\x41\0", 2, {"\x83\x61", "\x83\x41"}, &kSingleByteCodePage},
  };
  for (const LeadBytes* lead : kEveryCodePage) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      if (!RunsIn(cases[i].only, lead)) continue;
      SCOPED_TRACE(std::to_string(i) + " in " + CodePageName(lead));
      char out[64];
      memset(out, kGuard, sizeof(out));
      catalog_text::SortNameList(cases[i].names, cases[i].count, out, *lead);
      EXPECT_EQ(ListNames(out), cases[i].expected);
    }
  }
}

TEST(FlowLinkKeyPath, BuildsThePathOrRefusesWithoutWriting) {
  const std::string full = DefinitionKeyPath("Word");
  GuardedReadBuffer out(kFlowLinkKeyPathSize);
  ASSERT_EQ(FlowLinkKeyPath(kTextCategory, "Word", out.data(), out.size()), 1);
  EXPECT_EQ(out.text(), full);

  static const struct {
    const char* category;
    const char* name;
    bool nullOut;
    size_t size;  // 0: the length of the path + this many bytes
    size_t spare;
    int expected;
  } cases[] = {
      {kTextCategory, "Word", false, 0, 2, 1},  // exactly one byte to spare
      {kTextCategory, "Word", false, 0, 1, 0},  // the path would fill the buffer
      {nullptr, "Word", false, 255, 0, 0},      {kTextCategory, nullptr, false, 255, 0, 0},
      {kTextCategory, "Word", true, 255, 0, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const auto& c = cases[i];
    size_t size = c.size ? c.size : full.size() + c.spare;
    GuardedReadBuffer buffer(size, 'Q');
    int result = FlowLinkKeyPath(c.category, c.name, c.nullOut ? nullptr : buffer.data(), size);
    EXPECT_EQ(result, c.expected);
    if (result == 1) {
      EXPECT_EQ(buffer.text(), full);
    } else {
      EXPECT_EQ(buffer.data()[0], 'Q') << "written on refusal";
    }
    EXPECT_TRUE(buffer.GuardsIntact());
  }
}

// ---------------------------------------------------------------------------
// Registry values of a scratch definition

class LinkValues : public ::testing::Test {
 protected:
  std::string name_ = devkit::UniqueName("CatalogValues");
  ScratchKey key_{HKEY_LOCAL_MACHINE, DefinitionKeyPath(name_)};
};

TEST_F(LinkValues, ReadRegStringNeedsTheWholeValueToFit) {
  ASSERT_TRUE(key_.SetString("exe_name", "WORD.EXE"));  // 9 bytes with the terminator
  static const struct {
    const char* valueName;
    size_t size;
    int expected;
    const char* text;
  } cases[] = {
      {"exe_name", 260, 1, "WORD.EXE"},
      {"exe_name", 9, 1, "WORD.EXE"},
      {"exe_name", 8, 0, nullptr},
      {"missing", 260, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.valueName << " " << c.size);
    GuardedReadBuffer out(c.size);
    EXPECT_EQ(ReadRegString(key_.path().c_str(), c.valueName, out.data(), out.size()), c.expected);
    if (c.text) {
      EXPECT_EQ(out.text(), c.text);
    }
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST_F(LinkValues, ReadRegStringRefusesMissingKeysAndNullArguments) {
  GuardedReadBuffer out(260, 'Q');
  EXPECT_EQ(ReadRegString((key_.path() + "\\absent").c_str(), "exe_name", out.data(), 260), 0);
  EXPECT_EQ(out.text(), "");
  GuardedReadBuffer untouched(260, 'Q');
  EXPECT_EQ(ReadRegString(nullptr, "exe_name", untouched.data(), 260), 0);
  EXPECT_EQ(ReadRegString(key_.path().c_str(), nullptr, untouched.data(), 260), 0);
  EXPECT_EQ(ReadRegString(key_.path().c_str(), "exe_name", nullptr, 260), 0);
  EXPECT_EQ(untouched.data()[0], 'Q');
}

TEST_F(LinkValues, ReadLinkStringFallsBackToTheDefault) {
  ASSERT_TRUE(key_.SetString("noun", "Word Processor"));
  static const struct {
    const char* valueName;
    size_t size;
    const char* expected;
  } cases[] = {
      {"noun", 260, "Word Processor"},
      {"noun", 5, "dflt"},  // does not fit: the default, cut to the buffer
      {"missing", 260, "dflt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.valueName << " " << c.size);
    GuardedReadBuffer out(c.size);
    EXPECT_EQ(ReadLinkString(key_.path().c_str(), c.valueName, "dflt", out.data(), out.size()),
              strlen(c.expected));
    EXPECT_EQ(out.text(), c.expected);
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST_F(LinkValues, ReadLinkIntConvertsNonEmptyTextsOnly) {
  // An empty value counts like a missing one and gives the default of 77, whereas "abc" is present
  // and converts to 0. Callers therefore cannot use the default to detect a malformed number.
  static const struct {
    const char* text;  // nullptr: the value is not there
    int expected;
  } cases[] = {
      {"12", 12}, {" -5abc", -5}, {"abc", 0},  // a text without digits is 0, not the default
      {"", 77},   {nullptr, 77},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // Every row has a value name of its own, v0 to v4, so the last row really reads a value that
    // was not written, not one left by an earlier row.
    char valueName[16];
    snprintf(valueName, sizeof(valueName), "v%u", static_cast<unsigned>(i));
    if (cases[i].text) {
      ASSERT_TRUE(key_.SetString(valueName, cases[i].text));
    }
    EXPECT_EQ(ReadLinkInt(key_.path().c_str(), valueName, 77), cases[i].expected);
  }
  // The number is read into 100 bytes: 99 characters fit, 100 do not.
  ASSERT_TRUE(key_.SetString("fits", std::string(97, ' ') + "12"));
  ASSERT_TRUE(key_.SetString("long", std::string(98, ' ') + "12"));
  EXPECT_EQ(ReadLinkInt(key_.path().c_str(), "fits", 77), 12);
  EXPECT_EQ(ReadLinkInt(key_.path().c_str(), "long", 77), 77);
}

TEST_F(LinkValues, WriteAndDeleteNeedAnExistingKey) {
  const std::string missing = key_.path() + "\\absent";
  EXPECT_EQ(WriteRegString(HKEY_LOCAL_MACHINE, missing.c_str(), "icon", "201"), 0);
  EXPECT_FALSE(devkit::KeyExists(HKEY_LOCAL_MACHINE, missing));
  EXPECT_EQ(DeleteRegValue(HKEY_LOCAL_MACHINE, missing.c_str(), "icon"), 0);

  EXPECT_EQ(WriteRegString(HKEY_LOCAL_MACHINE, key_.path().c_str(), "icon", "201"), 1);
  char out[260];
  EXPECT_EQ(ReadRegString(key_.path().c_str(), "icon", out, sizeof(out)), 1);
  EXPECT_STREQ(out, "201");
  EXPECT_EQ(DeleteRegValue(HKEY_LOCAL_MACHINE, key_.path().c_str(), "icon"), 1);
  EXPECT_EQ(ReadRegString(key_.path().c_str(), "icon", out, sizeof(out)), 0);
  EXPECT_EQ(DeleteRegValue(HKEY_LOCAL_MACHINE, key_.path().c_str(), "icon"), 0);
}

// A held definition key is opened once for all the values read from it, and
// the reads give what they give without it, a value written meanwhile
// included; other keys are opened as before.
TEST_F(LinkValues, AHeldDefinitionKeyIsOpenedOnceForItsValues) {
  // Both values are stored before the hook goes in, so the registry calls made for them cannot
  // enter the count.
  ASSERT_TRUE(key_.SetString("noun", "Notes"));
  ASSERT_TRUE(key_.SetString("dir_type", "4"));
  int opens = 0;
  using OpenHook = testkit::ImportHook<LONG(HKEY, LPCSTR, DWORD, REGSAM, PHKEY)>;
  // Replaces RegOpenKeyExA in this executable's import table, counts the call and passes it on
  // unchanged. Calls count even when the open fails.
  OpenHook counted(GetModuleHandleA(nullptr), "advapi32.dll", "RegOpenKeyExA",
                   [&opens](OpenHook::Function original, HKEY root, LPCSTR subkey, DWORD options,
                            REGSAM access, PHKEY key) {
                     ++opens;
                     return original(root, subkey, options, access, key);
                   });
  // Without a working hook the count would stay 0 and say nothing about the helpers.
  ASSERT_TRUE(counted.active());
  char noun[260];
  {
    // The count runs 1 for the hold, still 1 after the reads of noun, dir_type and absent, 2 for
    // the write, still 2 after reading icon, 3 for another key, and 4 for the first read after the
    // scope has ended.
    HeldDefinitionKey held(key_.path().c_str());
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(ReadLinkString(key_.path().c_str(), "noun", "", noun, sizeof(noun)), 5u);
    EXPECT_STREQ(noun, "Notes");
    EXPECT_EQ(ReadLinkInt(key_.path().c_str(), "dir_type", 1), 4);
    EXPECT_EQ(ReadLinkInt(key_.path().c_str(), "absent", 7), 7);
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, key_.path().c_str(), "icon", "201"));
    // The value was written after the hold began, so what is held must be the open key and not a
    // copy of its values.
    EXPECT_EQ(ReadLinkInt(key_.path().c_str(), "icon", -1), 201);
    EXPECT_EQ(opens, 2);  // the write opened a key of its own
    // Only the attempt to open matters here, so the result is ignored: a path below the held key
    // must not be answered from the held one.
    ReadLinkString((key_.path() + "\\other").c_str(), "noun", "", noun, sizeof(noun));
    EXPECT_EQ(opens, 3);
  }
  // Without the hold every read opens the key again.
  ReadLinkString(key_.path().c_str(), "noun", "", noun, sizeof(noun));
  EXPECT_EQ(opens, 4);
  EXPECT_STREQ(noun, "Notes");
}

TEST_F(LinkValues, EnumSubkeysSortedListsNamesThatFit) {
  const std::string empty = key_.path() + "\\empty";
  ASSERT_TRUE(key_.AddSubkey("empty"));
  const std::string three = key_.path() + "\\three";
  for (const char* name : {"beta", "Alpha", "gamma"}) {
    ASSERT_TRUE(key_.AddSubkey("three\\" + std::string(name)));
  }
  const std::string one = key_.path() + "\\one";
  ASSERT_TRUE(key_.AddSubkey("one\\abc"));
  // A name of 255 characters does not fit the room the enumeration gives a
  // name; the names beside it are listed all the same.
  const std::string withLong = key_.path() + "\\long";
  ASSERT_TRUE(key_.AddSubkey("long\\a"));
  ASSERT_TRUE(key_.AddSubkey("long\\z"));
  {
    // Made below an open key: a path that long is refused here.
    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, withLong.c_str(), 0, KEY_ALL_ACCESS, &parent), 0);
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyExA(parent, std::string(255, 'm').c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &child, nullptr),
              0);
    if (child) RegCloseKey(child);
    RegCloseKey(parent);
  }

  const struct {
    const char* label;
    std::string keyPath;
    size_t size;
    int expected;
    std::vector<std::string> names;
  } cases[] = {
      {"three names", three, 260, 3, {"Alpha", "beta", "gamma"}},
      {"exactly enough room", three, 18, 3, {"Alpha", "beta", "gamma"}},
      {"one byte short", three, 17, -1, {}},
      {"no subkeys", empty, 260, 0, {}},
      {"missing key", key_.path() + "\\absent", 260, 0, {}},
      {"three characters in 4 bytes", one, 4, -1, {}},
      {"three characters in 5 bytes", one, 5, 1, {"abc"}},
      {"a name too long is left out", withLong, 260, 2, {"a", "z"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    GuardedReadBuffer out(c.size);
    EXPECT_EQ(EnumSubkeysSorted(HKEY_LOCAL_MACHINE, c.keyPath.c_str(), out.data(), out.size()),
              c.expected);
    EXPECT_EQ(ListNames(out.data()), c.names);
    EXPECT_TRUE(out.GuardsIntact());
  }
  EXPECT_EQ(EnumSubkeysSorted(HKEY_LOCAL_MACHINE, three.c_str(), nullptr, 260), 0);
}

// ---------------------------------------------------------------------------
// Files and associations

TEST(FileExists, CountsDirectoriesOnlyInOcrRelay) {
  ScratchDirectory dir;
  std::string file = dir.WriteFile("TOOL.EXE");
  std::string folder = dir.AddDirectory("FOLDER");
  // Longer than the 128 characters an OFSTRUCT holds, within 259.
  std::string deep = dir.path();
  while (deep.size() < 200) deep += "\\deeper_directory";
  // Each round of the loop adds 17 characters, so from a shorter start it ends between 200 and
  // 216. The file name fills the rest: with 200 characters, a backslash and 49 times 'f' make 250.
  // The scratch path itself must be shorter than 249 characters or no name is left.
  std::string deepFile = deep + "\\" + std::string(250 - deep.size() - 1, 'f');
  ASSERT_EQ(deepFile.size(), 250u);
  // WriteFile takes a path relative to the directory, so the base and the backslash after it are
  // cut off.
  dir.WriteFile(deepFile.substr(dir.path().size() + 1));

  const struct {
    const char* label;
    std::string path;
    int ocrRelay;
    int profRelay;
  } cases[] = {
      {"file", file, 1, 1},
      {"directory", folder, 1, 0},
      {"missing", dir.Path("NONE.EXE"), 0, 0},
      {"file of 250 characters", deepFile, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(FileExists(c.path.c_str(), kOcrRelayPathRules), c.ocrRelay);
    EXPECT_EQ(FileExists(c.path.c_str(), kProfRelayPathRules), c.profRelay);
  }
  EXPECT_EQ(FileExists(nullptr), 0);
}

// A profile text is taken whole or not at all, and never written past the
// caller's room.
TEST(ReadWholeProfileString, TakesATextThatFitsAndRefusesALongerOne) {
  ScratchDirectory dir;
  devkit::ScratchProfileFile profile(dir, "whole.ini");
  static const struct {
    const char* label;
    size_t length;  // of the stored text
    size_t bufferSize;  // the caller's buffer, in bytes
    bool taken;
  } cases[] = {
      {"empty", 0, 129, false},
      {"128 in 129", 128, 129, true},
      {"129 in 129", 129, 129, false},
      {"259 in 260", 259, 260, true},
      {"260 in 260", 260, 260, false},
      {"10 KB in 260", 10240, 260, false},
      {"1 in 1", 1, 1, false},
      {"room above the helper's own", 10, 261, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string text(c.length, 'w');
    ASSERT_TRUE(profile.Set("Section", "Entry", text));
    GuardedReadBuffer out(c.bufferSize);
    const size_t length =
        ReadWholeProfileString("Section", "Entry", out.data(), out.size(), profile.path().c_str());
    EXPECT_EQ(length, c.taken ? c.length : 0u);
    EXPECT_EQ(out.text(), c.taken ? text : "");
    EXPECT_TRUE(out.GuardsIntact());
  }
  GuardedReadBuffer missing(16);
  EXPECT_EQ(ReadWholeProfileString("Section", "None", missing.data(), missing.size(),
                                   profile.path().c_str()),
            0u);
  EXPECT_EQ(missing.text(), "");
  EXPECT_EQ(ReadWholeProfileString("Section", "Entry", nullptr, 16, profile.path().c_str()), 0u);
}

// The room is for the text, not for the outer quotes that the read drops: a
// quoted text one character too long is refused, not taken cut.
TEST(ReadWholeProfileString, RoomIsForTheTextNotItsQuotes) {
  ScratchDirectory dir;
  devkit::ScratchProfileFile profile(dir, "quoted.ini");
  static const struct {
    const char* label;
    size_t length;  // of the text inside the quotes
    size_t bufferSize;
    bool taken;
  } cases[] = {
      {"128 in 129", 128, 129, true},
      {"129 in 129", 129, 129, false},
      {"259 in 260", 259, 260, true},
      {"260 in 260", 260, 260, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string text(c.length, 'q');
    ASSERT_TRUE(profile.Set("Section", "Entry", "\"" + text + "\""));
    GuardedReadBuffer out(c.bufferSize);
    const WholeProfileText read =
        ReadWholeProfileText("Section", "Entry", out.data(), out.size(), profile.path().c_str());
    EXPECT_EQ(read.length, c.taken ? c.length : 0u);
    EXPECT_EQ(read.longer, !c.taken);
    EXPECT_EQ(out.text(), c.taken ? text : "");
    EXPECT_TRUE(out.GuardsIntact());
  }
}

// What the system's own write and read of a profile entry change, and the
// form that keeps each text: written by WriteWholeProfileString, it reads
// back exactly.
TEST(WriteWholeProfileString, WrittenTextsReadBackExactly) {
  using profile_text::ValueForm;
  ScratchDirectory dir;
  devkit::ScratchProfileFile profile(dir, "texts.ini");
  const char* file = profile.path().c_str();
  const std::string longest(kWholeProfileTextSize - 1, 'w');
  std::string longestQuoted = longest;
  longestQuoted.front() = longestQuoted.back() = '\'';
  const struct {
    const char* label;
    std::string text;
    ValueForm form;
  } cases[] = {
      {"plain", "c:\\tools\\wp.exe", ValueForm::kAsItIs},
      {"inner blanks", "c:\\w p.exe /x", ValueForm::kAsItIs},
      {"empty", "", ValueForm::kAsItIs},
      {"quoted program, quoted argument", "\"c:\\w p.exe\" \"/x\"", ValueForm::kInQuotes},
      {"in double quotes", "\"c:\\w p.exe\"", ValueForm::kInQuotes},
      {"in single quotes", "'c:\\wp.exe'", ValueForm::kInQuotes},
      {"two quotes", "\"\"", ValueForm::kInQuotes},
      {"quotes that differ", "\"c:\\wp.exe'", ValueForm::kAsItIs},
      {"lone quote", "\"", ValueForm::kAsItIs},
      {"opening quote only", "\"c:\\w p.exe", ValueForm::kAsItIs},
      {"closing quote only", "c:\\w p.exe\"", ValueForm::kAsItIs},
      {"blanks around", "  c:\\wp.exe  ", ValueForm::kInQuotes},
      {"leading blank", " wp.exe", ValueForm::kInQuotes},
      {"trailing tab", "wp.exe\t", ValueForm::kInQuotes},
      {"vertical tab and form feed", "\vwp.exe\f", ValueForm::kInQuotes},
      {"end-of-file mark", "wp.exe\x1a", ValueForm::kInQuotes},
      {"blanks only", "   ", ValueForm::kInQuotes},
      {"blank outside quotes", " 'wp' ", ValueForm::kInQuotes},
      {"no-break space", "wp.exe\xa0", ValueForm::kAsItIs},
      {"longest, in quotes", longestQuoted, ValueForm::kInQuotes},
      {"line feed", "wp.exe\n[IniTextLink]", ValueForm::kNotKept},
      {"carriage return", "wp.exe\rx=1", ValueForm::kNotKept},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(profile_text::FormToKeep(c.text.c_str()), c.form);
    ASSERT_TRUE(profile.Set("Section", "Entry", "before"));
    if (c.form == ValueForm::kNotKept) {
      EXPECT_FALSE(WriteWholeProfileString("Section", "Entry", c.text.c_str(), file));
      EXPECT_EQ(devkit::ReadProfileEntry(file, "Section", "Entry"), "before");
      continue;
    }
    // The system's own pair changes exactly the texts that need the quotes.
    ASSERT_TRUE(profile.Set("Section", "Entry", c.text));
    EXPECT_EQ(devkit::ReadProfileEntry(file, "Section", "Entry") == c.text,
              c.form == ValueForm::kAsItIs);

    ASSERT_TRUE(WriteWholeProfileString("Section", "Entry", c.text.c_str(), file));
    char out[kWholeProfileTextSize];
    EXPECT_EQ(ReadWholeProfileString("Section", "Entry", out, sizeof(out), file), c.text.size());
    EXPECT_EQ(std::string(out), c.text);
  }
  // Longer than any whole read takes, and no text at all: nothing written.
  ASSERT_TRUE(profile.Set("Section", "Entry", "before"));
  EXPECT_FALSE(WriteWholeProfileString("Section", "Entry", (longest + "w").c_str(), file));
  EXPECT_FALSE(WriteWholeProfileString("Section", "Entry", nullptr, file));
  EXPECT_EQ(devkit::ReadProfileEntry(file, "Section", "Entry"), "before");
}

// The names under which the profile functions find a section, checked
// against the system's own read of an entry.
TEST(SameSectionName, TrimsAndFoldsAsTheProfileFunctions) {
  ScratchDirectory dir;
  devkit::ScratchProfileFile profile(dir, "sections.ini");
  ASSERT_TRUE(profile.Set("IniTextLink", "noun", "List"));
  static const struct {
    const char* name;
    bool same;
  } cases[] = {
      {"IniTextLink", true},
      {"initextlink", true},
      {" IniTextLink", true},
      {"IniTextLink\t", true},
      {" \tIniTEXTLink\t ", true},
      {"\v\fIniTextLink\r\n", true},
      {"\x1aIniTextLink", true},
      {"Ini TextLink", false},
      {"IniTextLinks", false},
      {"IniTextLin", false},
      {"\xa0IniTextLink", false},
      {"", false},
      {"  ", false},
  };
  const LeadBytes& lead = SystemLeadBytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(profile_text::SameSectionName(c.name, "IniTextLink", lead), c.same);
    EXPECT_EQ(profile_text::SameSectionName("IniTextLink", c.name, lead), c.same);
    EXPECT_EQ(devkit::ReadProfileEntry(profile.path(), c.name, "noun") == "List", c.same);
  }
  EXPECT_TRUE(profile_text::SameSectionName(" a\t", "A ", lead));
  EXPECT_FALSE(profile_text::SameSectionName(nullptr, "IniTextLink", lead));
  EXPECT_FALSE(profile_text::SameSectionName("IniTextLink", nullptr, lead));

  // Names whose bytes differ only in a letter's case at a trail byte's place
  // ("\x83\x41" and "\x83\x61"): two characters of code page 932, which
  // its profile functions tell apart, but one name in a single-byte code
  // page, where they are a character and a letter. Each code page's answer
  // is the system's own.
  ASSERT_TRUE(profile.Set("\x83\x41", "noun", "Trail"));
  const bool systemSame = devkit::ReadProfileEntry(profile.path(), "\x83\x61", "noun") == "Trail";
  EXPECT_EQ(profile_text::SameSectionName("\x83\x41", "\x83\x61", lead), systemSame);
  EXPECT_FALSE(profile_text::SameSectionName("\x83\x41", "\x83\x61", kCodePage932));
  EXPECT_TRUE(profile_text::SameSectionName("\x83\x41", "\x83\x61", kSingleByteCodePage));
}

TEST(ToShortPath, ShortensExistingPathsAndDropsTheQuotes) {
  ScratchDirectory dir;
  std::string program = dir.WriteFile("Long Program Dir\\Long Tool Name.exe");
  std::string shortForm = devkit::ShortPathOf(program);
  ASSERT_FALSE(shortForm.empty());
  ASSERT_EQ(shortForm.find(' '), std::string::npos);
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {program, shortForm},
      {"\"" + program + "\"", shortForm},
      {"\"C:\\no such dir\\x.exe\"", "\"C:\\no such dir\\x.exe"},
      {"C:\\no such dir\\x.exe", "C:\\no such dir\\x.exe"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    char text[260];
    ASSERT_TRUE(snprintf(text, sizeof(text), "%s", c.input.c_str()) >= 0);
    ToShortPath(text, sizeof(text));
    EXPECT_EQ(std::string(text), c.expected);
  }
}

class Association : public ::testing::Test {
 protected:
  ScratchDirectory dir_;
  std::string tool_ = dir_.WriteFile("TOOL.EXE");
  std::string other_ = dir_.WriteFile("OTHER.EXE");
  std::string longTool_ = dir_.WriteFile("Long Program Dir\\Long Tool Name.exe");
  // In a double-byte code page the class name ends in a character whose
  // second byte is a backslash: it is still a class name, not a key path.
  std::string className_ =
      devkit::UniqueName("DlCatalogClass") + testkit::NamesOfThisCodePage().backslashTrail;
  ScratchKey class_{HKEY_CLASSES_ROOT, className_};
};

TEST_F(Association, FindsTheExistingRegisteredProgram) {
  const std::string missing = dir_.Path("MISSING.EXE");
  static const struct {
    const char* label;
    const char* server;   // "\protocol\StdFileEditing\server", nullptr: not registered
    const char* command;  // "\shell\open\command"
    int ocrRelay;
    const char* ocrProgram;  // "tool", "short", "other", "dir" or ""
    int profRelay;
    const char* profProgram;
  } cases[] = {
      {"command with arguments", nullptr, "{tool} /p \"%1\"", 1, "tool", 1, "tool"},
      {"quoted command with arguments", nullptr, "\"{long}\" /p \"%1\"", 1, "short", 0, ""},
      {"server", "{tool}", nullptr, 1, "tool", 1, "tool"},
      {"server before command", "{other}", "{tool} %1", 1, "other", 1, "other"},
      {"missing server, then command", "{missing}", "{tool} %1", 1, "tool", 1, "tool"},
      {"registered file missing", nullptr, "{missing} %1", 0, "", 0, ""},
      {"a directory registered", nullptr, "{dir}", 1, "dir", 0, ""},
      {"nothing registered", nullptr, nullptr, 0, "", 0, ""},
  };
  const std::vector<std::pair<std::string, std::string>> tokens = {{"{tool}", tool_},
                                                                   {"{other}", other_},
                                                                   {"{long}", longTool_},
                                                                   {"{missing}", missing},
                                                                   {"{dir}", dir_.path()}};
  auto expand = [&](const std::string& text) { return testkit::ExpandTokens(text, tokens); };
  auto program = [&](const std::string& which) {
    if (which == "tool") return devkit::ShortPathOf(tool_);
    if (which == "short") return devkit::ShortPathOf(longTool_);
    if (which == "other") return devkit::ShortPathOf(other_);
    if (which == "dir") return devkit::ShortPathOf(dir_.path());
    return std::string();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchKey entry{HKEY_CLASSES_ROOT, className_};
    if (c.server) {
      ASSERT_TRUE(entry.SetString("", expand(c.server), "protocol\\StdFileEditing\\server"));
    }
    if (c.command) {
      ASSERT_TRUE(entry.SetString("", expand(c.command), "shell\\open\\command"));
    }

    GuardedReadBuffer out(260);
    EXPECT_EQ(FindAssociatedProgram(className_.c_str(), out.data(), out.size()), c.ocrRelay);
    EXPECT_EQ(out.text(), program(c.ocrProgram));
    GuardedReadBuffer profOut(260);
    EXPECT_EQ(FindAssociatedProgram(className_.c_str(), profOut.data(), profOut.size(),
                                    kProfRelayPathRules),
              c.profRelay);
    // profrelay keeps the registered spelling of the path.
    std::string profExpected = c.profRelay ? expand(std::string("{") + c.profProgram + "}") : "";
    EXPECT_EQ(profOut.text(), profExpected);
    EXPECT_TRUE(out.GuardsIntact() && profOut.GuardsIntact());
  }
}

TEST_F(Association, TakesAKeyPathsOwnValue) {
  ASSERT_TRUE(class_.SetString("", tool_ + " -x", "custom"));
  ASSERT_TRUE(class_.SetString("", other_, "shell\\open\\command"));
  const std::string keyPath = className_ + "\\custom";
  char out[260];
  EXPECT_EQ(FindAssociatedProgram(keyPath.c_str(), out, sizeof(out)), 1);
  EXPECT_EQ(std::string(out), devkit::ShortPathOf(tool_));
  // A plain class name does not read its own default value.
  ASSERT_TRUE(class_.SetString("", tool_));
  EXPECT_EQ(FindAssociatedProgram(className_.c_str(), out, sizeof(out)), 1);
  EXPECT_EQ(std::string(out), devkit::ShortPathOf(other_));
}

TEST_F(Association, RefusesClassNamesTooLongForTheKeyText) {
  for (size_t length : {kMaxClassNameLength, kMaxClassNameLength + 1}) {
    SCOPED_TRACE(length);
    std::string name = className_ + std::string(length - className_.size(), 'x');
    ScratchKey longClass{HKEY_CLASSES_ROOT, name};
    ASSERT_TRUE(longClass.SetString("", tool_, "shell\\open\\command"));
    GuardedReadBuffer out(260, 'Q');
    EXPECT_EQ(FindAssociatedProgram(name.c_str(), out.data(), out.size()),
              length == kMaxClassNameLength ? 1 : 0);
    if (length > kMaxClassNameLength) {
      EXPECT_EQ(out.text(), "");
    }
  }
}

TEST_F(Association, RefusesAValueLargerThanTheBuffer) {
  ASSERT_TRUE(class_.SetString("", tool_ + " /with /some /arguments", "shell\\open\\command"));
  GuardedReadBuffer out(tool_.size() + 4);
  EXPECT_EQ(FindAssociatedProgram(className_.c_str(), out.data(), out.size()), 0);
  EXPECT_EQ(out.text(), "");
  EXPECT_TRUE(out.GuardsIntact());
  EXPECT_EQ(FindAssociatedProgram(nullptr, out.data(), out.size()), 0);
}

}  // namespace

namespace {

// --- A section read once ------------------------------------------------------

// Files written as they stand, for what the profile functions make of their
// lines: blanks, quotes, comments, keys of other case, twice the same key,
// empty values, lines without "=", long lines, twice the same section.
const char* const kSectionFiles[] = {
    "[Link]\r\nnoun = Spaced Noun  \r\nexe_name=\"c:\\w p.exe\" \"/x\"\r\n; comment=1\r\n"
    "dir_type=2\r\nDIR_TYPE=3\r\nicon='single'\r\nicon_normal=\r\nicon_selected\r\n"
    "  check_file  =  a.txt\r\nini_section=\"quoted\"\r\nini_dir_key=\"abc\r\n"
    "reg_key\t=\t.rtf\t\r\nCreatedBySnapLink=0x10\r\nNoun=other case\r\n",
    "[Link]\r\nnoun=first\r\n[Other]\r\nexe_name=other.exe\r\n[link]\r\nnoun=second\r\n"
    "exe_name=second.exe\r\n",
    "[Link]\r\nnoequals\r\nnoequals=x\r\ntext_format_tokens=$rtf, $rich\r\n"
    "OCRVendor=a=b\r\nDocumentFormat=''\r\nDisplayIcon=\"1\"\r\nWordProcessor=\"\"\"\r\n"
    "dir_type= -7 \r\nicon=APP#128\r\n",
    // Values at and past the rooms of 129 and 260 bytes, plain and quoted.
    "[Link]\r\nnoun={128}\r\nexe_name={259}\r\nicon={129}\r\nreg_key=\"{128}\"\r\n"
    "ini_section=\"{129}\"\r\ncheck_file=\"{127}\"\r\nWordProcessor={260}\r\n",
    "[Link]\r\n",
    "[Other]\r\nnoun=not this one\r\n",
};

// "{n}" stands for n letters.
std::string Expanded(const char* pattern) {
  std::string out;
  for (const char* at = pattern; *at != '\0'; ++at) {
    if (*at == '{') {
      const size_t count = strtoul(at + 1, nullptr, 10);
      out += std::string(count, 'w');
      at = strchr(at, '}');
    } else {
      out += *at;
    }
  }
  return out;
}

// Every entry the module reads of a link's section, with its room.
const struct {
  const char* key;
  size_t room;
} kModuleEntries[] = {
    {"noun", 129},          {"exe_name", 260},      {"icon", 129},
    {"icon_normal", 129},   {"icon_selected", 129}, {"check_file", 260},
    {"upgrade_file", 260},  {"reg_key", 260},       {"ini_section", 260},
    {"ini_dir_key", 260},   {"text_format_tokens", 129}, {"OCRVendor", 129},
    {"DocumentFormat", 129}, {"WordProcessor", 260}, {"noequals", 129},
};
const char* const kNumberEntries[] = {"dir_type", "CreatedBySnapLink", "DisplayIcon", "noun"};

// Every entry the module reads of a section, read with the section held and
// without: the same answers.
void ExpectHeldAnswersAsEntryReads(const std::string& path) {
  for (const auto& e : kModuleEntries) {
    SCOPED_TRACE(e.key);
    char alone[kWholeProfileTextSize] = {};
    const WholeProfileText single = ReadWholeProfileText("Link", e.key, alone, e.room, path.c_str());
    HeldProfileSection held(path.c_str(), "Link");
    EXPECT_TRUE(held.held());
    char fromHeld[kWholeProfileTextSize] = {};
    const WholeProfileText once = ReadWholeProfileText("Link", e.key, fromHeld, e.room, path.c_str());
    EXPECT_EQ(once.length, single.length);
    EXPECT_EQ(once.longer, single.longer);
    EXPECT_STREQ(fromHeld, alone);
  }
  for (const char* key : kNumberEntries) {
    SCOPED_TRACE(key);
    const int single = ReadProfileInt("Link", key, 7, path.c_str());
    HeldProfileSection held(path.c_str(), "Link");
    EXPECT_EQ(ReadProfileInt("Link", key, 7, path.c_str()), single);
  }
  // The locator's marker files, cut to 20 bytes as the system cuts them.
  for (const char* key : {"check_file", "upgrade_file", "ini_dir_key"}) {
    SCOPED_TRACE(key);
    char alone[20] = {};
    ReadCutProfileString("Link", key, alone, sizeof(alone), path.c_str());
    HeldProfileSection held(path.c_str(), "Link");
    char fromHeld[20] = {};
    ReadCutProfileString("Link", key, fromHeld, sizeof(fromHeld), path.c_str());
    EXPECT_STREQ(fromHeld, alone);
  }
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
}

TEST(HeldProfileSection, AnswersEveryEntryAsTheSystemsOwnReadOfIt) {
  ScratchDirectory dir;
  for (size_t i = 0; i < std::size(kSectionFiles); ++i) {
    SCOPED_TRACE(i);
    ExpectHeldAnswersAsEntryReads(
        dir.WriteFile("section" + std::to_string(i) + ".ini", Expanded(kSectionFiles[i])));
  }
  SCOPED_TRACE("a file that is not there");
  ExpectHeldAnswersAsEntryReads(dir.Path("missing.ini"));
}

TEST(HeldProfileSection, ReadsOnceAndLetsGoWhenAnEntryIsWritten) {
  ScratchDirectory dir;
  devkit::ScratchProfileFile profile(dir, "once.ini");
  ASSERT_TRUE(profile.Set("Link", "noun", "Notes"));
  ASSERT_TRUE(profile.Set("Link", "icon", "200"));
  int entryReads = 0;
  using EntryRead = testkit::ImportHook<DWORD(LPCSTR, LPCSTR, LPCSTR, LPSTR, DWORD, LPCSTR)>;
  EntryRead count(GetModuleHandleA(nullptr), "kernel32.dll", "GetPrivateProfileStringA",
                  [&](EntryRead::Function original, LPCSTR section, LPCSTR key, LPCSTR fallback,
                      LPSTR out, DWORD size, LPCSTR file) {
                    ++entryReads;
                    return original(section, key, fallback, out, size, file);
                  });
  ASSERT_TRUE(count.active());
  HeldProfileSection held(profile.path().c_str(), "Link");
  ASSERT_TRUE(held.held());
  char noun[129] = {};
  EXPECT_EQ(ReadWholeProfileString("Link", "noun", noun, sizeof(noun), profile.path().c_str()), 5u);
  EXPECT_STREQ(noun, "Notes");
  EXPECT_EQ(ReadProfileInt("Link", "icon", 0, profile.path().c_str()), 200);
  EXPECT_EQ(entryReads, 0);
  // A write through the module's own helper: the held copy goes, the file's
  // new value is read.
  ASSERT_TRUE(WriteWholeProfileString("Link", "icon", "201", profile.path().c_str()));
  char icon[129] = {};
  ReadWholeProfileString("Link", "icon", icon, sizeof(icon), profile.path().c_str());
  EXPECT_STREQ(icon, "201");
  EXPECT_FALSE(held.held());
  // Sections the system's section read would take otherwise are not held.
  for (const char* name : {" Link", "Link ", ""}) {
    SCOPED_TRACE(name);
    HeldProfileSection other(profile.path().c_str(), name);
    EXPECT_FALSE(other.held());
  }
}

}  // namespace

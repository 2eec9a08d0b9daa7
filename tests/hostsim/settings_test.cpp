// The per-link settings store, the settings file path and the registry read.
#include "tests/hostsim/fake_link.h"

#include "devkit/scoped_registry.h"

namespace hostsim_test {
namespace {

using Settings = LinkTest;

// Fills buffers so that a stray write shows. Comparisons cast to unsigned char, because where
// plain char is signed the byte 0xBD reads as -67 and would not equal 189.
constexpr unsigned char kGuard = 0xBD;

TEST_F(Settings, ReadStringGivesStoredTextOrDefault) {
  HostSim_SetSettingString("Link A", "OCRVendor", "Vendor X");
  static const struct {
    const char* key;
    const char* name;
    const char* defaultText;
    const char* expected;
  } cases[] = {
      {"Link A", "OCRVendor", "dflt", "Vendor X"},
      {"link a", "ocrvendor", "dflt", "Vendor X"},  // keys and names ignore case
      {"Link A", "DocumentFormat", "dflt", "dflt"},
      {"Link B", "OCRVendor", "", ""},
      {"Link B", "OCRVendor", nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "/" + c.name);
    char buffer[260];
    // The fill holds no terminator, so the end of the text has to come from the call.
    memset(buffer, 'x', sizeof buffer);
    uint32_t size = sizeof buffer;
    link.Call(T().HostReadSettingString, c.key, c.name, c.defaultText, buffer, &size);
    EXPECT_STREQ(buffer, c.expected);
    // The size goes in by pointer but comes back unchanged; it is not replaced by the length of
    // the text.
    EXPECT_EQ(size, sizeof buffer);
  }
}

TEST_F(Settings, ReadStringIsCutToTheGivenSize) {
  HostSim_SetSettingString("k", "n", "abcdefgh");
  static const struct {
    // The size counts the terminator. Eight letters need 9; a size of 8 keeps seven letters, and 1
    // leaves only the zero.
    uint32_t size;
    const char* expected;
  } cases[] = {{9, "abcdefgh"}, {8, "abcdefg"}, {1, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    char buffer[16];
    memset(buffer, kGuard, sizeof buffer);
    uint32_t size = c.size;
    link.Call(T().HostReadSettingString, "k", "n", "", buffer, &size);
    EXPECT_STREQ(buffer, c.expected);
    // Bytes from the given size onward must be untouched. For size 1 that is offsets 1 to 15.
    for (uint32_t i = c.size; i < sizeof buffer; ++i) {
      EXPECT_EQ(static_cast<unsigned char>(buffer[i]), kGuard) << i;
    }
  }
  char untouched = static_cast<char>(kGuard);
  // With size 0 there is no room even for a terminator, so the call may write nothing at all.
  uint32_t zero = 0;
  link.Call(T().HostReadSettingString, "k", "n", "", &untouched, &zero);
  EXPECT_EQ(static_cast<unsigned char>(untouched), kGuard);
}

TEST_F(Settings, ReadIntGivesStoredNumberOrDefault) {
  HostSim_SetSettingInt("k", "DisplayIcon", 0);
  // Text that is not a number to its end gives the default: the row expects 1, not the leading 12.
  HostSim_SetSettingString("k", "Text", "12abc");
  HostSim_SetSettingString("k", "Negative", "-7");
  static const struct {
    const char* name;
    int expected;
  } cases[] = {{"DisplayIcon", 0}, {"Text", 1}, {"Negative", -7}, {"Missing", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A start value that no row expects, so a call that writes nothing is noticed.
    int value = 0x5EAD;
    link.Call(T().HostReadSettingInt, "k", c.name, 1, &value);
    EXPECT_EQ(value, c.expected);
  }
}

TEST_F(Settings, WritesAreReadBack) {
  link.Call(T().HostWriteSettingString, "Link", "OCRVendor", "Pkg");
  // Writing the same name again replaces the value, so the store holds 2 settings after three
  // writes.
  link.Call(T().HostWriteSettingString, "Link", "OCRVendor", "Pkg 2");
  link.Call(T().HostWriteSettingInt, "Link", "DisplayIcon", 0);
  EXPECT_EQ(HostSim_GetSettingCount(), 2u);
  char buffer[32];
  ASSERT_TRUE(HostSim_GetSettingString("Link", "OCRVendor", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "Pkg 2");
  int value = -1;
  ASSERT_TRUE(HostSim_GetSettingInt("Link", "DisplayIcon", &value));
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(HostSim_GetSettingString("Link", "WordProcessor", buffer, sizeof buffer));
  // A failed read also empties the buffer, which still held "Pkg 2" from the read above.
  EXPECT_STREQ(buffer, "");
}

TEST_F(Settings, SettingsFileIsSetOrNull) {
  const char* path = link.Call(T().HostGetSettingsFile);
  ASSERT_NE(path, nullptr);  // a default path
  EXPECT_NE(strstr(path, "HOSTSIM.INI"), nullptr);
  HostSim_SetSettingsFile("C:\\links\\settings.ini");
  EXPECT_STREQ(link.Call(T().HostGetSettingsFile), "C:\\links\\settings.ini");
  // Null is a setting of its own: the host then answers null and does not fall back to the default
  // path.
  HostSim_SetSettingsFile(nullptr);
  EXPECT_EQ(link.Call(T().HostGetSettingsFile), nullptr);
}

class RegQuery : public LinkTest {
 protected:
  static constexpr const char* kKey = "Software\\HostSimTest\\RegQuery";
  devkit::ScopedRegistryValue text_{HKEY_CURRENT_USER, kKey, "icon"};
  devkit::ScopedRegistryValue number_{HKEY_CURRENT_USER, kKey, "number"};
};

TEST_F(RegQuery, ReadsStringValuesThatFit) {
  ASSERT_TRUE(text_.SetString("abcdefg"));
  ASSERT_TRUE(number_.SetDword(7));
  static const struct {
    const char* value;
    // "abcdefg" takes 8 bytes with its terminator, so 8 is the smallest size that works. At 7 the
    // call answers 0 and leaves an empty text.
    uint32_t size;
    int result;
    const char* expected;
  } cases[] = {
      {"icon", 260, 1, "abcdefg"},
      {"icon", 8, 1, "abcdefg"},
      {"icon", 7, 0, ""},  // refused rather than cut
      {"number", 260, 0, ""},
      {"missing", 260, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " " + std::to_string(c.size));
    // Larger than the biggest size in the rows, 260, so the byte just past the given size exists
    // and can be checked.
    char buffer[300];
    memset(buffer, kGuard, sizeof buffer);
    EXPECT_EQ(link.Call(T().HostRegQueryString, HKEY_CURRENT_USER, kKey, c.value, buffer, c.size),
              c.result);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(static_cast<unsigned char>(buffer[c.size]), kGuard);
  }
  // Here the key itself is missing, not just a value under it; the answer is the same 0.
  char buffer[8] = "x";
  EXPECT_EQ(link.Call(T().HostRegQueryString, HKEY_CURRENT_USER, "Software\\HostSimTest\\None",
                      "icon", buffer, 8u),
            0);
}

}  // namespace
}  // namespace hostsim_test

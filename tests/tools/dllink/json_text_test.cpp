// dllink's JSON texts are UTF-8: the UTF-16 text the system makes of an
// ANSI text comes out as UTF-8 that reads back as the same characters, and
// a broken surrogate can never make the document invalid.
#include "tools/dllink/json_text.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonText, Utf16BecomesUtf8) {
  static const struct {
    std::u16string text;
    std::string utf8;
  } cases[] = {
      {u"", ""},
      {u"plain", "plain"},
      {u"caf\u00e9", "caf\xc3\xa9"},
      // 表 (932: 0x95 0x5C), a trail byte that is a backslash in the ANSI text.
      {u"\u8868", "\xe8\xa1\xa8"},
      {u"\u30dd\u30a2", "\xe3\x83\x9d\xe3\x82\xa2"},
      // A character beyond the basic plane, as a surrogate pair.
      {u"\U0001F600", "\xf0\x9f\x98\x80"},
      // Surrogates without their partner are no characters: U+FFFD each.
      {std::u16string(1, u'\xd800'), "\xef\xbf\xbd"},
      {std::u16string(1, u'\xdc00') + u"a", "\xef\xbf\xbd" "a"},
      {std::u16string(1, u'\xd83d') + u"x", "\xef\xbf\xbd" "x"},
      // Control characters stay as they are here; the JSON writer escapes them.
      {u"a\nb\x01", "a\nb\x01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    const std::string utf8 = json_text::Utf8FromUtf16(c.text);
    EXPECT_EQ(utf8, c.utf8);
    EXPECT_TRUE(json_text::IsValidUtf8(utf8));
  }
}

TEST(JsonText, OnlyWellFormedUtf8IsValid) {
  static const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"\xe8\xa1\xa8", true},
      {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF
      {"\x95\x5c", false},          // the 932 bytes of 表, not UTF-8
      {"\xe9", false},              // a Latin-1 byte
      {"\xc0\xaf", false},          // overlong '/'
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xe8\xa1", false},          // cut short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(json_text::IsValidUtf8(c.bytes), c.valid);
  }
}

TEST(JsonText, EveryUnitOfTheBasicPlaneGivesValidUtf8) {
  std::u16string all;
  for (char32_t unit = 1; unit <= 0xFFFF; ++unit) all += static_cast<char16_t>(unit);
  EXPECT_TRUE(json_text::IsValidUtf8(json_text::Utf8FromUtf16(all)));
}

}  // namespace

// The extension of a temporary OCR file: the first three characters of the
// format name's last token, or the caller's default when there is none.
#include <gtest/gtest.h>

#include <string>

#include "send/format_extension.h"

namespace {

TEST(FormatExtension, TakesTheLastTokenCutToThreeCharacters) {
  static const struct {
    const char* format;
    const char* expected;
    const LeadBytes* lead = &kSingleByteCodePage;
  } cases[] = {
      {"Rich Text Format (*.rtf)", "rtf"},  // the asterisk is a token of its own
      {"Word 6.0", "0"},
      {"ASCII Text", "Tex"},
      {"", "tmp"},
      {nullptr, "tmp"},
      {" .,;-=()[]{}", "tmp"},  // separators only
      {"Text (*.txt)   ", "txt"},
      {"Format{html}", "htm"},
      {"a=b", "b"},
      {"Document*", "Doc"},
      // In 932 a trail byte 0x5B ("[") or 0x7D ("}") separates nothing, and
      // three bytes hold one double-byte character, never half of another.
      {"Text (\x83[\x83}x)", "\x83[", &kCodePage932},
      {"Text (\x83[\x83}x)", "x", &kSingleByteCodePage},
      // Two double-byte characters do not fit in three bytes: one does.
      {"Rich \x95\\\x95\\", "\x95\\", &kCodePage932},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format ? c.format : "(null)");
    char ext[kExtensionSize + 1] = {'t', 'm', 'p', '\0', '\xbd'};
    FormatExtension(c.format, ext, *c.lead);
    EXPECT_STREQ(ext, c.expected);
    EXPECT_EQ(ext[kExtensionSize], '\xbd');
  }
}

TEST(FormatExtension, LooksOnlyAtTheFirst259Characters) {
  // The token beyond the work buffer's room is never seen; the cut one is.
  std::string name = "Plain " + std::string(kFormatNameWorkSize - 1 - 6, 'x') + " rtf";
  char ext[kExtensionSize] = "tmp";
  FormatExtension(name.c_str(), ext, kSingleByteCodePage);
  EXPECT_STREQ(ext, "xxx");
}

}  // namespace

// dllink's JSON strings: every byte a text can hold comes out as valid JSON
// that reads back as the same text.
#include "tools/dllink/json_text.h"

#include <gtest/gtest.h>

#include "tests/tools/dllink/dllink_run.h"

namespace {

TEST(JsonText, EscapesQuotesBackslashesAndControlCharacters) {
  static const struct {
    std::string text;
    const char* json;
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir\\file", R"("C:\\dir\\file")"},
      {"a\nb\r\tc", R"("a\nb\r\tc")"},
      {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
      {std::string(1, '\0'), R"("\u0000")"},
      {"\x7f", R"("\u007f")"},
      {"caf\xe9", R"("caf\u00e9")"},
      {"/ stays", R"("/ stays")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(json_text::String(c.text), c.json);
  }
}

TEST(JsonText, EveryByteReadsBackAsItself) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string json = "{\"text\":";
  json_text::AppendString(json, all);
  json += '}';
  auto parsed = dllinktest::ParseJson(json);
  ASSERT_TRUE(parsed) << json;
  EXPECT_EQ((*parsed)["text"].text, all);
}

}  // namespace

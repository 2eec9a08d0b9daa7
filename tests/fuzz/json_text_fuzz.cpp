// fuzz-sources: tools/dllink/json_text.cpp
//
// Asserts: whatever UTF-16 units a text holds (lone surrogates included),
// its UTF-8 form is valid UTF-8, so dllink's JSON documents always are; and
// a text without lone surrogates keeps one UTF-8 character per character.
#include <string>

#include "tests/fuzz/fuzz_input.h"
#include "tools/dllink/json_text.h"

namespace {

bool HasLoneSurrogate(const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return true;
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

size_t CharactersOf(const std::string& utf8) {
  size_t count = 0;
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

size_t CharactersOf(const std::u16string& text) {
  size_t count = 0;
  for (char16_t unit : text) count += unit < 0xDC00 || unit > 0xDFFF;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  const std::string utf8 = json_text::Utf8FromUtf16(text);
  Require(json_text::IsValidUtf8(utf8));
  if (!HasLoneSurrogate(text)) Require(CharactersOf(utf8) == CharactersOf(text));
  return 0;
}

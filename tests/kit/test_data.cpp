/*
 * Builds test inputs purely in memory: text with tokens expanded and bitmap bytes.
 */
#include "tests/kit/test_data.h"

namespace testkit {

std::string ExpandTokens(const std::string& text,
                         const std::vector<std::pair<std::string, std::string>>& tokens) {
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    bool replaced = false;
    for (const auto& [token, value] : tokens) {
      // Replaced text is not scanned again, so a value may contain tokens. A token must not be
      // empty, or pos would never move.
      if (text.compare(pos, token.size(), token) == 0) {
        out += value;
        pos += token.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[pos++];
  }
  return out;
}

std::vector<unsigned char> BmpBytes(uint32_t infoSize, size_t bitsBytes) {
  // At least four header bytes are reserved, so the size written at offset 14 fits even when
  // infoSize is smaller.
  size_t total = 14 + std::max<size_t>(infoSize, 4) + bitsBytes;
  std::vector<unsigned char> bytes(total, 0);
  auto put32 = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, static_cast<uint32_t>(total));
  put32(10, 14 + infoSize);
  put32(14, infoSize);
  for (size_t i = 14 + 4; i < total; ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  return bytes;
}

}  // namespace testkit

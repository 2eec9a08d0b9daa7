/*
 * Writes one 8-bit text byte by byte as a quoted JSON literal, so what it adds is plain ASCII
 * whatever the input holds.
 */
#include "tools/dllink/json_text.h"

namespace json_text {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, unsigned char byte) {
  out += "\\u00";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0f];
}

}  // namespace

void AppendString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // DEL (0x7f) is escaped too; 0x20 to 0x7e pass as they are.
        if (byte < 0x20 || byte >= 0x7f) {
          AppendUnicodeEscape(out, byte);
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

std::string String(std::string_view text) {
  std::string out;
  AppendString(out, text);
  return out;
}

}  // namespace json_text

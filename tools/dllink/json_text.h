// JSON for scripts: a text as a JSON string. Texts here are 8-bit ANSI, so
// a byte of 0x80 or more is written as the \u escape of the same number
// (its Latin-1 reading); control characters, quotes and backslashes are
// escaped. Only standard headers: this builds natively too.
#pragma once

#include <string>
#include <string_view>

namespace json_text {

// Appends text as a JSON string literal, quotes included.
void AppendString(std::string& out, std::string_view text);
std::string String(std::string_view text);

}  // namespace json_text

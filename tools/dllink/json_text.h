// Texts for dllink's JSON documents, which are UTF-8: the tool's texts are
// characters of the ANSI code page, turned into UTF-16 by the system and
// from there into UTF-8 here. Only standard headers: this builds natively
// too, for its fuzz target.
#pragma once

#include <string>
#include <string_view>

namespace json_text {

// The UTF-16 text as UTF-8. A surrogate without its partner is no
// character and becomes U+FFFD, so the result is always valid UTF-8.
std::string Utf8FromUtf16(std::u16string_view text);

// Whether the bytes are valid UTF-8 (no overlong form, no surrogate, nothing
// beyond U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace json_text

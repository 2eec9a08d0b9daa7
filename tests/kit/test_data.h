// Small builders of test inputs that touch no system state.
#pragma once

#include "frame/platform.h"

#include <string>
#include <utility>
#include <vector>

namespace testkit {

// text with every token of the table replaced by its value; at each place
// the first token of the table that matches wins.
std::string ExpandTokens(const std::string& text,
                         const std::vector<std::pair<std::string, std::string>>& tokens);

// A .bmp file's bytes: "BM", the size field, reserved words, the offset of
// the bits, then an information header of infoSize bytes and some bits.
std::vector<unsigned char> BmpBytes(uint32_t infoSize, size_t bitsBytes = 64);

}  // namespace testkit

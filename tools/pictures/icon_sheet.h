// The contact sheet of a module's link icons: every numbered icon group of
// the module file, loaded at 32 and 16 pixels as the module's own icon
// requests load it, drawn on white with its resource number beneath.
#pragma once

#include "frame/platform.h"

namespace pictures {

// The numbers of the module's numbered icon groups, in rising order.
std::vector<WORD> IconGroupNumbers(HMODULE module);

// True when both modules carry the same numbered icon groups, byte for byte
// in each group directory and each image it lists.
bool SameIcons(HMODULE first, HMODULE second);

// Draws the groups of `module` with `title` above them into a 24-bit BMP
// file. A group that yields no icon at a size shows "none" in its place.
// False when the sheet cannot be drawn or written.
bool WriteIconSheet(HMODULE module, const std::vector<WORD>& groups, const std::string& title,
                    const std::string& bmpPath);

}  // namespace pictures

// The pure side of the link icons: the grammar of icon and state-bitmap
// value texts and the table that converts old state-bitmap numbers
// (icons/icon_text.h), and the checks of .bmp, .ico and icon resource bytes
// (icons/icon_bytes.h). Nothing here touches the system.
#pragma once

#include "frame/platform.h"
#include "icons/icon_bytes.h"
#include "icons/icon_text.h"

// Only the low 16 bits of a number name a resource.
inline WORD ResourceNumber(uint32_t number) { return static_cast<WORD>(number & 0xFFFFu); }

// The version of icon images that the system's icon loaders are told.
inline constexpr DWORD kIconFormatVersion = 0x30000;

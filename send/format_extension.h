// The file extension for a document format name, shared by both modules to
// name their temporary OCR files: the first three characters of the name's
// last token. Only standard headers: this builds natively too.
#pragma once

#include <cstddef>

#include "frame/ansi_text.h"

// Room for an extension of three characters and its terminating zero.
inline constexpr size_t kExtensionSize = 4;
// The extension a caller starts from; kept when the name has no token.
inline constexpr char kDefaultExtension[] = "tmp";
// Characters that separate the tokens of a format name.
inline constexpr char kFormatNameSeparators[] = ".,;-=()[]{} ";
// At most this many characters of the name are looked at.
inline constexpr size_t kFormatNameWorkSize = 260;

// Writes the extension for documentFormat into ext (kExtensionSize bytes).
// ext holds the caller's default on entry; it stays when the name (null
// counts as "") has no token. The name is characters of the code page whose
// lead bytes `lead` gives: a trail byte is never a separator, and the three
// bytes never end in half a character.
void FormatExtension(const char* documentFormat, char* ext, const LeadBytes& lead);

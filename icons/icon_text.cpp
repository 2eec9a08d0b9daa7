/*
 * Classifies icon and state-bitmap value texts by their form alone: a number, an "APP#" program
 * icon or a file name with a given suffix. Loading resources and looking for files is left to the
 * callers, so nothing here keeps state or asks the system. Old bitmap numbers are converted in two
 * steps, FindLegacyIconRow for the row and FormatLegacyIcon for its text.
 */
#include "icons/icon_text.h"

#include <cstring>

#include "frame/bounded_text.h"

#include "frame/banned_calls.h"

namespace {

// Indexed by SpecKind, so the order must follow the enum's numbers.
constexpr const char* kSpecKindNames[kSpecKindCount] = {
    "SPEC_NONE",      "SPEC_OWN_BITMAP",      "SPEC_BITMAP_FILE",
    "SPEC_OWN_ICON",  "SPEC_PROGRAM_ICON_ID", "SPEC_PROGRAM_ICON_NAME",
    "SPEC_ICON_FILE", "SPEC_FILE_ICON_INDEX",
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const char* SpecKindName(int kind) {
  if (kind < 0 || kind >= kSpecKindCount) return "SPEC_?";
  return kSpecKindNames[kind];
}

bool IsBitmapKind(int kind) {
  return kind == SPEC_NONE || kind == SPEC_OWN_BITMAP || kind == SPEC_BITMAP_FILE;
}

bool IsIconKind(int kind) {
  return kind == SPEC_NONE || (kind >= SPEC_OWN_ICON && kind <= SPEC_FILE_ICON_INDEX);
}

int IconRequestWidth(uint32_t request) {
  if (request == kIconRequestSmall) return kSmallIconWidth;
  if (request == kIconRequestLarge) return kLargeIconWidth;
  return 0;
}

uint32_t ParseResourceNumber(const char* text) {
  if (text == nullptr) return 0;
  uint32_t value = 0;
  for (const char* p = text; *p; ++p) {
    if (!IsDigit(*p)) return 0;
    // "4294967297" wraps to 1, and "4294967296" to 0, which then reads as no number.
    value = value * 10u + static_cast<uint32_t>(*p - '0');
  }
  return value;
}

int IsAllDigits(const char* text) {
  if (text == nullptr) return 1;
  return HasNonDigit(text) ? 0 : 1;
}

bool HasNonDigit(const char* text) {
  for (const char* p = text; p && *p; ++p) {
    if (!IsDigit(*p)) return true;
  }
  return false;
}

bool IsFileSpecWithSuffix(const char* spec, const char* suffix, const LeadBytes& lead) {
  if (spec == nullptr) return false;
  size_t length = strlen(spec);
  size_t suffixLength = strlen(suffix);
  // ".bmp" alone has 4 bytes and is refused; "a.bmp" goes on with start at 1.
  if (length <= 4 || length < suffixLength) return false;
  // The suffix starts a character: its point is no trail byte.
  const size_t start = length - suffixLength;
  if (ansi::FitLength(spec, start, lead) != start) return false;
  return ansi::StartsWithFolded(spec + start, suffix, suffixLength);
}

bool HasProgramIconPrefix(const char* spec) {
  return spec != nullptr && strlen(spec) >= kProgramIconPrefixLength &&
         ansi::StartsWithFolded(spec, kProgramIconPrefix, kProgramIconPrefixLength);
}

bool IsBareName(const char* spec, const LeadBytes& lead) {
  return spec != nullptr && ansi::Find(spec, '\\', lead) == nullptr;
}

void RemoveProgramIconPrefix(char* spec) {
  if (!HasProgramIconPrefix(spec)) return;
  size_t rest = strlen(spec + kProgramIconPrefixLength);
  // The two ranges can overlap, hence memmove. For "APP#128" it moves 4 bytes, "128" and its
  // terminator.
  memmove(spec, spec + kProgramIconPrefixLength, rest + 1);
}

const LegacyIconRow kLegacyIconTable[kLegacyIconRowCount + 1] = {
    {106, 105, 201},  {108, 107, 202}, {110, 109, 203},   {112, 111, 204}, {114, 113, 200},
    {116, 115, 200},  {118, 117, 206}, {120, 119, 207},   {122, 121, 208}, {124, 123, 209},
    {126, 125, -128}, {128, 127, -1},  {130, 129, -257},  {132, 131, 213}, {134, 133, 214},
    {136, 135, 215},  {138, 137, 216}, {140, 139, -1000}, {142, 141, 218}, {0, 0, 0},
};

// Both numbers are tested row by row, so an earlier row that matches by its normal bitmap wins
// over a later one that matches by its selected bitmap: normal 106 with selected 107 gives the row
// of 201.
const LegacyIconRow* FindLegacyIconRow(int normal, int selected) {
  for (const LegacyIconRow* row = kLegacyIconTable; row->icon != 0; ++row) {
    if (selected == row->selectedBitmap || normal == row->normalBitmap) return row;
  }
  return nullptr;
}

bool FormatLegacyIcon(int icon, char* out, size_t capacity) {
  // Negated as unsigned: the lowest int has no positive int of its own.
  if (icon < 0) return text::Format(out, capacity, "APP#%u", 0u - static_cast<unsigned>(icon));
  return text::Format(out, capacity, "%d", icon);
}


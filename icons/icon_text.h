// The grammar of icon and state-bitmap value texts and the table
// that converts old state-bitmap numbers. Only standard headers: this builds
// natively too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/ansi_text.h"

// The kind of an icon or state-bitmap value text, as a service
// record keeps it.
enum SpecKind : int {
  SPEC_NONE = 0,
  SPEC_OWN_BITMAP = 1,
  SPEC_BITMAP_FILE = 2,
  SPEC_OWN_ICON = 3,
  SPEC_PROGRAM_ICON_ID = 4,
  SPEC_PROGRAM_ICON_NAME = 5,
  SPEC_ICON_FILE = 6,
  SPEC_FILE_ICON_INDEX = 7,
};
inline constexpr int kSpecKindCount = 8;

// "SPEC_NONE" ... "SPEC_FILE_ICON_INDEX"; "SPEC_?" for a number out of range.
const char* SpecKindName(int kind);
bool IsBitmapKind(int kind);
bool IsIconKind(int kind);

inline constexpr int kDefaultLinkIcon = 200;         // DEFAULT_LINK_ICON
inline constexpr uint32_t kIconRequestSmall = 2048;  // ICON_REQUEST_SMALL
inline constexpr uint32_t kIconRequestLarge = 4096;  // ICON_REQUEST_LARGE
inline constexpr int kSmallIconWidth = 16;
inline constexpr int kLargeIconWidth = 32;
// 16 or 32 for the two icon requests, 0 for any other request.
int IconRequestWidth(uint32_t request);

inline constexpr char kProgramIconPrefix[] = "APP#";
inline constexpr size_t kProgramIconPrefixLength = sizeof(kProgramIconPrefix) - 1;
inline constexpr char kBitmapFileSuffix[] = ".bmp";
inline constexpr char kIconFileSuffix[] = ".ico";
inline constexpr char kIndexSeparator = '#';

// The decimal value of a text of digits only; 0 for the empty text and for
// any text with another character (so "0" is no number either). Digits
// beyond 32 bits wrap; only the low 16 bits name a resource.
uint32_t ParseResourceNumber(const char* text);
// 1 when every character is a digit, also for the empty text; else 0.
int IsAllDigits(const char* text);

// The texts below are characters of the code page whose lead bytes `lead`
// gives (frame/ansi_text.h).
//
// More than 4 bytes and ending in suffix, any letter case, the suffix
// starting a character.
bool IsFileSpecWithSuffix(const char* spec, const char* suffix, const LeadBytes& lead);
// Begins with "APP#", any letter case.
bool HasProgramIconPrefix(const char* spec);
// A bare name has no backslash (a trail byte 0x5C is none); it is completed
// with the utilities directory.
bool IsBareName(const char* spec, const LeadBytes& lead);
// Moves the text after the "APP#" prefix to the front.
void RemoveProgramIconPrefix(char* spec);
// True when the text holds a character that is not a digit.
bool HasNonDigit(const char* text);

// One row of the conversion of old state-bitmap numbers: a positive icon is
// an own icon resource, a negative one -n is group n of the program file.
struct LegacyIconRow {
  int normalBitmap;
  int selectedBitmap;
  int icon;
};
inline constexpr size_t kLegacyIconRowCount = 19;
// The 19 rows and the end row of zeros.
extern const LegacyIconRow kLegacyIconTable[kLegacyIconRowCount + 1];

// The first row whose selected bitmap equals `selected` or, failing that,
// whose normal bitmap equals `normal`; null when none does. The walk stops
// at the first row whose icon is 0.
const LegacyIconRow* FindLegacyIconRow(int normal, int selected);
// The "icon" value that replaces the row: "201", or "APP#128" for -128.
bool FormatLegacyIcon(int icon, char* out, size_t capacity);

// Format names scored against weighted tokens, and the search of a name
// list: the pure side of the choice of OCR package and document format. No
// system or host state and only standard headers, so this can be tested and
// fuzzed alone.
//
// Token text: tokens separated by runs of ',', ';' and ' '. A token that
// starts with '!' weighs -1 (the '!' is dropped); then a token that starts
// with '$' weighs 2 (the '$' is dropped); any other token weighs 1. Tokens
// and names are compared with A-Z lower-cased and nothing else folded. A
// name scores the sum of weight x number of places where the token occurs,
// overlapping places included. Names and tokens are characters of the code
// page whose lead bytes `lead` gives (frame/ansi_text.h): a trail byte is
// never lower-cased, and a token occurs only where a character starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "frame/ansi_text.h"

namespace format_matching {

// Token texts and names are matched in buffers of this size: at most 255
// characters of either are looked at.
inline constexpr size_t kMatchTextSize = 256;
inline constexpr size_t kMaxMatchedLength = kMatchTextSize - 1;

inline constexpr char kTokenSeparators[] = ", ;";
inline constexpr char kNegativePrefix = '!';
inline constexpr char kDoublePrefix = '$';
inline constexpr int kPlainWeight = 1;
inline constexpr int kNegativeWeight = -1;
inline constexpr int kDoubleWeight = 2;

struct Token {
  std::string_view text;  // without its prefixes; may be empty ("!" or "$" alone)
  int weight;
};

// Takes the next token off the front of rest (separators before it are
// skipped). False when only separators are left.
bool NextToken(std::string_view& rest, Token& token);

// The first kMaxMatchedLength bytes of source (null counts as ""; a cut
// never splits a character), letters A-Z to a-z and every other byte as it
// is (the C run-time's lower-casing in its default locale), into out.
void LoweredCopy(const char* source, char (&out)[kMatchTextSize], const LeadBytes& lead);

// Places in text where needle starts a character, overlapping ones included
// ("aa" occurs twice in "aaa"). An empty needle occurs nowhere.
size_t CountOccurrences(std::string_view text, std::string_view needle, const LeadBytes& lead);

// The score of a lower-cased name against a lower-cased token text. A token
// left empty by its prefixes adds nothing.
int ScoreName(std::string_view loweredName, std::string_view loweredTokens, const LeadBytes& lead);

struct FormatChoice {
  uint32_t index;
  int score;
};

// The first format of the null-ended list with the highest score above 0,
// or index 0 with score 0 when none scores above 0 (also for an empty or
// null list). The token text may be in any case; each name is matched on
// its first kMaxMatchedLength characters.
FormatChoice ChooseFormat(const char* const* formats, const char* tokenText, const LeadBytes& lead);

// How ListContains compares names.
enum class NameComparison {
  kBytes,   // byte for byte (ocrrelay)
  kSystem,  // lstrcmpA, the system's case-sensitive comparison (profrelay)
};

using NamesEqual = bool (*)(const char* a, const char* b);
// Byte for byte: NameComparison::kBytes.
bool EqualBytes(const char* a, const char* b);

// 1 when text equals a name of the null-ended list by `equal`, else 0; 0 as
// well when text or list is null.
int ListContainsBy(const char* text, const char* const* list, NamesEqual equal);

}  // namespace format_matching

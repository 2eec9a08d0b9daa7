// The choice of OCR package and document format, shared by both link
// modules. The host lists the packages it has and the formats of each; a
// record keeps the names it was given, and a name that is no longer offered
// is replaced: a package by the first one listed, a format by the one that
// scores best against weighted tokens.
//
// Token text: tokens separated by runs of ',', ';' and ' '. A token that
// starts with '!' weighs -1 (the '!' is dropped); then a token that starts
// with '$' weighs 2 (the '$' is dropped); any other token weighs 1. Tokens
// and names are compared with A-Z lower-cased and nothing else folded. A
// name scores the sum of weight x number of places where the token occurs,
// overlapping places included.
#pragma once

#include "frame/platform.h"
#include "frame/dialog_ids.h"
#include "services/owned_string.h"

// The setup page's combo boxes that the choice fills.
inline constexpr uint32_t kOcrPackageComboId = IDC_OCR_PACKAGE;
inline constexpr uint32_t kDocumentFormatComboId = IDC_DOCUMENT_FORMAT;

// Pure parts: no system or host state, so they can be tested and fuzzed alone.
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

// Letters A-Z to a-z, in place; every other byte stays as it is (the C
// run-time's lower-casing in its default locale).
void LowerAscii(char* text);

// The first kMaxMatchedLength characters of source (null counts as ""),
// lower-cased, into out.
void LoweredCopy(const char* source, char (&out)[kMatchTextSize]);

// Places in text where needle starts, overlapping ones included ("aa" occurs
// twice in "aaa"). An empty needle occurs nowhere.
size_t CountOccurrences(std::string_view text, std::string_view needle);

// The score of a lower-cased name against a lower-cased token text. A token
// left empty by its prefixes adds nothing.
int ScoreName(std::string_view loweredName, std::string_view loweredTokens);

struct FormatChoice {
  uint32_t index;
  int score;
};

// The first format of the null-ended list with the highest score above 0,
// or index 0 with score 0 when none scores above 0 (also for an empty or
// null list). The token text may be in any case; each name is matched on
// its first kMaxMatchedLength characters.
FormatChoice ChooseFormat(const char* const* formats, const char* tokenText);

// How ListContains compares names.
enum class NameComparison {
  kBytes,   // byte for byte (ocrrelay)
  kSystem,  // lstrcmpA, the system's case-sensitive comparison (profrelay)
};

// 1 when text equals a name of the null-ended list, else 0; 0 as well when
// text or list is null.
int ListContains(const char* text, const char* const* list,
                 NameComparison comparison = NameComparison::kBytes);

}  // namespace format_matching

// The host side of the choice, run by both modules' records.
namespace ocr_choice {

enum class TokenSet { kOwn, kBuiltIn };

// What a record gives the choice: its two names, whether it is the Any Word
// Processor service (scored with the built-in tokens only), how its lists
// are searched, and its own scoring of a format list with a token set (each
// module reads its token texts from its own place).
struct Subject {
  OwnedString& ocrPackage;
  OwnedString& documentFormat;
  bool anyWordProcessor;
  format_matching::NameComparison comparison;
  std::function<format_matching::FormatChoice(const char* const* formats, TokenSet set)> match;
};

// Scores formats with a token text as a record has read it: an empty text
// chooses index 0 with score 0 at once. The lower-cased text is kept in host
// memory while the formats are scored; when it cannot be kept the choice is
// index 0 with score 0 as well.
format_matching::FormatChoice MatchFormats(const char* const* formats, const char* tokenText);

// The token text a record scores a format list with, read into `room`
// bytes (at most kMatchTextSize): the built-in tokens of the module's string
// table for the built-in set and for the Any Word Processor service (which
// has no definition of its own), else what readOwn leaves in the buffer.
format_matching::FormatChoice MatchWithTokens(
    const char* const* formats, TokenSet set, bool anyWordProcessor, size_t room,
    const std::function<void(char* buffer, size_t room)>& readOwn);

// Brings the subject's package and format into line with the host's lists
// and, with a window, fills the page's two combo boxes with the current
// choices selected. 1 when the package had to be replaced and no name is
// left (also when the host then lists no formats for the empty name), else 0.
int Refresh(const Subject& subject, HWND window);

// RefreshOcrChoices of a record that has ocrPackage, documentFormat,
// isAnyWordProcessor and MatchDocumentFormat(formats, TokenSet, int* score).
template <class Record>
int RefreshRecord(Record& r, HWND window, format_matching::NameComparison comparison) {
  const Subject subject{r.ocrPackage, r.documentFormat, r.isAnyWordProcessor != 0, comparison,
                        [&r](const char* const* formats, TokenSet set) {
                          int score = 0;
                          uint32_t index = r.MatchDocumentFormat(formats, set, &score);
                          return format_matching::FormatChoice{index, score};
                        }};
  return Refresh(subject, window);
}

}  // namespace ocr_choice

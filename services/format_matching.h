// The choice of OCR package and document format, shared by both link
// modules. The host lists the packages it has and the formats of each; a
// record keeps the names it was given, and a name that is no longer offered
// is replaced: a package by the first one listed, a format by the one that
// scores best against weighted tokens (the scoring: services/format_tokens.h).
#pragma once

#include "frame/platform.h"
#include "frame/dialog_ids.h"
#include "frame/function_ref.h"
#include "services/format_tokens.h"
#include "services/owned_string.h"

// The setup page's combo boxes that the choice fills.
inline constexpr uint32_t kOcrPackageComboId = IDC_OCR_PACKAGE;
inline constexpr uint32_t kDocumentFormatComboId = IDC_DOCUMENT_FORMAT;

namespace format_matching {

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
  // Refers to the caller's scoring, which outlives the subject.
  FunctionRef<format_matching::FormatChoice(const char* const* formats, TokenSet set)> match;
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
format_matching::FormatChoice MatchWithTokens(const char* const* formats, TokenSet set,
                                              bool anyWordProcessor, size_t room,
                                              FunctionRef<void(char* buffer, size_t room)> readOwn);

// Brings the subject's package and format into line with the host's lists
// and, with a window, fills the page's two combo boxes with the current
// choices selected. 1 when the package had to be replaced and no name is
// left (also when the host then lists no formats for the empty name), else 0.
int Refresh(const Subject& subject, HWND window);

// RefreshOcrChoices of a record that has ocrPackage, documentFormat,
// isAnyWordProcessor and MatchDocumentFormat(formats, TokenSet, int* score).
template <class Record>
int RefreshRecord(Record& r, HWND window, format_matching::NameComparison comparison) {
  const auto match = [&r](const char* const* formats, TokenSet set) {
    int score = 0;
    uint32_t index = r.MatchDocumentFormat(formats, set, &score);
    return format_matching::FormatChoice{index, score};
  };
  const Subject subject{r.ocrPackage, r.documentFormat, r.isAnyWordProcessor != 0, comparison,
                        match};
  return Refresh(subject, window);
}

}  // namespace ocr_choice

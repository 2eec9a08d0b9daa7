// ocrrelay's choice of OCR package and document format: its records read
// their own tokens from the saved definition, the built-in tokens from the
// module's string table, and compare names byte for byte.
#include "services/ocr/link_service.h"

#include "catalog/registry_helpers.h"
#include "frame/link_frame.h"
#include "frame/string_ids.h"
#include "services/format_matching.h"

namespace {

using format_matching::FormatChoice;

// Both token texts are read into buffers of this size.
constexpr size_t kTokenTextSize = 256;
constexpr char kFormatTokensValue[] = "text_format_tokens";

void LoadBuiltInTokens(char (&tokens)[kTokenTextSize]) {
  if (LoadStringA(link_frame::ModuleInstance(), IDS_TEXT_FORMAT_TOKENS, tokens,
                  static_cast<int>(sizeof(tokens))) <= 0) {
    tokens[0] = '\0';
  }
}

// A definition name too long for its key path has no tokens to read; it
// scores like a definition without any.
void ReadDefinitionTokens(const char* definition, char (&tokens)[kTokenTextSize]) {
  tokens[0] = '\0';
  char keyPath[kFlowLinkKeyPathSize];
  if (!FlowLinkKeyPath(kTextCategory, definition, keyPath, sizeof(keyPath))) return;
  ReadLinkString(keyPath, kFormatTokensValue, "", tokens, sizeof(tokens));
}

}  // namespace

uint32_t LinkService::MatchDocumentFormat(const char* const* formats, FormatTokens tokens,
                                          int* score) const {
  char tokenText[kTokenTextSize] = {};
  // The Any Word Processor service has no definition: its own tokens are the
  // built-in ones.
  if (tokens == FormatTokens::kBuiltIn || isAnyWordProcessor != 0) {
    LoadBuiltInTokens(tokenText);
  } else {
    ReadDefinitionTokens(keyName.c_str(), tokenText);
  }
  FormatChoice choice = ocr_choice::MatchFormats(formats, tokenText);
  if (score != nullptr) *score = choice.score;
  return choice.index;
}

int LinkService::RefreshOcrChoices(HWND window) {
  const ocr_choice::Subject subject{
      ocrPackage, documentFormat, isAnyWordProcessor != 0, format_matching::NameComparison::kBytes,
      [this](const char* const* formats, ocr_choice::TokenSet set) {
        int score = 0;
        uint32_t index = MatchDocumentFormat(
            formats, set == ocr_choice::TokenSet::kBuiltIn ? FormatTokens::kBuiltIn : FormatTokens::kOwn,
            &score);
        return FormatChoice{index, score};
      }};
  return ocr_choice::Refresh(subject, window);
}

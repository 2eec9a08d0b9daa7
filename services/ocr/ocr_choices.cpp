// ocrrelay's choice of OCR package and document format: its records read
// their own tokens from the saved definition and compare names byte for byte.
#include "services/ocr/link_service.h"

#include "catalog/definition_values.h"
#include "catalog/registry_helpers.h"
#include "services/format_matching.h"

namespace {


// A definition name too long for its key path has no tokens to read; it
// scores like a definition without any.
void ReadDefinitionTokens(const char* definition, char* tokens, size_t room) {
  tokens[0] = '\0';
  char keyPath[kFlowLinkKeyPathSize];
  if (!FlowLinkKeyPath(kTextCategory, definition, keyPath, sizeof(keyPath))) return;
  ReadLinkString(keyPath, kFormatTokensValue, "", tokens, room);
}

}  // namespace

namespace ocrrelay {

uint32_t LinkService::MatchDocumentFormat(const char* const* formats, FormatTokens tokens,
                                          int* score) const {
  format_matching::FormatChoice choice = ocr_choice::MatchWithTokens(
      formats, tokens, isAnyWordProcessor != 0, kFormatTokensTextSize,
      [this](char* buffer, size_t room) { ReadDefinitionTokens(keyName.c_str(), buffer, room); });
  if (score != nullptr) *score = choice.score;
  return choice.index;
}

int LinkService::RefreshOcrChoices(HWND window) {
  return ocr_choice::RefreshRecord(*this, window, format_matching::NameComparison::kBytes);
}

}  // namespace ocrrelay

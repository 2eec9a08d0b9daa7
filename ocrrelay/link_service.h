// ocrrelay's link service record: one per saved link definition, or the
// built-in "Any Word Processor" service. It owns its host service and its
// text buffers (held by the host's memory services).
#pragma once

#include "catalog/app_locator.h"
#include "frame/link_abi.h"
#include "frame/platform.h"
#include "services/format_matching.h"
#include "services/link_record.h"
#include "services/owned_string.h"
#include "services/service_caps.h"

namespace ocrrelay {

inline constexpr char kAnyWordProcessorKey[] = "_AnyWP";
// A creation's error text holds the locator's diagnostic.
inline constexpr size_t kErrorTextSize = kLocatorErrorTextSize;
inline constexpr size_t kSettingTextSize = 260;
// A definition's "text_format_tokens" are read into this room.
inline constexpr size_t kFormatTokensTextSize = 256;

class LinkService : public ::LinkService {
 public:
  LinkService() = default;
  virtual ~LinkService();
  LinkService(const LinkService&) = delete;
  LinkService& operator=(const LinkService&) = delete;

  int CreateFromDefinition(const char* name);
  int CreateAnyWordProcessor();
  // Destroys the host service and frees the texts' host memory: after it,
  // destroying the record calls the host no more.
  void ReleaseHostParts();
  int ChooseIcons(const char* keyPath);
  void ShowLinkProblem(UINT stringId, const char* text) const;

  // Choice of OCR package and document format.
  using FormatTokens = ocr_choice::TokenSet;
  int RefreshOcrChoices(HWND window);
  uint32_t MatchDocumentFormat(const char* const* formats, FormatTokens tokens, int* score) const;

  // The setup page (services/setup_page.h): the room of its combo box
  // reads, and where its values go: the host settings under keyName.
  static constexpr size_t kComboTextSize = kSettingTextSize;
  void SaveSetupSettings() const;

  // Image suitability checks before OCR (ocrrelay/image_checks.cpp).
  int CheckResolutions(const ItemRef* items, uint32_t count) const;
  int CheckBlackAndWhite(const ItemRef* items, uint32_t count) const;

  // The send (ocrrelay/send_items.cpp): 0 when the word processor was started,
  // 2 otherwise. MakeOcrFileName writes a free temporary OCR file name into
  // out (260 bytes) and returns 1, or leaves "" and returns 0.
  int SendItems(ItemRef* items, uint32_t count);
  int MakeOcrFileName(char* out) const;

  LinkService* next = nullptr;
  uint32_t serviceHandle = 0;
  int32_t displayIcon = 1;
  int32_t isAnyWordProcessor = 0;
  int16_t setupResult = 0;
  OwnedString ocrPackage;
  OwnedString documentFormat;
  OwnedString wordProcessor;
  int32_t sendBusy = 1;
  int32_t dirType = 1;
  OwnedString keyName;
  OwnedString linkName;
  OwnedString iconSpec;
  OwnedString iconNormalSpec;
  OwnedString iconSelectedSpec;
  int32_t iconNormalKind = 0;
  int32_t iconSelectedKind = 0;
  int32_t iconKind = 0;
  int32_t createdBySnapLink = 0;
  RecordInUse inUse;

 private:
  // The creations themselves; errorText (kErrorTextSize bytes) says why one
  // ended without a service.
  int CreateFromKey(const char* name, char* errorText);
  int CreateAnyWordProcessor(char* errorText);
  int LoadCommonSettings(const char* key, const char* name, char* errorText);
  int RegisterWithHost(char* errorText);
  int LoadHostString(const char* setting, OwnedString& field);
  // Steps of the send: the maker's-package test, and everything up to the
  // start of the word processor, naming the temporary file in path.
  bool UsesMakersOcr() const;
  struct SendState;
  int RunSend(ItemRef* items, uint32_t count, SendState& send);
};

void TraceCreationResult(int result, const char* name, const char* errorText);

}  // namespace ocrrelay

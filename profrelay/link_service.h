// profrelay's link service record: one per link section of the host's
// profile file, and the built-in "Any Word Processor" service. Beside the
// fields that ocrrelay's record has, it holds its word processor in itself
// and the list of the word processors it started (process_watch.h).
#pragma once

#include "catalog/app_locator.h"
#include "frame/link_abi.h"
#include "frame/platform.h"
#include "services/format_matching.h"
#include "services/link_record.h"
#include "services/owned_string.h"
#include "services/service_caps.h"
#include "send/send_steps.h"

struct ProcessRecord;

namespace profrelay {

// The host's profile file and its list of link sections; the Any Word
// Processor service keeps its settings under the list's name.
inline constexpr char kLinkListSection[] = "IniTextLink";
inline constexpr char kAnyWordProcessorSection[] = "IniTextLink";

// Texts read from the profile files: names, icon values and token texts
// in 129 bytes, programs in 260.
inline constexpr size_t kProfileTextSize = 129;
inline constexpr size_t kProfilePathSize = 260;
// A creation's reason holds the locator's diagnostic.
inline constexpr size_t kCreationReasonSize = kLocatorErrorTextSize;

class LinkService : public ::LinkService {
 public:
  LinkService() = default;
  virtual ~LinkService();
  LinkService(const LinkService&) = delete;
  LinkService& operator=(const LinkService&) = delete;

  // A link section's service; none for the list of link sections itself
  // (IsLinkListSection), whatever it holds.
  int CreateFromIniSection(const char* section);
  int CreateAnyWordProcessor();
  // Finishes the process records (their files go unless modified), destroys
  // the host service and frees the texts' host memory: after it, destroying
  // the record calls the host no more.
  void ReleaseHostParts();

  int RefreshOcrChoices(HWND window);
  uint32_t MatchDocumentFormat(const char* const* formats, ocr_choice::TokenSet tokens,
                               int* score) const;

  // The setup page (services/setup_page.h): the room of its combo box
  // reads, and where its values go: into the settings file, section
  // keyName, in this order: "OCRVendor", "DocumentFormat", "WordProcessor"
  // (for every service), "DisplayIcon".
  static constexpr size_t kComboTextSize = kProfileTextSize;
  void SaveSetupSettings() const;

  // The send (send_items.cpp): 0 when the word processor was started, 2
  // otherwise. handle: the service as the host named it to the handler.
  int SendItems(uint32_t handle, ItemRef* items, uint32_t count);
  // A free temporary file "<dir>DOCnnnn.<ext>" in path (kSendPathSize bytes)
  // and its number, or 0 (path "") when there is none.
  int MakeTempDocName(char* path, int start) const;

  // The started word processors (process_watch.cpp).
  void AddProcess(ProcessRecord* record);
  int PollProcesses();
  int FinishAllProcesses();

  LinkService* next = nullptr;
  uint32_t serviceHandle = 0;
  int32_t displayIcon = 1;
  int32_t isAnyWordProcessor = 0;
  int16_t setupResult = 0;
  OwnedString ocrPackage;
  OwnedString documentFormat;
  InlineText<kProfilePathSize> wordProcessor;
  ProcessRecord* processes = nullptr;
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
  // The creations themselves; reason (kCreationReasonSize bytes) says why
  // one ended without a service.
  int CreateFromSection(const char* section, char* reason);
  int CreateAnyWordProcessor(char* reason);
  int LoadSettings(const char* section, int displayIconDefault);
  int RunSend(uint32_t handle, ItemRef* items, uint32_t count, SendFile& file);
};

// The link's warning box: string stringId, then ": " and text when given;
// titled "Link Problem", without an owner window.
void ShowProblemMessage(UINT stringId, const char* text);

}  // namespace profrelay

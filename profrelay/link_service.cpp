#include "profrelay/link_service.h"

#include "catalog/app_locator.h"
#include "catalog/definition_values.h"
#include "frame/bounded_text.h"
#include "frame/host_services.h"
#include "frame/link_frame.h"
#include "frame/string_ids.h"
#include "icons/link_icons.h"
#include "profrelay/link_lifecycle.h"
#include "profrelay/process_watch.h"
#include "services/creation_observer.h"
#include "services/snaplinks.h"

namespace profrelay {

namespace {

// An entry of the host's profile file; "" when it is missing or longer than
// its room (never its cut start, which may name another link or program).
void ReadHostProfile(const char* section, const char* entry, char* buffer, size_t room) {
  ReadWholeProfileString(section, entry, buffer, room, kHostProfileFile);
}

int ReadHostProfileInt(const char* section, const char* entry, int defaultValue) {
  return ReadProfileInt(section, entry, defaultValue, kHostProfileFile);
}

// A text of the settings file, as whole as those of the host's profile file.
void ReadSetting(const char* section, const char* entry, char* buffer, size_t room) {
  ReadWholeProfileString(section, entry, buffer, room, profrelay::SettingsFile());
}

int ReadSettingInt(const char* section, const char* entry, int defaultValue) {
  return ReadProfileInt(section, entry, defaultValue, profrelay::SettingsFile());
}

// Written so that ReadSetting gives back exactly the text saved: a program
// typed as "c:\w p.exe" "/x" keeps its quotes over a restart.
void WriteSetting(const char* section, const char* entry, const char* value) {
  WriteWholeProfileString(section, entry, value, profrelay::SettingsFile());
}

// A taken name also raises a message box, so creation waits here until the user answers it.
bool NameIsFree(const OwnedString& name) {
  if (HostIsServiceNameFree(kServiceNameKind, name.c_str()) != 0) return true;
  ShowProblemMessage(IDS_LINK_NAME_IN_USE, name.c_str());
  return false;
}

// Why a creation ended as it did, in the words of ocrrelay's trace where the
// cause is the same (profrelay itself writes no trace); the result.
int Fail(char* reason, const char* text, int result) {
  text::Copy(reason, kCreationReasonSize, text);
  return result;
}

// A cause that ocrrelay does not have.
constexpr char kLinkListSectionReason[] = "Section is the list of link sections";

// The host service for the record, activated; -1 when the host refuses it.
int RegisterWithHost(LinkService& service, char* reason) {
  if (!CreateHostService(service)) return Fail(reason, kCreateServiceFailedReason, kCreationError);
  return kCreated;
}

}  // namespace

LinkService::~LinkService() { ReleaseHostParts(); }

void LinkService::ReleaseHostParts() {
  FinishAllProcesses();
  if (serviceHandle != 0) HostDestroyService(serviceHandle);
  serviceHandle = 0;
  ReleaseHostTexts(*this);
}

static_assert(LinkServiceRecord<LinkService>);

// "DisplayIcon", "OCRVendor" and "DocumentFormat" of the settings file,
// from one read of the link's section there.
int LinkService::LoadSettings(const char* section, int displayIconDefault) {
  HeldProfileSection settings(profrelay::SettingsFile(), section);
  displayIcon = ReadSettingInt(section, kDisplayIconSetting, displayIconDefault);
  char text[kProfileTextSize];
  ReadSetting(section, kOcrVendorSetting, text, sizeof(text));
  if (!ocrPackage.Set(text)) return 0;
  ReadSetting(section, kDocumentFormatSetting, text, sizeof(text));
  return documentFormat.Set(text);
}

int LinkService::CreateFromIniSection(const char* section) {
  char reason[kCreationReasonSize] = {};
  int result = CreateFromSection(section, reason);
  NoteCreation(section, result, reason);
  return result;
}

int LinkService::CreateFromSection(const char* section, char* reason) {
  // The list itself, under any of the names the profile functions take for
  // it: a link made of it would take the list with it when deleted.
  if (IsLinkListSection(section)) return Fail(reason, kLinkListSectionReason, kNotCreated);
  // Every value of the link's section from one read of it.
  HeldProfileSection held(kHostProfileFile, section);
  char noun[kProfileTextSize];
  ReadHostProfile(section, kNounValue, noun, sizeof(noun));
  if (noun[0] == '\0') return Fail(reason, kMissingNounReason, kNotCreated);
  if (!linkName.Set(noun)) return Fail(reason, kMemAllocFailedReason, kCreationError);
  if (!NameIsFree(linkName)) return Fail(reason, kDuplicateServiceReason, kNotCreated);

  ReadHostProfile(section, kExeNameValue, wordProcessor.text, sizeof(wordProcessor.text));
  if (wordProcessor.empty()) return Fail(reason, kMissingExeNameReason, kNotCreated);
  dirType = ReadHostProfileInt(section, kDirTypeValue, 1);
  if (LocateProfileApplication(section, dirType, wordProcessor.text, reason) == 0) {
    return kNotCreated;
  }

  if (!ChooseIconsFor(*this, section, ProfRelayIconPolicy(kHostProfileFile), kProfileTextSize)) {
    return Fail(reason, kMemAllocFailedReason, kCreationError);
  }
  createdBySnapLink = ReadHostProfileInt(section, kCreatedBySnapLinkValue, 0);
  if (!keyName.Set(section) || !LoadSettings(keyName.c_str(), 1)) {
    return Fail(reason, kMemAllocFailedReason, kCreationError);
  }
  return RegisterWithHost(*this, reason);
}

int LinkService::CreateAnyWordProcessor() {
  char reason[kCreationReasonSize] = {};
  int result = CreateAnyWordProcessor(reason);
  NoteCreation(kAnyWordProcessorSection, result, reason);
  return result;
}

int LinkService::CreateAnyWordProcessor(char* reason) {
  char name[kProfileTextSize];
  if (!keyName.Set(kAnyWordProcessorSection)) return Fail(reason, kMemAllocFailedReason, kCreationError);
  if (LoadStringA(link_frame::ModuleInstance(), IDS_ANY_WORD_PROCESSOR, name, sizeof(name)) <= 0) {
    return Fail(reason, kLoadStringFailedReason, kCreationError);
  }
  if (!linkName.Set(name)) return Fail(reason, kMemAllocFailedReason, kCreationError);
  if (!NameIsFree(linkName)) return Fail(reason, kDuplicateServiceReason, kNotCreated);
  if (!iconSpec.Set(kDefaultIconSpec)) return Fail(reason, kMemAllocFailedReason, kCreationError);
  iconKind = SPEC_OWN_ICON;
  iconNormalKind = iconSelectedKind = 0;

  isAnyWordProcessor = 1;
  ReadSetting(kAnyWordProcessorSection, kWordProcessorSetting, wordProcessor.text,
              sizeof(wordProcessor.text));
  if (!LoadSettings(kAnyWordProcessorSection, 0)) {
    return Fail(reason, kMemAllocFailedReason, kCreationError);
  }
  return RegisterWithHost(*this, reason);
}

uint32_t LinkService::MatchDocumentFormat(const char* const* formats, ocr_choice::TokenSet tokens,
                                          int* score) const {
  format_matching::FormatChoice choice = ocr_choice::MatchWithTokens(
      formats, tokens, isAnyWordProcessor != 0, kProfileTextSize,
      [this](char* buffer, size_t room) {
        ReadHostProfile(keyName.c_str(), kFormatTokensValue, buffer, room);
      });
  if (score != nullptr) *score = choice.score;
  return choice.index;
}

int LinkService::RefreshOcrChoices(HWND window) {
  return ocr_choice::RefreshRecord(*this, window, format_matching::NameComparison::kSystem);
}

void LinkService::SaveSetupSettings() const {
  const char* section = keyName.c_str();
  WriteSetting(section, kOcrVendorSetting, ocrPackage.c_str());
  WriteSetting(section, kDocumentFormatSetting, documentFormat.c_str());
  // For a link this entry is not read back at creation, which takes the program from the host's
  // profile; only the Any Word Processor loads it.
  WriteSetting(section, kWordProcessorSetting, wordProcessor.c_str());
  WriteSetting(section, kDisplayIconSetting, displayIcon != 0 ? "1" : "0");
}

void ShowProblemMessage(UINT stringId, const char* text) {
  HINSTANCE instance = link_frame::ModuleInstance();
  char message[512] = {};
  // Loading at most 255 characters leaves room for the suffix: with ": " and a 128-character name
  // the message has 385, within the 511 that fit. If the string cannot be loaded, the zeroed
  // buffer stands as an empty text.
  LoadStringA(instance, stringId, message, 256);
  if (text != nullptr) {
    text::Append(message, ": ");
    text::Append(message, text);
  }
  char title[256] = {};
  LoadStringA(instance, IDS_LINK_PROBLEM, title, sizeof(title));
  MessageBoxA(nullptr, message, title, MB_TASKMODAL | MB_ICONEXCLAMATION | MB_OK);
}

}  // namespace profrelay

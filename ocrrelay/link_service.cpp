#include "ocrrelay/link_service.h"

#include "catalog/app_locator.h"
#include "catalog/definition_values.h"
#include "catalog/registry_helpers.h"
#include "frame/bounded_text.h"
#include "frame/host_services.h"
#include "frame/link_frame.h"
#include "frame/string_ids.h"
#include "frame/trace.h"
#include "icons/link_icons.h"
#include "services/format_matching.h"
#include "services/creation_observer.h"

namespace ocrrelay {

namespace {

// A definition name too long for its key path has no tokens to read; it
// scores like a definition without any.
void ReadDefinitionTokens(const char* definition, char* tokens, size_t room) {
  tokens[0] = '\0';
  char keyPath[kFlowLinkKeyPathSize];
  if (!FlowLinkKeyPath(kTextCategory, definition, keyPath, sizeof(keyPath))) return;
  ReadLinkString(keyPath, kFormatTokensValue, "", tokens, room);
}

// The error texts and results of a creation step that failed.
int Fail(char* errorText, const char* text, int result) {
  text::Copy(errorText, kErrorTextSize, text);
  return result;
}

}  // namespace

LinkService::~LinkService() { ReleaseHostParts(); }

void LinkService::ReleaseHostParts() {
  if (serviceHandle != 0) HostDestroyService(serviceHandle);
  serviceHandle = 0;
  ReleaseHostTexts(*this);
}

static_assert(LinkServiceRecord<LinkService>);

int LinkService::LoadHostString(const char* setting, OwnedString& field) {
  // The host cuts a text to the buffer it is given, so the buffer has one
  // byte more than a setting may use: a text that reaches that byte was
  // longer than the room and reads as none, rather than as its cut start
  // (another program, package or format).
  char buffer[kSettingTextSize + 1] = {};
  uint32_t size = sizeof(buffer);
  HostReadSettingString(keyName.c_str(), setting, "", buffer, &size);
  buffer[sizeof(buffer) - 1] = '\0';
  if (strlen(buffer) >= kSettingTextSize) buffer[0] = '\0';
  return field.Set(buffer);
}

// The key, the name, whether the host has the name free, and the settings
// the host keeps under the key. kCreated when the creation may go on.
int LinkService::LoadCommonSettings(const char* key, const char* name, char* errorText) {
  if (!keyName.Set(key) || !linkName.Set(name)) {
    return Fail(errorText, kMemAllocFailedReason, kCreationError);
  }
  if (HostIsServiceNameFree(kServiceNameKind, linkName.c_str()) == 0) {
    ShowLinkProblem(IDS_LINK_NAME_IN_USE, nullptr);
    return Fail(errorText, kDuplicateServiceReason, kNotCreated);
  }
  int value = displayIcon;
  HostReadSettingInt(keyName.c_str(), kDisplayIconSetting, 1, &value);
  displayIcon = value;
  if (!LoadHostString(kOcrVendorSetting, ocrPackage) ||
      !LoadHostString(kDocumentFormatSetting, documentFormat)) {
    return Fail(errorText, kMemAllocFailedReason, kCreationError);
  }
  return kCreated;
}

int LinkService::ChooseIcons(const char* keyPath) {
  return ChooseIconsFor(*this, keyPath, kOcrRelayIconPolicy, kPathBufferSize);
}

// The host service for the record, activated; -1 when the host refuses it.
int LinkService::RegisterWithHost(char* errorText) {
  if (!CreateHostService(*this)) return Fail(errorText, kCreateServiceFailedReason, kCreationError);
  return kCreated;
}

int LinkService::CreateFromDefinition(const char* name) {
  char errorText[kErrorTextSize] = {};
  const int result = CreateFromKey(name, errorText);
  NoteCreation(name, result, errorText);
  TraceCreationResult(result, name, errorText);
  return result;
}

int LinkService::CreateFromKey(const char* name, char* errorText) {
  char keyPath[kFlowLinkKeyPathSize];
  const bool havePath = FlowLinkKeyPath(kTextCategory, name, keyPath, sizeof(keyPath)) != 0;
  // Every value of the definition is read through one open handle of its key.
  HeldDefinitionKey held(havePath ? keyPath : nullptr);
  if (!havePath) return Fail(errorText, "Definition name too long", kNotCreated);

  char noun[kPathBufferSize];
  if (ReadLinkString(keyPath, kNounValue, "", noun, sizeof(noun)) == 0) {
    return Fail(errorText, kMissingNounReason, kNotCreated);
  }
  if (const int result = LoadCommonSettings(name, noun, errorText); result != kCreated) {
    return result;
  }
  char exeName[kPathBufferSize];
  if (ReadLinkString(keyPath, kExeNameValue, "", exeName, sizeof(exeName)) == 0) {
    return Fail(errorText, kMissingExeNameReason, kNotCreated);
  }
  dirType = ReadLinkInt(keyPath, kDirTypeValue, 1);
  char privateIni[kPathBufferSize];
  ReadLinkString(keyPath, kPrivateIniValue, kDefaultPrivateIni, privateIni, sizeof(privateIni));
  if (!LocateApplication(keyPath, dirType, exeName, privateIni, errorText)) return kNotCreated;
  if (!wordProcessor.Set(exeName) || !ChooseIcons(keyPath)) {
    return Fail(errorText, kMemAllocFailedReason, kCreationError);
  }
  createdBySnapLink = ReadLinkInt(keyPath, kCreatedBySnapLinkValue, 0);
  return RegisterWithHost(errorText);
}

int LinkService::CreateAnyWordProcessor() {
  char errorText[kErrorTextSize] = {};
  const int result = CreateAnyWordProcessor(errorText);
  NoteCreation(kAnyWordProcessorKey, result, errorText);
  TraceCreationResult(result, kAnyWordProcessorKey, errorText);
  return result;
}

int LinkService::CreateAnyWordProcessor(char* errorText) {
  isAnyWordProcessor = 1;
  char name[kPathBufferSize];
  if (LoadStringA(link_frame::ModuleInstance(), IDS_ANY_WORD_PROCESSOR, name, sizeof(name)) <= 0) {
    return Fail(errorText, kLoadStringFailedReason, kCreationError);
  }
  if (const int result = LoadCommonSettings(kAnyWordProcessorKey, name, errorText);
      result != kCreated) {
    return result;
  }
  if (!iconSpec.Set(kDefaultIconSpec)) return Fail(errorText, kMemAllocFailedReason, kCreationError);
  iconNormalKind = iconSelectedKind = 0;
  iconKind = SPEC_OWN_ICON;
  if (!LoadHostString(kWordProcessorSetting, wordProcessor)) {
    return Fail(errorText, kMemAllocFailedReason, kCreationError);
  }
  TraceLine("WP app = \"%s\"; ", wordProcessor.c_str());
  // Never a user-made link (createdBySnapLink stays 0): no delete command.
  return RegisterWithHost(errorText);
}

void LinkService::ShowLinkProblem(UINT stringId, const char* message) const {
  // Once the link has shut down there is no link to have a problem with.
  if (inUse.linkEnded) return;
  HINSTANCE instance = link_frame::ModuleInstance();
  char title[512];
  text::Copy(title, linkName.c_str());
  text::Append(title, " ");
  size_t used = strlen(title);
  LoadStringA(instance, IDS_LINK_PROBLEM, title + used, static_cast<int>(sizeof(title) - used));
  char resourceText[256] = {};
  if (message == nullptr) {
    LoadStringA(instance, stringId, resourceText, sizeof(resourceText));
    message = resourceText;
  }
  MessageBoxA(HostGetMainWindow(), message, title, MB_TASKMODAL | MB_ICONEXCLAMATION | MB_OK);
}

void TraceCreationResult(int result, const char* name, const char* errorText) {
  TraceLine("Service: %s: ", name);
  if (result == kCreationError) {
    TraceLine("Creation error: %s.\n", errorText);
  } else if (result == kNotCreated) {
    TraceLine("Not created: %s.\n", errorText);
  } else {
    TraceLine("Created successfully.\n");
  }
}

// The choice of OCR package and document format: the record reads its own
// tokens from the saved definition and compares names byte for byte.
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

// The setup page's values go into the host's settings under keyName.
void LinkService::SaveSetupSettings() const {
  const char* key = keyName.c_str();
  HostWriteSettingString(key, kOcrVendorSetting, ocrPackage.c_str());
  HostWriteSettingString(key, kDocumentFormatSetting, documentFormat.c_str());
  HostWriteSettingInt(key, kDisplayIconSetting, displayIcon);
  if (isAnyWordProcessor != 0) {
    HostWriteSettingString(key, kWordProcessorSetting, wordProcessor.c_str());
  }
}

}  // namespace ocrrelay

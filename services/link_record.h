// What both modules' link service records share: the creation results, the
// host's numbers that creation and the setup page pass, and the operations
// whose rule is the same for both records. Each module's record keeps its
// own fields (ocrrelay holds its word processor in host memory, profrelay in
// the record itself, beside its process list), so the shared operations are
// templates over a record that has the common field names.
#pragma once

#include "catalog/registry_helpers.h"
#include "frame/host_services.h"
#include "frame/link_frame.h"
#include "frame/platform.h"
#include "icons/icon_grammar.h"
#include "icons/link_icons.h"
#include "services/format_matching.h"
#include "services/owned_string.h"
#include "services/record_use.h"
#include "services/service_caps.h"

#include <concepts>
#include <type_traits>

// Creation results.
inline constexpr int kCreated = 1;
inline constexpr int kNotCreated = 0;
inline constexpr int kCreationError = -1;

// The host's numbers: a link name's kind for HostIsServiceNameFree, the
// feature that lets a user delete a user-made link, the menu command of that
// deletion (the host delivers it as a notification of the same code), the
// feature a link needs at all, and the notification that makes a link look
// at the processes it started.
inline constexpr uint32_t kServiceNameKind = 4;
inline constexpr uint32_t kFeatureSnapLinkDelete = 5;
inline constexpr UINT kDeleteSnapLinkCommand = 999;
inline constexpr uint32_t kRequiredFeature = 2;
inline constexpr uint32_t kWatchNotification = 24580;
inline constexpr uint32_t kActivateServiceOn = 1;

// setupResult: the page was opened (and OK leaves it so), or cancelled.
inline constexpr int16_t kSetupOpened = 0;
inline constexpr int16_t kSetupCancelled = 2;

// Why a creation ended without a service: the texts of ocrrelay's creation
// trace (after "Not created: " or "Creation error: "), which profrelay's
// creation gives too where the cause is the same.
inline constexpr char kMissingNounReason[] = "Missing Noun setting";
inline constexpr char kMissingExeNameReason[] = "Missing ExeName setting";
inline constexpr char kDuplicateServiceReason[] = "Duplicate Service";
inline constexpr char kMemAllocFailedReason[] = "Mem Alloc Failed";
inline constexpr char kCreateServiceFailedReason[] = "CreateService() failed";
inline constexpr char kLoadStringFailedReason[] = "LoadString failed";

// The per-link settings: kept by the host (ocrrelay) or in the settings file
// that the host names (profrelay).
inline constexpr char kOcrVendorSetting[] = "OCRVendor";
inline constexpr char kDocumentFormatSetting[] = "DocumentFormat";
inline constexpr char kDisplayIconSetting[] = "DisplayIcon";
inline constexpr char kWordProcessorSetting[] = "WordProcessor";

// The icon of a service whose own icon values give none: icon resource 200.
inline constexpr char kDefaultIconSpec[] = "200";

// A text held in the record itself, with OwnedString's interface. Set
// refuses (0, nothing copied) a null text or one that does not fit.
template <size_t N>
struct InlineText {
  char text[N] = {};

  int Set(const char* newText) {
    if (newText == nullptr) return 0;
    size_t length = strnlen(newText, N);
    if (length >= N) return 0;
    memcpy(text, newText, length + 1);
    return 1;
  }
  const char* c_str() const { return text; }
  bool empty() const { return text[0] == '\0'; }
};

// What the service list (services/service_list.h) asks of a record: the
// chain, the in-use state, its host handle, and the step that gives back
// everything it holds of the host (its host service, its host memory, the
// files it watches), after which its destruction calls the host no more.
template <class Record>
concept ServiceRecord = requires(Record& r) {
  { r.next } -> std::convertible_to<Record*>;
  { r.inUse } -> std::convertible_to<RecordInUse&>;
  { r.serviceHandle } -> std::convertible_to<uint32_t>;
  r.ReleaseHostParts();
};

// What the shared operations ask of a module's record: what the list asks,
// the common fields (both records have them under the same names; the word
// processor is an OwnedString or an InlineText) and the record's own
// operations. Each module's record states that it is one.
template <class Record>
concept LinkServiceRecord = ServiceRecord<Record> && requires(Record& r, const Record& c,
                                                              HWND window) {
  { r.displayIcon } -> std::convertible_to<int32_t>;
  { r.isAnyWordProcessor } -> std::convertible_to<int32_t>;
  { r.setupResult } -> std::convertible_to<int16_t>;
  { r.ocrPackage } -> std::convertible_to<OwnedString&>;
  { r.documentFormat } -> std::convertible_to<OwnedString&>;
  { c.wordProcessor.c_str() } -> std::convertible_to<const char*>;
  { r.wordProcessor.Set("") } -> std::convertible_to<int>;
  { r.sendBusy } -> std::convertible_to<int32_t>;
  { r.keyName } -> std::convertible_to<OwnedString&>;
  { r.linkName } -> std::convertible_to<OwnedString&>;
  { r.iconSpec } -> std::convertible_to<OwnedString&>;
  { r.iconNormalSpec } -> std::convertible_to<OwnedString&>;
  { r.iconSelectedSpec } -> std::convertible_to<OwnedString&>;
  { r.iconKind } -> std::convertible_to<int32_t>;
  { r.iconNormalKind } -> std::convertible_to<int32_t>;
  { r.iconSelectedKind } -> std::convertible_to<int32_t>;
  { r.createdBySnapLink } -> std::convertible_to<int32_t>;
  { r.RefreshOcrChoices(window) } -> std::convertible_to<int>;
  { c.MatchDocumentFormat(nullptr, ocr_choice::TokenSet::kOwn, nullptr) }
      -> std::convertible_to<uint32_t>;
  c.SaveSetupSettings();
  { r.CreateAnyWordProcessor() } -> std::convertible_to<int>;
  { Record::kComboTextSize } -> std::convertible_to<size_t>;
};

// The texts of a record that the host's memory holds, given back at once:
// when a shut-down finds the record still in use, the host must see them
// freed before the record itself goes.
template <LinkServiceRecord Record>
void ReleaseHostTexts(Record& r) {
  for (OwnedString* text : {&r.ocrPackage, &r.documentFormat, &r.keyName, &r.linkName,
                            &r.iconSpec, &r.iconNormalSpec, &r.iconSelectedSpec}) {
    text->Release();
  }
  if constexpr (std::is_same_v<decltype(r.wordProcessor), OwnedString>) r.wordProcessor.Release();
}

// The record's fields as the capability answers read them.
template <LinkServiceRecord Record>
ServiceCapsView CapsViewOf(const Record& r) {
  return ServiceCapsView{r.linkName.text,    r.iconSpec.c_str(),     r.iconNormalSpec.c_str(),
                         r.iconSelectedSpec.c_str(), r.wordProcessor.c_str(), r.iconKind,
                         r.iconNormalKind,   r.iconSelectedKind,     r.displayIcon,
                         r.sendBusy,         r.isAnyWordProcessor};
}

// Room of the icon value buffers, a path's; each module reads its values
// into `room` bytes of them, which a whole profile read must allow.
inline constexpr size_t kIconValueSize = kPathBufferSize;
static_assert(kIconValueSize <= kWholeProfileTextSize);

// A pair of state bitmaps is used only when both are valid and of the same
// kind; otherwise the service has an icon, at worst the default icon 200.
// Old numbered bitmap values are converted into an "icon" value first. 1, or
// 0 when storing one of the texts failed.
// (Any record with the icon fields and a word processor text: a test plays
// one with just those.)
template <class Record>
int ChooseIconsFor(Record& r, const char* keyPath, const IconPolicy& policy, size_t room) {
  char icon[kIconValueSize] = {};
  char normal[kIconValueSize] = {};
  char selected[kIconValueSize] = {};
  room = std::min(room, kIconValueSize);
  DefinitionIconValues values(keyPath, policy, room);
  if (MigrateIconValues(values) == 0) {
    r.iconNormalKind = ReadBitmapSpec(values, kIconNormalValue, normal, room);
    r.iconSelectedKind = ReadBitmapSpec(values, kIconSelectedValue, selected, room);
  }
  if (r.iconNormalKind == 0 || r.iconNormalKind != r.iconSelectedKind) {
    r.iconNormalKind = r.iconSelectedKind = 0;
    r.iconKind = ReadIconSpec(values, kIconValue, r.wordProcessor.c_str(), icon, room);
    if (r.iconKind == SPEC_NONE) {
      memcpy(icon, kDefaultIconSpec, sizeof(kDefaultIconSpec));
      r.iconKind = SPEC_OWN_ICON;
    }
  }
  if (r.iconKind != 0) return r.iconSpec.Set(icon);
  return r.iconNormalSpec.Set(normal) && r.iconSelectedSpec.Set(selected) ? 1 : 0;
}

// A user-made link offers its deletion in the service's menu, when the host
// has the feature for it.
void AddDeleteSnapLinkCommand(uint32_t serviceHandle, int createdBySnapLink);

// The record's host service: made, given the delete command when the record
// is a user-made link, and activated. False when the host refuses it.
template <LinkServiceRecord Record>
bool CreateHostService(Record& r) {
  r.serviceHandle = HostCreateService(&r);
  if (r.serviceHandle == 0) return false;
  AddDeleteSnapLinkCommand(r.serviceHandle, r.createdBySnapLink);
  HostActivateService(r.serviceHandle, kActivateServiceOn);
  return true;
}

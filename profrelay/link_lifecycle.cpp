#include "profrelay/link_lifecycle.h"

#include "catalog/app_locator.h"
#include "catalog/definition_values.h"
#include "catalog/profile_text.h"
#include "frame/host_services.h"
#include "icons/link_icons.h"
#include "profrelay/link_service.h"
#include "profrelay/process_watch.h"
#include "services/link_record.h"
#include "services/record_handlers.h"
#include "services/service_list.h"
#include "services/snaplinks.h"

namespace profrelay {
namespace {

struct ProfRelayLife {
  HINSTANCE moduleInstance = nullptr;
  const char* settingsFilePath = nullptr;
  ServiceList<LinkService> services;
  PendingSnapLink pendingSnapLink{kPendingNameSize};
};

ProfRelayLife life;

void Uninitialise() {
  process_watch::NoteShutDown();
  // Each record finishes its process records first.
  life.services.ShutDown();
  // A SnapLink still pending belongs to this run: the next start reads its
  // section with the others.
  life.pendingSnapLink.Forget();
}

// The key names of a profile section listing, in file order. When the
// names did not fit, the last one may be cut: it is left out, since a cut
// name could be another section's.
template <typename Visit>
void ForEachListedName(const char* names, DWORD length, Visit visit) {
  const bool cut = LinkListLooksCut(length);
  for (const char* name = names; name < names + length && *name != '\0';) {
    const char* following = name + strlen(name) + 1;
    if (cut && following >= names + length) return;
    visit(name);
    name = following;
  }
}

bool CreateLink(const char* section) {
  return life.services.CreateInto(
      [section](LinkService& s) { return s.CreateFromIniSection(section); }, false);
}

}  // namespace

ServiceList<LinkService>& Services() { return life.services; }

constinit const LinkHandlers kHandlers = RecordLinkHandlers<LinkService, Services>(
    LinkInitHandler, LinkUninitHandler, ServiceSendHandler, ServiceNotifyHandler);

const char* SettingsFile() { return life.settingsFilePath; }

bool LinkListLooksCut(DWORD length) { return length + 2 == kLinkListSize; }

bool IsLinkListSection(const char* section) {
  return section == nullptr || profile_text::SameSectionName(section, kLinkListSection, SystemLeadBytes());
}

bool RemoveIniTextLink(const char* section) {
  if (IsLinkListSection(section)) return false;
  WritePrivateProfileStringA(kLinkListSection, section, nullptr, kHostProfileFile);
  WritePrivateProfileStringA(section, nullptr, nullptr, kHostProfileFile);
  return true;
}
LinkService* ServiceListHead() { return life.services.head(); }

int LoadIniTextLinks() {
  char names[kLinkListSize] = {};
  DWORD length = GetPrivateProfileStringA(kLinkListSection, nullptr, "", names, sizeof(names),
                                          kHostProfileFile);
  if (length == 0) return 1;
  bool failed = false;
  ForEachListedName(names, length, [&failed](const char* section) {
    if (!failed && !CreateLink(section)) failed = true;
  });
  // Always, and last: the Any Word Processor service, at the head.
  if (!failed && life.services.AddAnyWordProcessor()) return 1;
  Uninitialise();
  return 0;
}

int WINAPI LinkInitHandler(HINSTANCE moduleInstance) {
  life.moduleInstance = moduleInstance;
  SetIconInstance(moduleInstance);
  process_watch::Init(Services);
  if (HostCheckVersion(kProfRelayInterfaceVersion) == 0) return kLinkFailed;
  life.settingsFilePath = HostGetSettingsFile();
  if (life.settingsFilePath == nullptr) return kLinkFailed;
  if (HostListOcrPackages() == nullptr) return kLinkFailed;
  if (HostHasFeature(kRequiredFeature) == 0) return kLinkFailed;
  if (LoadIniTextLinks() != 1) return kLinkFailed;
  return life.services.empty() ? kLinkFailed : kLinkOk;
}

void WINAPI LinkUninitHandler() { Uninitialise(); }

int WINAPI ServiceSendHandler(uint32_t handle, ::LinkService* service, ItemRef* items,
                              uint32_t count, uint32_t) {
  return WithHeldRecord<LinkService, Services>(
      service, kSendFailed, [&](LinkService& s) { return s.SendItems(handle, items, count); });
}

int SnapLinkCreate(const char* name) {
  return AnnounceSnapLinkTo(life.services, life.pendingSnapLink, name);
}

void CreatePendingSnapLink() {
  life.pendingSnapLink.Clear();
  const char* section = life.pendingSnapLink.name();
  // The section's noun, read as its creation reads it.
  char noun[kProfileTextSize] = {};
  ReadWholeProfileString(section, kNounValue, noun, sizeof(noun), kHostProfileFile);
  for (LinkService* s = life.services.head(); s != nullptr; s = s->next) {
    if (lstrcmpiA(s->linkName.c_str(), noun) == 0) return;  // that link exists already
  }
  CreateLink(section);
}

void WINAPI ServiceNotifyHandler(uint32_t, ::LinkService* service, const uint32_t* record) {
  HandleNotification<LinkService, Services>(service, record, life.pendingSnapLink,
                                            CreatePendingSnapLink, DeleteSnapLink,
                                            process_watch::OnNotification);
}

void DeleteSnapLink(LinkService* service) {
  // The Any Word Processor service is no definition: its key name is the
  // list of all definitions, which must never go with it (nor with a record
  // of that name whose creation stopped early).
  if (service == nullptr || service->isAnyWordProcessor != 0 ||
      IsLinkListSection(service->keyName.c_str()) || !AskToDelete(*service)) {
    return;
  }
  RemoveIniTextLink(service->keyName.c_str());
  // Its word processors' files go first; its settings stay in the settings
  // file. It goes when the notification that deleted it (or a send of its
  // own under way) has returned.
  life.services.Retire(service);
}

}  // namespace profrelay

#include "ocrrelay/link_lifecycle.h"

#include "catalog/registry_helpers.h"
#include "frame/bounded_text.h"
#include "frame/host_services.h"
#include "frame/string_ids.h"
#include "frame/trace.h"
#include "icons/link_icons.h"
#include "ocrrelay/send_items.h"
#include "ocrrelay/temp_file_tracker.h"
#include "services/link_record.h"
#include "ocrrelay/link_service.h"
#include "services/record_handlers.h"
#include "services/service_list.h"
#include "services/snaplinks.h"

namespace ocrrelay {
namespace {

struct OcrRelayLife {
  HINSTANCE moduleInstance = nullptr;
  ServiceList<LinkService> services;
  PendingSnapLink pendingSnapLink{kPendingNameSize};
};

OcrRelayLife life;

void Uninitialise() {
  TrackerShutdown();
  life.services.ShutDown();
  // A SnapLink still pending belongs to this run: the next start reads its
  // definition with the others, and creating it again would only report its
  // name as taken.
  life.pendingSnapLink.Forget();
  TraceClose();
}

}  // namespace

ServiceList<LinkService>& Services() { return life.services; }

constinit const LinkHandlers kHandlers = RecordLinkHandlers<LinkService, Services>(
    LinkInitHandler, LinkUninitHandler, ServiceSendHandler, ServiceNotifyHandler);

LinkService* ServiceListHead() { return life.services.head(); }

uint32_t FirstServiceHandle() { return life.services.FirstServiceHandle(); }

int LoadSavedLinks() {
  char path[kFlowLinkKeyPathSize];
  char names[kSavedLinkListSize] = {};
  text::Format(path, sizeof(path), "%s\\%s", kFlowLinksKeyPath, kTextCategory);
  // A missing key, no subkeys, or names that do not fit: no saved links.
  if (EnumSubkeysSorted(HKEY_LOCAL_MACHINE, path, names, sizeof(names)) <= 0) names[0] = '\0';
  for (const char* name = names; *name != '\0'; name += strlen(name) + 1) {
    if (!life.services.CreateInto([name](LinkService& s) { return s.CreateFromDefinition(name); },
                                  false)) {
      Uninitialise();
      return 0;
    }
  }
  if (!life.services.empty()) return 1;
  if (life.services.AddAnyWordProcessor()) return 1;
  Uninitialise();
  return 0;
}

int WINAPI LinkInitHandler(HINSTANCE moduleInstance) {
  life.moduleInstance = moduleInstance;
  SetIconInstance(moduleInstance);
  TraceOpen(moduleInstance);
  TrackerInit(FirstServiceHandle);
  if (HostCheckVersion(kOcrRelayInterfaceVersion) != 0 && HostListOcrPackages() != nullptr &&
      HostHasFeature(kRequiredFeature) != 0 && LoadSavedLinks() == 1) {
    int count = life.services.Count();
    TraceLine("Link created %d services.\n", count);
    if (count != 0) {
      TraceLine("Link initialized successfully.\n");
      return kLinkOk;
    }
  }
  TraceLine("Link failed to initialize.\n");
  return kLinkFailed;
}

void WINAPI LinkUninitHandler() { Uninitialise(); }

int SnapLinkCreate(const char* name) {
  // A name longer than a registry key name can be never names a definition;
  // it is refused before it can replace a name still pending.
  return AnnounceSnapLinkTo(life.services, life.pendingSnapLink, name);
}

void CreatePendingSnapLink() {
  life.pendingSnapLink.Clear();
  const char* name = life.pendingSnapLink.name();
  life.services.CreateInto([name](LinkService& s) { return s.CreateFromDefinition(name); }, false);
}

void DeleteSnapLink(LinkService* service) {
  // The Any Word Processor service is no definition: its settings key may
  // name one that gave no link, which must not go with it. A service already
  // deleted during its own send waits for that send.
  if (service == nullptr || service->isAnyWordProcessor != 0 || !AskToDelete(*service)) return;
  DeleteSavedDefinition(service->keyName.c_str());  // a failure is not reported
  life.services.Retire(service);
}

void WINAPI ServiceNotifyHandler(uint32_t, ::LinkService* service, const uint32_t* record) {
  HandleNotification<LinkService, Services>(service, record, life.pendingSnapLink,
                                            CreatePendingSnapLink, DeleteSnapLink, [](uint32_t code) {
                                              if (code == kWatchNotification) TrackerSweep(0);
                                            });
}

}  // namespace ocrrelay

#include "ocrrelay/link_lifecycle.h"

#include "catalog/registry_helpers.h"
#include "frame/bounded_text.h"
#include "frame/host_services.h"
#include "frame/string_ids.h"
#include "frame/trace.h"
#include "icons/link_icons.h"
#include "send/send_items.h"
#include "send/temp_file_tracker.h"
#include "services/ocr/link_service.h"

namespace ocrrelay {
namespace {

struct LifecycleState {
  HINSTANCE moduleInstance = nullptr;
  LinkService* head = nullptr;
  bool snapLinkPending = false;
  char pendingSnapLinkName[kPendingNameSize] = {};
};

LifecycleState life;

void Push(LinkService* service) {
  service->next = life.head;
  life.head = service;
}

void Unlink(LinkService* service) {
  for (LinkService** link = &life.head; *link != nullptr; link = &(*link)->next) {
    if (*link == service) {
      *link = service->next;
      service->next = nullptr;
      return;
    }
  }
}

int CountServices() {
  int count = 0;
  for (LinkService* s = life.head; s != nullptr; s = s->next) ++count;
  return count;
}

void Uninitialise() {
  TrackerShutdown();
  while (life.head != nullptr) {
    LinkService* service = life.head;
    life.head = service->next;
    delete service;
  }
  // A SnapLink still pending belongs to this run: the next start reads its
  // definition with the others, and creating it again would only report its
  // name as taken.
  life.snapLinkPending = false;
  life.pendingSnapLinkName[0] = '\0';
  TraceClose();
}

// Runs one creation and keeps, drops or gives up as its result says;
// false when the whole initialisation must stop.
template <typename Create>
bool CreateInto(Create create, bool keepNotCreated) {
  auto* service = new (std::nothrow) LinkService;
  if (service == nullptr) return false;
  int result = create(*service);
  if (result == kCreated || (result == kNotCreated && keepNotCreated)) {
    Push(service);
    return true;
  }
  delete service;
  return result != kCreationError;
}

}  // namespace

const LinkHandlers kHandlers{LinkInitHandler,    LinkUninitHandler,  ServiceCapsHandler,
                             ServiceSendHandler, ServiceNotifyHandler, SetupPageHandler};

LinkService* ServiceListHead() { return life.head; }

uint32_t FirstServiceHandle() { return life.head ? life.head->serviceHandle : 0; }

int LoadSavedLinks() {
  char path[kFlowLinkKeyPathSize];
  char names[kSavedLinkListSize] = {};
  text::Format(path, sizeof(path), "%s\\%s", kFlowLinksKeyPath, kTextCategory);
  // A missing key, no subkeys, or names that do not fit: no saved links.
  if (EnumSubkeysSorted(HKEY_LOCAL_MACHINE, path, names, sizeof(names)) <= 0) names[0] = '\0';
  for (const char* name = names; *name != '\0'; name += strlen(name) + 1) {
    if (!CreateInto([name](LinkService& s) { return s.CreateFromDefinition(name); }, false)) {
      Uninitialise();
      return 0;
    }
  }
  if (life.head != nullptr) return 1;
  if (!CreateInto([](LinkService& s) { return s.CreateAnyWordProcessor(); }, true)) {
    Uninitialise();
    return 0;
  }
  return 1;
}

int WINAPI LinkInitHandler(HINSTANCE moduleInstance) {
  life.moduleInstance = moduleInstance;
  SetIconInstance(moduleInstance);
  TraceOpen(moduleInstance);
  TrackerInit(FirstServiceHandle);
  if (HostCheckVersion(kOcrRelayInterfaceVersion) != 0 && HostListOcrPackages() != nullptr &&
      HostHasFeature(kRequiredFeature) != 0 && LoadSavedLinks() == 1) {
    int count = CountServices();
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

uint32_t WINAPI ServiceCapsHandler(uint32_t, LinkService* service, uint32_t request,
                                   uint32_t* out) {
  return service ? service->GetCaps(request, out) : 0;
}

int SnapLinkCreate(const char* name) {
  // A name longer than a registry key name can be never names a definition;
  // it is refused before it can replace a name still pending.
  if (name == nullptr ||
      text::BoundedLength(name, kPendingNameSize) >= kPendingNameSize) {
    return 0;
  }
  text::Copy(life.pendingSnapLinkName, name);
  life.snapLinkPending = true;
  if (life.head != nullptr) HostNotifyService(life.head->serviceHandle, 0);
  return 1;
}

void CreatePendingSnapLink() {
  life.snapLinkPending = false;
  const char* name = life.pendingSnapLinkName;
  CreateInto([name](LinkService& s) { return s.CreateFromDefinition(name); }, false);
}

void DeleteSnapLink(LinkService* service) {
  if (service == nullptr) return;
  char format[256] = {};
  char caption[256] = {};
  LoadStringA(life.moduleInstance, IDS_DELETE_SNAPLINK_QUESTION, format, sizeof(format));
  LoadStringA(life.moduleInstance, IDS_SNAPLINK_CAPTION, caption, sizeof(caption));
  char message[512];
  text::Format(message, sizeof(message), format, service->linkName.c_str());
  if (MessageBoxA(HostGetMainWindow(), message, caption,
                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
    return;
  }
  Unlink(service);
  char path[kFlowLinkKeyPathSize];
  if (FlowLinkKeyPath(kTextCategory, service->keyName.c_str(), path, sizeof(path))) {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
  }
  delete service;
}

void WINAPI ServiceNotifyHandler(uint32_t, LinkService* service, const uint32_t* record) {
  if (life.snapLinkPending) CreatePendingSnapLink();
  if (record == nullptr) return;
  uint32_t code = record[kNotifyRecordCodeIndex];
  if (code == kDeleteCommandNotification) DeleteSnapLink(service);
  if (code == kTrackerSweepNotification) TrackerSweep(0);
}

}  // namespace ocrrelay

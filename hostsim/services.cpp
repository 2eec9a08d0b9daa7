// The host's registry of link services: creation, activation, menus, names,
// notifications and the setup page request; and the table of every service
// entry.
#include "hostsim/host_state.h"

#include "frame/unique_handle.h"

#include <deque>

namespace hostsim {
namespace {

// Capability request 4: the link answers with a pointer to its link name.
constexpr uint32_t kLinkNameRequest = 4;

// What the host knows of one created service. The service pointer is the link's and is only passed
// back to it, while the menu is owned here and goes with the record.
struct ServiceRecord {
  HostContext context = 0;
  uint32_t handle = 0;
  LinkService* service = nullptr;
  uint32_t active = 0;
  uint32_t activateCalls = 0;
  UniqueMenu menu;  // created on first request
  std::string displayName;
};

// Shared by the service entries, which the link calls, and the HostSim_ functions, which set the
// answers and read the records. A plain vector holds the services, so adding or erasing one can
// invalidate pointers to the others.
struct ServiceStore {
  std::vector<ServiceRecord> services;
  // Handles count up from here, which leaves 0 free as the answer for a failed creation.
  uint32_t nextHandle = 0x100;
  uint32_t createCalls = 0;
  uint32_t failCreateAt = 0;  // the createCalls value that fails; 0: none
  std::vector<std::string> failNames;
  // Names reported as taken although no service bears them.
  std::vector<std::string> takenNames;

  uint32_t notifyCode = kHostSimDefaultNotifyCode;
  // Used up one per notification, oldest first, before notifyCode applies.
  std::deque<uint32_t> queuedCodes;
  bool deliverNotifications = true;
  std::vector<HostSimNotifyCall> notifyCalls;

  uint32_t runSetupMode = kHostSimRunSetupShow;
  int runSetupResult = 0;
};

ServiceStore& Store() {
  static ServiceStore store;
  return store;
}

// The pointer holds only until a service is created or destroyed, so look the record up again
// after any call that may run link code.
ServiceRecord* FindRecord(uint32_t handle) {
  for (ServiceRecord& record : Store().services) {
    if (record.handle == handle) return &record;
  }
  return nullptr;
}

// The display name, as the link answers capability request 4 for it.
std::string AskDisplayName(LinkSession& session, uint32_t handle, LinkService* service) {
  if (session.callbacks.capabilities == nullptr) return {};
  uint32_t out = 0;
  session.callbacks.capabilities(handle, service, kLinkNameRequest, &out);
  // The link answers with an address in a 32-bit word. The text is copied at once, so the record
  // does not depend on how long the link keeps it.
  const char* name = reinterpret_cast<const char*>(static_cast<uintptr_t>(out));
  return name ? std::string(name) : std::string();
}

bool NameListed(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& listed) { return SameText(listed, name.c_str()); });
}

// Needs an active session, whose context becomes the owner. The link is asked for the name before
// the record exists, so during that callback the new handle is not yet known to the other entries.
uint32_t WINAPI CreateService(LinkService* service) {
  NoteServiceCall(kHostCreateServiceAt, service);
  ServiceStore& store = Store();
  LinkSession* session = ActiveSession();
  if (session == nullptr) return 0;
  // Counts only calls made with an active session, and HostSim_FailCreateServiceCall counts by the
  // same number.
  ++store.createCalls;
  if (store.failCreateAt != 0 && store.createCalls == store.failCreateAt) return 0;
  // Only read here, since the link needs a handle to answer for. If the name is then refused, the
  // number is not used up: after a refusal at 0x100 the next creation gets 0x100 again.
  uint32_t handle = store.nextHandle;
  std::string name = AskDisplayName(*session, handle, service);
  if (NameListed(store.failNames, name)) return 0;
  ++store.nextHandle;
  ServiceRecord record;
  record.context = session->context;
  record.handle = handle;
  record.service = service;
  record.displayName = std::move(name);
  store.services.push_back(std::move(record));
  return handle;
}

// Removes the host's record only; the link is not called and its service object is not touched.
int WINAPI DestroyService(uint32_t handle) {
  NoteServiceCall(kHostDestroyServiceAt, handle);
  auto& list = Store().services;
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const ServiceRecord& r) { return r.handle == handle; });
  if (it == list.end()) return 0;
  list.erase(it);
  return 1;
}

int WINAPI ActivateService(uint32_t handle, uint32_t active) {
  NoteServiceCall(kHostActivateServiceAt, handle, active);
  ServiceRecord* record = FindRecord(handle);
  if (record == nullptr) return 0;
  record->active = active;
  // Counts each call, also one that sets the value already held.
  ++record->activateCalls;
  return 1;
}

HMENU WINAPI GetServiceMenu(uint32_t handle) {
  NoteServiceCall(kHostGetServiceMenuAt, handle);
  ServiceRecord* record = FindRecord(handle);
  if (record == nullptr) return nullptr;
  // Created once and then reused, so items the link adds are still there at the next request.
  if (!record->menu) record->menu.reset(CreatePopupMenu());
  return record->menu.get();
}

// The name must be neither in takenNames nor borne by a service of any context, not just the
// caller's. The kind is noted but has no effect on the answer.
int WINAPI IsServiceNameFree(uint32_t kind, const char* displayName) {
  NoteServiceCall(kHostIsServiceNameFreeAt, kind, displayName);
  const ServiceStore& store = Store();
  std::string name = displayName ? displayName : "";
  if (NameListed(store.takenNames, name)) return 0;
  for (const ServiceRecord& record : store.services) {
    if (SameText(record.displayName, name.c_str())) return 0;
  }
  return 1;
}

// Removes the code it returns. With 5 and 6 queued and notifyCode 1, four calls give 5, 6, 1, 1.
uint32_t NextNotifyCode() {
  ServiceStore& store = Store();
  if (store.queuedCodes.empty()) return store.notifyCode;
  uint32_t code = store.queuedCodes.front();
  store.queuedCodes.pop_front();
  return code;
}

// The handler may create or destroy services (a pending SnapLink, the delete
// command), so nothing of the store is held across the call.
int WINAPI NotifyService(uint32_t handle, uint32_t word) {
  NoteServiceCall(kHostNotifyServiceAt, handle, word);
  ServiceStore& store = Store();
  // Takes a code even if the handle turns out unknown or delivery is off, so undelivered
  // notifications use up the queue as well.
  HostSimNotifyCall call{handle, word, NextNotifyCode(), 0};
  ServiceRecord* record = FindRecord(handle);
  LinkSession* session = record ? FindSession(record->context) : nullptr;
  bool deliver = store.deliverNotifications && session != nullptr &&
                 session->callbacks.notification != nullptr;
  call.delivered = deliver ? 1 : 0;
  // Recorded before the handler runs, so notifications sent from inside it are listed after this
  // one.
  store.notifyCalls.push_back(call);
  if (!deliver) return 0;
  // The last read of the record; the handler may move or erase it.
  LinkService* service = record->service;
  // The handle is the first word and the code the third; the others are zero.
  const uint32_t notification[] = {handle, 0, call.code, 0, 0, 0};
  session->callbacks.notification(handle, service, notification);
  return 1;
}

int WINAPI RunServiceSetup(uint32_t handle) {
  NoteServiceCall(kHostRunServiceSetupAt, handle);
  // Runs before the mode is read and the record looked up, so the callback can still change both.
  RunCallback(kHostSimInRunServiceSetup);
  ServiceStore& store = Store();
  // Answers without looking at the handle, so an unknown one gets the set result too.
  if (store.runSetupMode == kHostSimRunSetupAnswerOnly) return store.runSetupResult;
  ServiceRecord* record = FindRecord(handle);
  LinkSession* session = record ? FindSession(record->context) : nullptr;
  uint32_t endCode = 0;
  if (session != nullptr) {
    // A session was found only by way of a record, so record is not null here. It is not read
    // again once the page has run.
    endCode = RunSetupPage(*session, handle, record->service, MainWindow());
  }
  // The page has been shown, but its end code is replaced by the set result.
  if (store.runSetupMode == kHostSimRunSetupShowAndAnswer) return store.runSetupResult;
  // An unknown handle or a context without a session leaves endCode at 0 and so answers 0.
  return endCode != 0 ? 1 : 0;
}

// A snapshot by value: later changes to the record do not show in it. The menu handle stays owned
// by the record.
HostSimService Describe(const ServiceRecord& record) {
  HostSimService out{};
  out.context = record.context;
  out.handle = record.handle;
  out.service = record.service;
  out.active = record.active;
  out.activateCalls = record.activateCalls;
  out.menu = record.menu.get();
  text::Copy(out.displayName, record.displayName.c_str());
  return out;
}

}  // namespace

void FillServiceRegistryEntries(HostServiceTable& table) {
  table.HostCreateService = CreateService;
  table.HostDestroyService = DestroyService;
  table.HostActivateService = ActivateService;
  table.HostGetServiceMenu = GetServiceMenu;
  table.HostIsServiceNameFree = IsServiceNameFree;
  table.HostNotifyService = NotifyService;
  table.HostRunServiceSetup = RunServiceSetup;
}

// Each group of services fills its own entries; a new group has to be called here to reach the
// table.
void FillServiceEntries(HostServiceTable& table) {
  FillIdentityEntries(table);
  FillServiceRegistryEntries(table);
  FillItemEntries(table);
  FillOcrEntries(table);
  FillProcessEntries(table);
  FillSettingEntries(table);
  FillMemoryEntries(table);
  FillComboEntries(table);
}

// Forgets the services without notifying their links. Numbering starts at 0x100 again, so a handle
// kept from before may match a new service.
void ResetServiceRegistry() { Store() = ServiceStore{}; }

// Puts the host's parts back to their starting state. ResetProcesses may wait for programs that
// are still running, so this call can take some seconds.
void ResetServices() {
  ResetIdentity();
  ResetServiceRegistry();
  ResetSetupPage();
  ResetItems();
  ResetOcr();
  ResetProcesses();
  ResetSettings();
  ResetMemory();
  ResetCallbacks();
}

uint32_t DropServicesOf(HostContext context) {
  auto& list = Store().services;
  auto kept = std::remove_if(list.begin(), list.end(),
                             [&](const ServiceRecord& r) { return r.context == context; });
  // Taken before the erase, which invalidates kept. With five services, two of them of this
  // context, the tail is two long.
  uint32_t dropped = static_cast<uint32_t>(list.end() - kept);
  list.erase(kept, list.end());
  return dropped;
}

// Both context and handle must match, so one link cannot reach another's service. The result is
// told through found because the stored service pointer may itself be null.
LinkService* FindServiceByHandle(LinkSession& session, uint32_t serviceHandle, bool* found) {
  for (const ServiceRecord& record : Store().services) {
    if (record.context == session.context && record.handle == serviceHandle) {
      *found = true;
      return record.service;
    }
  }
  *found = false;
  return nullptr;
}

}  // namespace hostsim

using namespace hostsim;

HOSTSIM_API void WINAPI HostSim_FailCreateServiceCall(uint32_t nth) {
  ServiceStore& store = Store();
  // Counts from the calls already made: after three, nth 2 makes the fifth fail. The test is for
  // equality, so just that one call fails; 0 cancels the plan.
  store.failCreateAt = nth == 0 ? 0 : store.createCalls + nth;
}

// Names add up until the reset, and each creation under a listed name fails.
HOSTSIM_API void WINAPI HostSim_FailCreateServiceNamed(const char* displayName) {
  if (displayName != nullptr) Store().failNames.emplace_back(displayName);
}

HOSTSIM_API void WINAPI HostSim_AddTakenName(const char* displayName) {
  if (displayName != nullptr) Store().takenNames.emplace_back(displayName);
}

HOSTSIM_API uint32_t WINAPI HostSim_GetServiceCount() {
  return static_cast<uint32_t>(Store().services.size());
}

// The index follows the order of creation and shifts when an earlier service goes; the handle used
// by HostSim_FindService does not.
HOSTSIM_API int WINAPI HostSim_GetService(uint32_t index, HostSimService* service) {
  const auto& list = Store().services;
  if (service == nullptr || index >= list.size()) return 0;
  *service = Describe(list[index]);
  return 1;
}

HOSTSIM_API int WINAPI HostSim_FindService(uint32_t handle, HostSimService* service) {
  ServiceRecord* record = FindRecord(handle);
  if (record == nullptr || service == nullptr) return 0;
  *service = Describe(*record);
  return 1;
}

// Takes effect once the queue of HostSim_QueueNotifyCode is empty.
HOSTSIM_API void WINAPI HostSim_SetNotifyCode(uint32_t code) { Store().notifyCode = code; }

HOSTSIM_API void WINAPI HostSim_QueueNotifyCode(uint32_t code) {
  Store().queuedCodes.push_back(code);
}

// When off, notifications are still recorded, as undelivered, and NotifyService answers 0.
HOSTSIM_API void WINAPI HostSim_SetNotifyDelivery(int deliver) {
  Store().deliverNotifications = deliver != 0;
}

HOSTSIM_API uint32_t WINAPI HostSim_GetNotifyCallCount() {
  return static_cast<uint32_t>(Store().notifyCalls.size());
}

HOSTSIM_API int WINAPI HostSim_GetNotifyCall(uint32_t index, HostSimNotifyCall* call) {
  const auto& calls = Store().notifyCalls;
  if (call == nullptr || index >= calls.size()) return 0;
  *call = calls[index];
  return 1;
}

// The result matters only in the two modes that answer with it; in the others the page's end code
// decides.
HOSTSIM_API void WINAPI HostSim_SetRunServiceSetup(uint32_t mode, int result) {
  Store().runSetupMode = mode;
  Store().runSetupResult = result;
}

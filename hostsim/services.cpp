// The host's service entries, as far as the handshake needs them.
#include "hostsim/host_state.h"

namespace hostsim {
namespace {

struct ServiceRecord {
  HostContext context;
  uint32_t handle;
  LinkService* service;
};

struct ServiceStore {
  std::vector<ServiceRecord> services;
  uint32_t nextHandle = 0x100;
};

ServiceStore& Store() {
  static ServiceStore store;
  return store;
}

int WINAPI CheckVersion(uint32_t) {
  NoteServiceCall();
  return 1;
}

uint32_t WINAPI CreateService(LinkService* service) {
  NoteServiceCall();
  LinkSession* session = ActiveSession();
  if (session == nullptr) return 0;
  uint32_t handle = Store().nextHandle++;
  Store().services.push_back({session->context, handle, service});
  return handle;
}

int WINAPI DestroyService(uint32_t handle) {
  NoteServiceCall();
  auto& list = Store().services;
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const ServiceRecord& r) { return r.handle == handle; });
  if (it == list.end()) return 0;
  list.erase(it);
  return 1;
}

}  // namespace

void FillServiceEntries(HostServiceTable& table) {
  table.HostCheckVersion = CheckVersion;
  table.HostCreateService = CreateService;
  table.HostDestroyService = DestroyService;
}

void ResetServices() { Store() = ServiceStore{}; }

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

uint32_t RunSetupPage(LinkSession&, uint32_t, LinkService*, HWND) { return 0; }

}  // namespace hostsim

// The per-service handlers that both modules register alike: the host's
// handle is not looked at, and the record answers. Each module's Record is
// its own LinkService, and Services names the module's list of them: every
// handler holds its record for the call (services/service_list.h).
#pragma once

#include "frame/platform.h"
#include "services/service_list.h"
#include "services/setup_page.h"

// The module's record that the host hands back as the one it was given.
template <class Record>
Record* RecordOf(LinkService* service) {
  return static_cast<Record*>(service);
}

template <class Record, ServiceList<Record>& (*Services)()>
uint32_t WINAPI RecordCapsHandler(uint32_t, LinkService* service, uint32_t request,
                                  uint32_t* out) {
  if (service == nullptr) return 0;
  auto held = Services().Hold(RecordOf<Record>(service));
  return AnswerCaps(CapsViewOf(*held), request, out);
}

// A page whose link has shut down meanwhile changes nothing: its record has
// no host service and no settings left to change.
template <class Record, ServiceList<Record>& (*Services)()>
INT_PTR WINAPI RecordSetupPageHandler(uint32_t, LinkService* service, HWND window, UINT message,
                                      WPARAM wParam) {
  if (service == nullptr) return 0;
  auto held = Services().Hold(RecordOf<Record>(service));
  if (held->inUse.linkEnded) return 0;
  return setup_page::Dispatch(held.get(), window, message, wParam);
}

// DOCKLINK_Setup's page runs with its record held (LinkFrameOptions).
template <class Record, ServiceList<Record>& (*Services)()>
uint32_t HoldServiceDuring(uint32_t serviceHandle, FunctionRef<uint32_t()> call) {
  auto held = Services().Hold(Services().FindByHandle(serviceHandle));
  return call();
}

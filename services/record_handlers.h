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

// Runs a handler's work on the record the host handed it, held for the
// call; a null record gives `none`.
template <class Record, ServiceList<Record>& (*Services)(), class Result, class Work>
Result WithHeldRecord(LinkService* service, Result none, Work work) {
  if (service == nullptr) return none;
  auto held = Services().Hold(RecordOf<Record>(service));
  return work(*held);
}

template <class Record, ServiceList<Record>& (*Services)()>
uint32_t WINAPI RecordCapsHandler(uint32_t, LinkService* service, uint32_t request,
                                  uint32_t* out) {
  return WithHeldRecord<Record, Services>(service, 0u, [&](Record& r) {
    return AnswerCaps(CapsViewOf(r), request, out);
  });
}

// A page whose link has shut down meanwhile changes nothing: its record has
// no host service and no settings left to change.
template <class Record, ServiceList<Record>& (*Services)()>
INT_PTR WINAPI RecordSetupPageHandler(uint32_t, LinkService* service, HWND window, UINT message,
                                      WPARAM wParam) {
  return WithHeldRecord<Record, Services>(service, INT_PTR{0}, [&](Record& r) -> INT_PTR {
    if (r.inUse.linkEnded) return 0;
    return setup_page::Dispatch(&r, window, message, wParam);
  });
}

// A module's handler table: its own start-up, shut-down, send and
// notification handlers, and the shared capability and setup page handlers.
template <class Record, ServiceList<Record>& (*Services)()>
constexpr LinkHandlers RecordLinkHandlers(LinkInitHandlerFn initialise,
                                          LinkUninitHandlerFn uninitialise,
                                          LinkSendHandlerFn send,
                                          LinkNotifyHandlerFn notification) {
  return LinkHandlers{initialise,
                      uninitialise,
                      RecordCapsHandler<Record, Services>,
                      send,
                      notification,
                      RecordSetupPageHandler<Record, Services>};
}

// The notification handler of both modules, in this order: a SnapLink the
// host announced is created; the delete command deletes the notification's
// service; the module's watch gets the code (ocrrelay sweeps on
// kWatchNotification, profrelay polls or stops its timer). The service is
// held for the handler: the creation and the delete question may show a
// box, during which the host can delete the service or shut the link down,
// which ends the handler where it regains control.
template <class Record, ServiceList<Record>& (*Services)()>
void HandleNotification(LinkService* service, const uint32_t* record, PendingSnapLink& pending,
                        void (*createPending)(), void (*deleteSnapLink)(Record* service),
                        void (*watch)(uint32_t code)) {
  auto held = Services().Hold(RecordOf<Record>(service));
  if (pending.pending()) createPending();
  if (record == nullptr || (held && held->inUse.linkEnded)) return;
  const uint32_t code = record[kNotifyRecordCodeIndex];
  if (code == kDeleteSnapLinkCommand) deleteSnapLink(held.get());
  watch(code);
}

// DOCKLINK_Setup's page runs with its record held (LinkFrameOptions).
template <class Record, ServiceList<Record>& (*Services)()>
uint32_t HoldServiceDuring(uint32_t serviceHandle, FunctionRef<uint32_t()> call) {
  auto held = Services().Hold(Services().FindByHandle(serviceHandle));
  return call();
}

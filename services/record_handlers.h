// The per-service handlers that both modules register alike: the host's
// handle is not looked at, and the record answers. Each module's Record is
// its own LinkService.
#pragma once

#include "frame/platform.h"
#include "services/setup_page.h"

// The module's record that the host hands back as the one it was given.
template <class Record>
Record* RecordOf(LinkService* service) {
  return static_cast<Record*>(service);
}

template <class Record>
uint32_t WINAPI RecordCapsHandler(uint32_t, LinkService* service, uint32_t request,
                                  uint32_t* out) {
  return service ? AnswerCaps(CapsViewOf(*RecordOf<Record>(service)), request, out) : 0;
}

template <class Record>
INT_PTR WINAPI RecordSetupPageHandler(uint32_t, LinkService* service, HWND window, UINT message,
                                      WPARAM wParam) {
  return setup_page::Dispatch(RecordOf<Record>(service), window, message, wParam);
}

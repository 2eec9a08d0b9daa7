// The per-service handlers that both modules register alike: the host's
// handle is not looked at, and the record answers. Each module's Record is
// its own LinkService.
#pragma once

#include "frame/platform.h"
#include "services/setup_page.h"

template <class Record>
uint32_t WINAPI RecordCapsHandler(uint32_t, Record* service, uint32_t request, uint32_t* out) {
  return service ? service->GetCaps(request, out) : 0;
}

template <class Record>
INT_PTR WINAPI RecordSetupPageHandler(uint32_t, Record* service, HWND window, UINT message,
                                      WPARAM wParam) {
  return setup_page::Dispatch(service, window, message, wParam);
}

// ocrrelay's life as a whole: the handlers it registers, the list of its
// link services, and the user-made links (SnapLinks) that the host announces.
#pragma once

#include "frame/link_frame.h"
#include "services/service_list.h"

namespace ocrrelay {

class LinkService;

extern const LinkHandlers kHandlers;

inline constexpr size_t kSavedLinkListSize = 1024;
inline constexpr size_t kPendingNameSize = 256;  // a registry key name has at most 255 characters

int WINAPI LinkInitHandler(HINSTANCE moduleInstance);
void WINAPI LinkUninitHandler();
void WINAPI ServiceNotifyHandler(uint32_t handle, ::LinkService* service,
                                 const uint32_t* record);

int LoadSavedLinks();
// Serves the SnapLink_Create export; 1 when the name was taken for creation,
// 0 for a null name or one longer than kPendingNameSize - 1 characters, which
// leaves any name still pending as it was.
int SnapLinkCreate(const char* name);
void CreatePendingSnapLink();
void DeleteSnapLink(LinkService* service);
uint32_t FirstServiceHandle();

// The module's records; every piece of work on one holds it there.
ServiceList<LinkService>& Services();

// For tests and diagnostics: the head of the service list.
LinkService* ServiceListHead();

}  // namespace ocrrelay

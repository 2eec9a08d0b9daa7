// profrelay's life as a whole: the handlers it registers, its link
// services from the host's profile file, the settings file the host names,
// and the user-made links (SnapLinks) that the host announces.
#pragma once

#include "frame/link_frame.h"
#include "services/service_list.h"

namespace profrelay {

class LinkService;

extern const LinkHandlers kHandlers;

// The key names of the host's list of link sections are read into this room.
inline constexpr size_t kLinkListSize = 1024;
// A list read as `length` bytes fills the room to its last two bytes: it may
// have been cut, so its last name is left out.
bool LinkListLooksCut(DWORD length);
// A pending SnapLink's section name: any name of up to 259 characters.
inline constexpr size_t kPendingNameSize = 260;

int WINAPI LinkInitHandler(HINSTANCE moduleInstance);
void WINAPI LinkUninitHandler();
int WINAPI ServiceSendHandler(uint32_t handle, ::LinkService* service, ItemRef* items,
                              uint32_t count, uint32_t extra);
void WINAPI ServiceNotifyHandler(uint32_t handle, ::LinkService* service,
                                 const uint32_t* record);

int LoadIniTextLinks();
// Serves the SnapLink_Create export: 1 when the name was taken, 0 for a
// null name or one of kPendingNameSize characters or more, which leaves a
// name still pending as it was.
int SnapLinkCreate(const char* name);
void CreatePendingSnapLink();
void DeleteSnapLink(LinkService* service);

// The list of link sections, under whose name the Any Word Processor keeps
// its settings: never a link's own section. Any letter case, and with the
// blanks, tabs and other characters that the profile functions trim around
// a section name, which name the list too (" IniTextLink"); null too.
bool IsLinkListSection(const char* section);
// A link's entry of the list of link sections and its own section, removed
// from the host's profile file; false (nothing touched) for the list itself.
bool RemoveIniTextLink(const char* section);

// The settings file that the host named at start-up (the host owns it).
const char* SettingsFile();
LinkService* ServiceListHead();
// The module's records; every piece of work on one holds it there.
ServiceList<LinkService>& Services();

}  // namespace profrelay

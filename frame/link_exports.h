// Defines a link module's library entry point and its eight exports in one
// place for both modules. Use once per module, in a file of its own:
//
//   DL_DEFINE_LINK_EXPORTS(kOptions, CreateSnapLink)
//
// where kOptions is a LinkFrameOptions and CreateSnapLink an
// int (const char*) that serves SnapLink_Create. No exception can leave an
// export: the module code is built without exceptions, and allocates
// without them (frame/module_runtime.cpp).
#pragma once

#include "frame/link_frame.h"

#define DL_DEFINE_LINK_EXPORTS(options, snapLinkCreate)                                            \
  extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {                       \
    if (reason == DLL_PROCESS_ATTACH) link_frame::RecordModuleInstance(instance);                  \
    return TRUE;                                                                                   \
  }                                                                                                \
  extern "C" int WINAPI DOCKLINK_CheckPresence() { return 0; }                                     \
  extern "C" int WINAPI DOCKLINK_Initialize() { return link_frame::Initialize(options); }          \
  extern "C" int WINAPI DOCKLINK_Uninitialize() { return link_frame::Uninitialize(); }             \
  extern "C" uint32_t WINAPI DOCKLINK_GetCaps(uint32_t a, uint32_t b, uint32_t c) {                \
    return link_frame::GetCaps(a, b, c);                                                           \
  }                                                                                                \
  extern "C" uint32_t WINAPI DOCKLINK_Send(uint32_t a, uint32_t b, uint32_t c, uint32_t d,         \
                                           uint32_t e, uint32_t f, uint32_t g) {                   \
    return link_frame::Send(a, b, c, d, e, f, g);                                                  \
  }                                                                                                \
  extern "C" uint32_t WINAPI DOCKLINK_Get(uint32_t a, uint32_t b, uint32_t c, uint32_t d,          \
                                          uint32_t e) {                                            \
    return link_frame::Get(a, b, c, d, e);                                                         \
  }                                                                                                \
  extern "C" uint32_t WINAPI DOCKLINK_Setup(uint32_t a, uint32_t b) {                              \
    return link_frame::Setup(a, b);                                                                \
  }                                                                                                \
  extern "C" int WINAPI SnapLink_Create(const char* linkName) {                                    \
    link_frame::EntryScope entry;                                                                  \
    return snapLinkCreate(linkName);                                                               \
  }

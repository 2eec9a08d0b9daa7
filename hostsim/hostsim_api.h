// hostsim: our stand-in for the Docklyn host and its host link library
// ZEZIROD3.DLL, for tests and the demo. The link interface is the gate
// VevAzaz_Entry_Gate and the tables of frame/link_abi.h; the HostSim_*
// exports below lie outside it and let a test configure the host and read
// what it recorded. A test links against ZEZIROD3.DLL, so the module's own
// LoadLibrary of the same path gets the same instance.
//
// How the host's export words reach the link's per-service handlers
// (every DOCKLINK_* export forwards its words to the header entry of the
// same name, after the HostContext):
//   DOCKLINK_GetCaps(serviceHandle, request, out)
//       -> capabilities(serviceHandle, service, request, (uint32_t*)out)
//   DOCKLINK_Send(serviceHandle, items, count, extra, 0, 0, 0)
//       -> send(serviceHandle, service, (ItemRef*)items, count, extra)
//   DOCKLINK_Get(serviceHandle, code, word3, word4, word5)
//       -> notification(serviceHandle, service, record) with the record
//          {serviceHandle, 0, code, word3, word4, word5}
//   DOCKLINK_Setup(serviceHandle, ownerWindow)
//       -> the host shows the service's setup page (see hostsim/README.md)
// A word naming an unknown service handle reaches no handler; the header
// entry then returns kHostSimUnknownService.
#pragma once

#include "frame/link_abi.h"

// Every export also carries its plain name (VevAzaz_Entry_Gate, HostSim_Reset).
#ifdef HOSTSIM_BUILD
#define HOSTSIM_API extern "C" __declspec(dllexport)
#else
#define HOSTSIM_API extern "C" __declspec(dllimport)
#endif

inline constexpr uint32_t kHostSimUnknownService = 0xFFFFFFFFu;
inline constexpr uint32_t kHostSimContextBase = 0x5EED0000u;
// The reply tables are this big, whatever their size word says, so a size
// word above the link's capacity can be read in full.
inline constexpr uint32_t kHostSimTableRoom = 1024;
inline constexpr uint32_t kHostSimMaxLinks = 8;

// What the host saw of the handshakes and the enter/leave brackets.
struct HostSimStats {
  uint32_t gateCalls;
  uint32_t initLinkCalls;
  uint32_t uninitLinkCalls;
  uint32_t initHandlerCalls;
  uint32_t uninitHandlerCalls;
  uint32_t enterCalls;
  uint32_t leaveCalls;
  uint32_t enterAltCalls;
  uint32_t leaveAltCalls;
  uint32_t unbracketedServiceCalls;  // service entries called outside a bracket
  uint32_t badLeaveCalls;            // leave with a wrong context or token
  uint32_t serviceCalls;             // every service entry call
};

// The last handshake request, as the gate copied it.
struct HostSimRequest {
  HINSTANCE moduleInstance;
  LinkCallbackTable callbacks;
  LinkForwardTable forward;
  HostContext context;  // the context handed back
};

// One call of a HostOperations entry, made through a forwarding entry.
struct HostSimOperationCall {
  uint32_t operation;       // 1 to 9
  uint32_t wordCount;
  uint32_t words[7];
  uint32_t contextCellValue;  // the current-context cell during the call
};

// One call of a service entry (byte 60 on), as the host received it: the
// argument words in order (an ItemRef is three words, a pointer its address)
// and the bracket it ran in.
inline constexpr uint32_t kHostSimMaxCallWords = 8;
enum HostSimBracket : uint32_t {
  kHostSimNoBracket = 0,
  kHostSimEnterLeave = 1,  // HostEnter / HostLeave
  kHostSimEnterLeaveAlt = 2,  // HostEnterAlt / HostLeaveAlt
};
struct HostSimServiceCall {
  uint32_t bytePosition;
  uint32_t wordCount;
  uint32_t words[kHostSimMaxCallWords];
  uint32_t bracket;  // HostSimBracket of the innermost open bracket
};

// Configuration, all of it undone by HostSim_Reset.
HOSTSIM_API void WINAPI HostSim_Reset();
// The gate returns this code (0: accept).
HOSTSIM_API void WINAPI HostSim_SetGateResult(uint32_t code);
// The size word of the reply tables handed out from now on (default 504).
HOSTSIM_API void WINAPI HostSim_SetTableSize(uint32_t bytes);
// HostInitLink returns this code instead of the initialise handler's result.
HOSTSIM_API void WINAPI HostSim_OverrideInitLinkResult(int overrides, int code);

// What was recorded.
HOSTSIM_API void WINAPI HostSim_GetStats(HostSimStats* stats);
HOSTSIM_API int WINAPI HostSim_GetLastRequest(HostSimRequest* request);
HOSTSIM_API uint32_t WINAPI HostSim_GetCurrentContextCell();
HOSTSIM_API int WINAPI HostSim_GetLastOperationCall(HostSimOperationCall* call);
// The log of service entry calls since the last reset or clear.
HOSTSIM_API uint32_t WINAPI HostSim_GetServiceCallCount();
HOSTSIM_API int WINAPI HostSim_GetServiceCall(uint32_t index, HostSimServiceCall* call);
HOSTSIM_API void WINAPI HostSim_ClearServiceCalls();

// Calls forwarding entry `entry` (1 to 9) of the link that was given
// `context`, with its word count taken from `words`; returns its result.
HOSTSIM_API uint32_t WINAPI HostSim_CallForwardEntry(HostContext context, uint32_t entry,
                                                     const uint32_t* words);
// The value that every HostOperations entry returns (default 0x0FEEDBAC).
inline constexpr uint32_t kHostSimOperationResult = 0x0FEEDBACu;

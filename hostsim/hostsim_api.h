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
//       -> the host shows the service's setup page, owned by ownerWindow,
//          and returns how it was closed (IDOK, IDCANCEL), or 0 when it
//          could not be shown (see "Setup page" below and hostsim/README.md)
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
inline constexpr uint32_t kHostSimTableSize = 1024;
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
  // Enter calls and service calls of a link whose session has ended
  // (HostUninitLink has returned for it): a link shut down from inside one
  // of its calls must not call the host again.
  uint32_t endedSessionCalls;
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

// The gate, declared here for tests that play the link themselves.
HOSTSIM_API uint32_t WINAPI VevAzaz_Entry_Gate(HINSTANCE moduleInstance, LinkCallbackTable* request,
                                               HostServiceTable** reply, HostContext* context);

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

// ---------------------------------------------------------------------------
// Host identity: interface versions, features, the main window.

// Whether HostCheckVersion accepts `version` (default: 10240 and 8192).
HOSTSIM_API void WINAPI HostSim_SetVersionAccepted(uint32_t version, int accepted);
// Whether HostHasFeature reports `feature` (default: 2 and 5 on).
HOSTSIM_API void WINAPI HostSim_SetFeature(uint32_t feature, int on);
// The host's hidden top-level window, created on first use on the calling
// thread; HostGetMainWindow answers with it.
HOSTSIM_API HWND WINAPI HostSim_GetMainWindow();

// ---------------------------------------------------------------------------
// Desktop items. Images carry a resolution, a depth, a name and the text that
// OCR finds in them; a stack is a list of images. The ItemRef values are the
// host's: {0, id, 0} an image, {1, id, 0} a stack, {3, id, serial} a page
// reference handed out by HostGetPage.

struct HostSimImage {
  uint32_t resolutionDpi;
  uint32_t bitsPerPixel;
  const char* name;  // null: ""
  const char* text;  // what OCR reads from it; null: ""
};

// 1 and the new item in *item; 0 when item is null.
HOSTSIM_API int WINAPI HostSim_AddImage(const HostSimImage* image, ItemRef* item);
// A stack of the given images (pages must be image references); 0 when one
// of them is not an image.
HOSTSIM_API int WINAPI HostSim_AddStack(const char* name, const ItemRef* pages, uint32_t count,
                                        ItemRef* item);
// HostGetImageInfo fails for this image (or the image behind a page
// reference) while `fails` is nonzero.
HOSTSIM_API void WINAPI HostSim_SetImageInfoFails(ItemRef item, int fails);

struct HostSimItemStats {
  uint32_t pageReferencesHanded;    // HostGetPage calls that gave a reference
  uint32_t pageReferencesReleased;  // HostReleaseItem of a live page reference
  uint32_t outstandingPageReferences;
  uint32_t badReleases;  // HostReleaseItem of anything else (twice, unknown...)
};
HOSTSIM_API void WINAPI HostSim_GetItemStats(HostSimItemStats* stats);

// ---------------------------------------------------------------------------
// OCR. The lists are copied; HostListOcrPackages and HostListDocumentFormats
// hand out the host's copies. A null list makes the service answer null.
// Default: the package "HostSim OCR" with the formats "ASCII Text" and
// "Rich Text Format (*.rtf)".

HOSTSIM_API void WINAPI HostSim_SetOcrPackages(const char* const* packages);
// The formats of one package; a package without formats answers null.
HOSTSIM_API void WINAPI HostSim_SetDocumentFormats(const char* ocrPackage,
                                                   const char* const* formats);
// HostRunOcr fails (returns 0, writes nothing) while `fails` is nonzero; it
// also fails for a package or format that the current lists do not offer.
HOSTSIM_API void WINAPI HostSim_SetOcrFails(int fails);

inline constexpr uint32_t kHostSimTextSize = 260;
struct HostSimOcrCall {
  char ocrPackage[kHostSimTextSize];  // texts are cut to fit
  char documentFormat[kHostSimTextSize];
  char targetPath[kHostSimTextSize];
  uint32_t itemCount;
  int result;
};
HOSTSIM_API uint32_t WINAPI HostSim_GetOcrCallCount();
HOSTSIM_API int WINAPI HostSim_GetOcrCall(uint32_t index, HostSimOcrCall* call);

struct HostSimOcrSettingsCall {
  char ocrPackage[kHostSimTextSize];
  uint32_t word1;
  HWND owner;
  uint32_t word3;
};
HOSTSIM_API uint32_t WINAPI HostSim_GetOcrSettingsDialogCount();
HOSTSIM_API int WINAPI HostSim_GetOcrSettingsDialogCall(uint32_t index,
                                                        HostSimOcrSettingsCall* call);

// ---------------------------------------------------------------------------
// Processes. Real mode (default) runs CreateProcessA; simulated mode starts
// nothing and keeps the process running until HostSim_EndProcess; fail mode
// answers "did not start".

enum HostSimProcessMode : uint32_t {
  kHostSimProcessReal = 0,
  kHostSimProcessSimulated = 1,
  kHostSimProcessFailStart = 2,
};
HOSTSIM_API void WINAPI HostSim_SetProcessMode(uint32_t mode);
// Forces HostIsProcessRunning's answer for one process word (0: for every
// process without an answer of its own); `answer` -1 asks the process again.
HOSTSIM_API void WINAPI HostSim_SetProcessRunningAnswer(uint32_t process, int answer);
// Ends a simulated process; for a real one, terminates it.
HOSTSIM_API int WINAPI HostSim_EndProcess(uint32_t process);

struct HostSimProcess {
  uint32_t processWord;  // 0 when the start failed
  uint32_t mode;         // the second argument of HostStartProcess
  uint32_t word;         // the fourth
  uint32_t simulated;
  uint32_t released;
  DWORD processId;
  HANDLE processHandle;  // the host's handle, null once released
  char commandLine[1024];  // cut to fit
};
HOSTSIM_API uint32_t WINAPI HostSim_GetProcessCount();
HOSTSIM_API int WINAPI HostSim_GetProcess(uint32_t index, HostSimProcess* process);

struct HostSimProcessStats {
  uint32_t started;
  uint32_t failedStarts;
  uint32_t released;
  uint32_t outstanding;  // process words not yet released
  uint32_t badReleases;  // HostReleaseProcess of an unknown or released word
};
HOSTSIM_API void WINAPI HostSim_GetProcessStats(HostSimProcessStats* stats);

// ---------------------------------------------------------------------------
// Settings, keyed by settings key and name (both compared without regard to
// case). Numbers are kept as their decimal text.

HOSTSIM_API void WINAPI HostSim_SetSettingString(const char* key, const char* name,
                                                 const char* text);
HOSTSIM_API void WINAPI HostSim_SetSettingInt(const char* key, const char* name, int value);
// 1 and the stored text (cut to bufferSize) when stored, else 0 and "".
HOSTSIM_API int WINAPI HostSim_GetSettingString(const char* key, const char* name, char* buffer,
                                                uint32_t bufferSize);
// 1 and the number when a number is stored, else 0.
HOSTSIM_API int WINAPI HostSim_GetSettingInt(const char* key, const char* name, int* value);
HOSTSIM_API uint32_t WINAPI HostSim_GetSettingCount();
// HostGetSettingsFile answers with this path (copied); null: answers null.
// Default: HOSTSIM.INI in the temporary directory.
HOSTSIM_API void WINAPI HostSim_SetSettingsFile(const char* path);

// ---------------------------------------------------------------------------
// Memory. Every block is tracked; a block is filled with 0xCD when handed
// out and with 0xDD when freed, and HostMemRealloc always moves the block,
// so a link that keeps a stale pointer or reads unset bytes shows it.

// The nth allocation from now (1: the next one; HostMemAlloc and
// HostMemRealloc both count) and the `count` - 1 after it fail. nth 0: none.
HOSTSIM_API void WINAPI HostSim_FailAllocations(uint32_t nth, uint32_t count);

struct HostSimMemoryStats {
  uint32_t allocations;    // blocks handed out by HostMemAlloc
  uint32_t reallocations;  // successful HostMemRealloc calls
  uint32_t failedAllocations;
  uint32_t frees;
  uint32_t badFrees;  // HostMemFree of a pointer the host did not hand out
  uint32_t badReallocs;  // HostMemRealloc of a null field or an unknown block
  uint32_t outstandingBlocks;
  uint32_t outstandingBytes;
  // Blocks written past their end: freed ones whose guard bytes had
  // changed, and live ones whose guard bytes have changed now.
  uint32_t guardBreaks;
};
HOSTSIM_API void WINAPI HostSim_GetMemoryStats(HostSimMemoryStats* stats);

// ---------------------------------------------------------------------------
// Services.

// The nth HostCreateService call from now fails (1: the next; 0: none).
HOSTSIM_API void WINAPI HostSim_FailCreateServiceCall(uint32_t nth);
// HostCreateService fails for a service of this display name (the name the
// link answers to capability request 4). Several names may be given.
HOSTSIM_API void WINAPI HostSim_FailCreateServiceNamed(const char* displayName);
// HostIsServiceNameFree reports this name as taken, beside the display
// names of the registered services.
HOSTSIM_API void WINAPI HostSim_AddTakenName(const char* displayName);

struct HostSimService {
  HostContext context;  // the link session
  uint32_t handle;
  LinkService* service;
  uint32_t active;         // last value given to HostActivateService
  uint32_t activateCalls;
  HMENU menu;  // null until HostGetServiceMenu
  char displayName[kHostSimTextSize];
};
HOSTSIM_API uint32_t WINAPI HostSim_GetServiceCount();
HOSTSIM_API int WINAPI HostSim_GetService(uint32_t index, HostSimService* service);
// By handle; 0 when no such service is registered.
HOSTSIM_API int WINAPI HostSim_FindService(uint32_t handle, HostSimService* service);

// HostNotifyService: the code of the notifications it delivers (default
// 24580); codes queued here go first, one per call.
inline constexpr uint32_t kHostSimDefaultNotifyCode = 24580;
HOSTSIM_API void WINAPI HostSim_SetNotifyCode(uint32_t code);
HOSTSIM_API void WINAPI HostSim_QueueNotifyCode(uint32_t code);
// With `deliver` 0, HostNotifyService records the call but calls no handler.
HOSTSIM_API void WINAPI HostSim_SetNotifyDelivery(int deliver);

struct HostSimNotifyCall {
  uint32_t serviceHandle;
  uint32_t word;
  uint32_t code;
  uint32_t delivered;  // the handler was called
};
HOSTSIM_API uint32_t WINAPI HostSim_GetNotifyCallCount();
HOSTSIM_API int WINAPI HostSim_GetNotifyCall(uint32_t index, HostSimNotifyCall* call);

// ---------------------------------------------------------------------------
// Setup page. DOCKLINK_Setup and HostRunServiceSetup ask the link for the
// template number (capability request 256) and run a modal dialog from that
// template of the link's module; its messages go to the link's setup page
// handler. The host's frame closes the page on the commands IDOK and IDCANCEL
// (after the handler saw them). Once the page is initialised the script is
// called; if the page is still open when it returns, the host sends the
// default command (IDOK unless set).

using HostSimSetupScriptFn = void(WINAPI*)(HWND page, uint32_t serviceHandle, void* userData);
HOSTSIM_API void WINAPI HostSim_SetSetupPageScript(HostSimSetupScriptFn script, void* userData);
HOSTSIM_API void WINAPI HostSim_SetSetupPageDefaultCommand(uint32_t command);

// HostRunServiceSetup: mode 0 (default) shows the page and answers 1 when it
// was shown, 0 when it could not be; mode 1 answers `result` without showing
// it; mode 2 shows it and answers `result`.
enum HostSimRunSetupMode : uint32_t {
  kHostSimRunSetupShow = 0,
  kHostSimRunSetupAnswerOnly = 1,
  kHostSimRunSetupShowAndAnswer = 2,
};
HOSTSIM_API void WINAPI HostSim_SetRunServiceSetup(uint32_t mode, int result);

struct HostSimSetupPageStats {
  uint32_t pagesShown;
  uint32_t pagesRefused;  // no template number or no such template
  uint32_t lastTemplate;
  uint32_t lastServiceHandle;
  HWND lastOwner;
  INT_PTR lastEndCode;  // IDOK or IDCANCEL
  uint32_t handlerCalls;
};
HOSTSIM_API void WINAPI HostSim_GetSetupPageStats(HostSimSetupPageStats* stats);

// ---------------------------------------------------------------------------
// Call-backs from inside a service, as a host that dispatches messages while
// it works calls the link back before the service returns. Each one set runs
// once, inside the service's bracket, and may call the link's exports (a
// notification, a menu command, a send).

enum HostSimCallbackPoint : uint32_t {
  kHostSimInRunOcr = 1,           // HostRunOcr, before it writes the file
  kHostSimInStartProcess = 2,     // HostStartProcess, after the start, before it answers
  kHostSimInRunServiceSetup = 3,  // HostRunServiceSetup, before the page is shown
  kHostSimInIsProcessRunning = 4,  // HostIsProcessRunning, before it answers
};
using HostSimCallbackFn = void(WINAPI*)(uint32_t point, void* userData);
// fn null calls the point's call-back off.
HOSTSIM_API void WINAPI HostSim_SetCallback(uint32_t point, HostSimCallbackFn fn, void* userData);

// ---------------------------------------------------------------------------
// What a link left behind: counted by HostUninitLink for the session it ends
// (services still registered, which the host then drops; memory blocks, page
// references and process words handed to that link and not given back).

struct HostSimLeftovers {
  HostContext context;
  uint32_t services;
  uint32_t memoryBlocks;
  uint32_t memoryBytes;
  uint32_t pageReferences;
  uint32_t processWords;
};
// 1 and the report of the last HostUninitLink, 0 when there was none.
HOSTSIM_API int WINAPI HostSim_GetLeftovers(HostSimLeftovers* leftovers);

// Calls forwarding entry `entry` (1 to 9) of the link that was given
// `context`, with its word count taken from `words`; returns its result.
HOSTSIM_API uint32_t WINAPI HostSim_CallForwardEntry(HostContext context, uint32_t entry,
                                                     const uint32_t* words);
// The value that every HostOperations entry returns (default 0x0FEEDBAC).
inline constexpr uint32_t kHostSimOperationResult = 0x0FEEDBACu;

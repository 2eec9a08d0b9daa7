// The binary interface between a link module, the host link library
// ZEZIROD3.DLL and the host behind it.
//
// Life cycle, as the host drives it:
//   1. LoadLibrary(module)          DllMain records the instance, nothing else.
//   2. DOCKLINK_Initialize()        the module loads ZEZIROD3.DLL, calls its gate
//                                   with a LinkCallbackTable, copies the
//                                   HostServiceTable it gets back and calls
//                                   HostInitLink, which reaches the module's
//                                   initialise handler.
//   3. DOCKLINK_GetCaps/Send/Get/Setup   forwarded with the HostContext to the
//                                   host link library, which calls the
//                                   per-service handlers.
//   4. DOCKLINK_Uninitialize()      HostUninitLink reaches the uninitialise
//                                   handler; the host link library is freed.
//
// Every function that crosses a module boundary is __stdcall and takes 32-bit
// words. HostContext goes first only to the header entries of the service
// table (bytes 20 to 56); the service entries (byte 60 on) get exactly the
// arguments of their wrapper: the host knows its context from the enter call
// that brackets every service call.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The record as the host sees it: opaque. Each module's own record
// (ocrrelay::LinkService, profrelay::LinkService) derives from it, so the
// two can live in one program, as in the dllink tool.
class LinkService {};

using HostContext = uint32_t;

// Names one desktop item or page; opaque except that a first word of 2 means
// "no item". Passed by value as three stack words.
struct ItemRef {
  uint32_t word0;
  uint32_t word1;
  uint32_t word2;
};
static_assert(sizeof(ItemRef) == 12);

inline constexpr uint32_t kNoItemWord = 2;
inline constexpr ItemRef EmptyItemRef{kNoItemWord, 0, 0};

// Filled by HostGetImageInfo; the link reads the resolution and the depth only.
struct ImageInfo {
  uint32_t word0;
  uint32_t word1;
  uint32_t resolutionDpi;
  uint32_t word3;
  uint32_t word4;
  uint32_t word5;
  uint32_t bitsPerPixel;
  uint32_t word7;
  uint32_t word8;
  uint32_t word9;
  uint32_t word10;
  uint32_t word11;
};
static_assert(sizeof(ImageInfo) == 48);
static_assert(offsetof(ImageInfo, resolutionDpi) == 8);
static_assert(offsetof(ImageInfo, bitsPerPixel) == 24);

// ---------------------------------------------------------------------------
// Interface versions and record constants.

inline constexpr uint32_t kOcrRelayInterfaceVersion = 10240;  // 0x2800
inline constexpr uint32_t kProfRelayInterfaceVersion = 8192;  // 0x2000
inline constexpr uint32_t kForwardTableKind = 1;

// A reply table shorter than this is refused; the copies hold at most the
// capacity of each module.
inline constexpr uint32_t kMinHostTableSize = 228;
inline constexpr uint32_t kOcrRelayTableCapacity = 504;
inline constexpr uint32_t kProfRelayTableCapacity = 496;

// Results at the host boundary.
inline constexpr int kLinkOk = 0;
inline constexpr int kLinkFailed = 2;

// ---------------------------------------------------------------------------
// The module's handlers, called by the host link library. For every
// per-service handler the first word is the host's service handle and the
// second the LinkService given to HostCreateService.

using LinkInitHandlerFn = int(WINAPI*)(HINSTANCE moduleInstance);
using LinkUninitHandlerFn = void(WINAPI*)();
using LinkCapsHandlerFn = uint32_t(WINAPI*)(uint32_t serviceHandle, LinkService* service,
                                            uint32_t request, uint32_t* out);
using LinkSendHandlerFn = int(WINAPI*)(uint32_t serviceHandle, LinkService* service,
                                       ItemRef* items, uint32_t count, uint32_t extra);
// The notification code is record[2].
using LinkNotifyHandlerFn = void(WINAPI*)(uint32_t serviceHandle, LinkService* service,
                                          const uint32_t* record);
using LinkSetupHandlerFn = INT_PTR(WINAPI*)(uint32_t serviceHandle, LinkService* service,
                                            HWND dialog, UINT message, WPARAM word);

inline constexpr uint32_t kNotifyRecordCodeIndex = 2;

// The forwarding entries that the module hands to the host, and the
// HostOperations entries they call, take 1, 4, 5, 2, 2, 2, 2, 2 and 7 words.
using Forward1Fn = uint32_t(WINAPI*)(uint32_t);
using Forward2Fn = uint32_t(WINAPI*)(uint32_t, uint32_t);
using Forward4Fn = uint32_t(WINAPI*)(uint32_t, uint32_t, uint32_t, uint32_t);
using Forward5Fn = uint32_t(WINAPI*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
using Forward7Fn = uint32_t(WINAPI*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                     uint32_t);

struct LinkForwardTable {
  uint32_t kind;  // kForwardTableKind
  uint32_t size;  // sizeof(LinkForwardTable)
  Forward1Fn forward1;
  Forward4Fn forward2;
  Forward5Fn forward3;
  Forward2Fn forward4;
  Forward2Fn forward5;
  Forward2Fn forward6;
  Forward2Fn forward7;
  Forward2Fn forward8;
  Forward7Fn forward9;
};
static_assert(sizeof(LinkForwardTable) == 44);
static_assert(offsetof(LinkForwardTable, size) == 4);
static_assert(offsetof(LinkForwardTable, forward1) == 8);
static_assert(offsetof(LinkForwardTable, forward2) == 12);
static_assert(offsetof(LinkForwardTable, forward3) == 16);
static_assert(offsetof(LinkForwardTable, forward4) == 20);
static_assert(offsetof(LinkForwardTable, forward5) == 24);
static_assert(offsetof(LinkForwardTable, forward6) == 28);
static_assert(offsetof(LinkForwardTable, forward7) == 32);
static_assert(offsetof(LinkForwardTable, forward8) == 36);
static_assert(offsetof(LinkForwardTable, forward9) == 40);

// The request handed to the gate. It lives only for the gate call.
struct LinkCallbackTable {
  uint32_t interfaceVersion;
  uint32_t size;  // sizeof(LinkCallbackTable)
  LinkForwardTable* forwardTable;
  uint32_t reserved;
  LinkInitHandlerFn initialise;
  LinkUninitHandlerFn uninitialise;
  LinkCapsHandlerFn capabilities;
  LinkSendHandlerFn send;
  LinkNotifyHandlerFn notification;
  LinkSetupHandlerFn setupPage;
};
static_assert(sizeof(LinkCallbackTable) == 40);
static_assert(offsetof(LinkCallbackTable, size) == 4);
static_assert(offsetof(LinkCallbackTable, forwardTable) == 8);
static_assert(offsetof(LinkCallbackTable, reserved) == 12);
static_assert(offsetof(LinkCallbackTable, initialise) == 16);
static_assert(offsetof(LinkCallbackTable, uninitialise) == 20);
static_assert(offsetof(LinkCallbackTable, capabilities) == 24);
static_assert(offsetof(LinkCallbackTable, send) == 28);
static_assert(offsetof(LinkCallbackTable, notification) == 32);
static_assert(offsetof(LinkCallbackTable, setupPage) == 36);

// The host's entry points that the forwarding entries call.
struct HostOperations {
  uint32_t word0;
  uint32_t word1;
  Forward1Fn operation1;
  Forward4Fn operation2;
  Forward5Fn operation3;
  Forward2Fn operation4;
  Forward2Fn operation5;
  Forward2Fn operation6;
  Forward2Fn operation7;
  Forward2Fn operation8;
  Forward7Fn operation9;
};
static_assert(sizeof(HostOperations) == 44);
static_assert(offsetof(HostOperations, operation1) == 8);
static_assert(offsetof(HostOperations, operation2) == 12);
static_assert(offsetof(HostOperations, operation3) == 16);
static_assert(offsetof(HostOperations, operation4) == 20);
static_assert(offsetof(HostOperations, operation5) == 24);
static_assert(offsetof(HostOperations, operation6) == 28);
static_assert(offsetof(HostOperations, operation7) == 32);
static_assert(offsetof(HostOperations, operation8) == 36);
static_assert(offsetof(HostOperations, operation9) == 40);

// ---------------------------------------------------------------------------
// The reply table's header entries (all take HostContext first).

using HostEnterFn = uint32_t(WINAPI*)(HostContext context);
using HostLeaveFn = void(WINAPI*)(HostContext context, uint32_t token);
using HostInitLinkFn = int(WINAPI*)(HostContext context);
using HostUninitLinkFn = int(WINAPI*)(HostContext context);
using HostGetCapsFn = uint32_t(WINAPI*)(HostContext context, uint32_t, uint32_t, uint32_t);
using HostSendFn = uint32_t(WINAPI*)(HostContext context, uint32_t, uint32_t, uint32_t, uint32_t,
                                     uint32_t, uint32_t, uint32_t);
using HostGetFn = uint32_t(WINAPI*)(HostContext context, uint32_t, uint32_t, uint32_t, uint32_t,
                                    uint32_t);
using HostSetupFn = uint32_t(WINAPI*)(HostContext context, uint32_t, uint32_t);

// ---------------------------------------------------------------------------
// The service entries: byte position, name, result, parameters, and the
// arguments as a wrapper passes them on. One line per host service; the
// HostServiceTable below and the wrappers are both checked against it.
//
// X(byte, Name, Result, (parameters), (arguments), (missing))
//
// (missing) is what the wrapper returns when the host's table lacks the
// entry: Result(missing), so () stands for the void of HostMemFree.
#define DL_HOST_SERVICE_ENTRIES(X)                                                                 \
  X(60, HostCheckVersion, int, (uint32_t version), (version), (0))                                 \
  X(64, HostCreateService, uint32_t, (LinkService * service), (service), (0))                      \
  X(68, HostDestroyService, int, (uint32_t serviceHandle), (serviceHandle), (0))                   \
  X(72, HostGetMainWindow, HWND, (), (), (nullptr))                                                \
  X(80, HostHasFeature, int, (uint32_t feature), (feature), (0))                                   \
  X(84, HostIsStack, int, (ItemRef item), (item), (2))                                             \
  X(88, HostGetPageCount, int, (ItemRef item), (item), (-1))                                       \
  X(92, HostGetPage, ItemRef,                                                                      \
    (ItemRef item, uint32_t pageIndex),                                                            \
    (item, pageIndex), (EmptyItemRef))                                                             \
  X(96, HostReleaseItem, int, (ItemRef item), (item), (0))                                         \
  X(108, HostGetImageInfo, int, (ItemRef item, ImageInfo * info), (item, info), (0))               \
  X(164, HostRunServiceSetup, int, (uint32_t serviceHandle), (serviceHandle), (0))                 \
  X(172, HostGetSettingsFile, const char*, (), (), (nullptr))                                      \
  X(196, HostMemAlloc, void*, (uint32_t bytes), (bytes), (nullptr))                                \
  X(200, HostMemRealloc, int, (char** field, uint32_t bytes), (field, bytes), (0))                 \
  X(204, HostMemFree, void, (void* block), (block), ())                                            \
  X(208, HostFillComboBox, int,                                                                    \
    (HWND dialog, uint32_t controlId, const char* const* list, const char* selected),              \
    (dialog, controlId, list, selected), (0))                                                      \
  X(212, HostGetComboBoxText, int,                                                                 \
    (HWND dialog, uint32_t controlId, char* buffer, uint32_t bufferSize),                          \
    (dialog, controlId, buffer, bufferSize), (0))                                                  \
  X(220, HostActivateService, int,                                                                 \
    (uint32_t serviceHandle, uint32_t active),                                                     \
    (serviceHandle, active), (0))                                                                  \
  X(300, HostGetItemName, int,                                                                     \
    (ItemRef item, uint32_t word1, uint32_t word2, char* buffer, uint32_t bufferSize),             \
    (item, word1, word2, buffer, bufferSize), (1))                                                 \
  X(328, HostGetServiceMenu, HMENU, (uint32_t serviceHandle), (serviceHandle), (nullptr))          \
  X(352, HostNotifyService, int,                                                                   \
    (uint32_t serviceHandle, uint32_t word),                                                       \
    (serviceHandle, word), (0))                                                                    \
  X(360, HostIsServiceNameFree, int,                                                               \
    (uint32_t kind, const char* displayName),                                                      \
    (kind, displayName), (0))                                                                      \
  X(384, HostListOcrPackages, const char* const*, (), (), (nullptr))                               \
  X(388, HostListDocumentFormats, const char* const*,                                              \
    (const char* ocrPackage),                                                                      \
    (ocrPackage), (nullptr))                                                                       \
  X(396, HostRunOcr, int,                                                                          \
    (const char* ocrPackage, ItemRef* items, uint32_t count, const char* targetPath,               \
     const char* documentFormat),                                                                  \
    (ocrPackage, items, count, targetPath, documentFormat), (0))                                   \
  X(408, HostStartProcess, int,                                                                    \
    (const char* commandLine, uint32_t mode, uint32_t* process, uint32_t word),                    \
    (commandLine, mode, process, word), (0))                                                       \
  X(412, HostReleaseProcess, int, (uint32_t process), (process), (0))                              \
  X(416, HostIsProcessRunning, int, (uint32_t process, uint32_t word), (process, word), (0))       \
  X(420, HostRegQueryString, int,                                                                  \
    (HKEY root, const char* keyPath, const char* valueName, char* buffer, uint32_t bufferSize),    \
    (root, keyPath, valueName, buffer, bufferSize), (0))                                           \
  X(428, HostOcrSettingsDialog, int,                                                               \
    (const char* ocrPackage, uint32_t word1, HWND owner, uint32_t word3),                          \
    (ocrPackage, word1, owner, word3), (0))                                                        \
  X(476, HostReadSettingString, int,                                                               \
    (const char* settingsKey, const char* name, const char* defaultText, char* buffer,             \
     uint32_t* bufferSize),                                                                        \
    (settingsKey, name, defaultText, buffer, bufferSize), (0))                                     \
  X(480, HostReadSettingInt, int,                                                                  \
    (const char* settingsKey, const char* name, int defaultValue, int* result),                    \
    (settingsKey, name, defaultValue, result), (0))                                                \
  X(484, HostWriteSettingString, int,                                                              \
    (const char* settingsKey, const char* name, const char* text),                                 \
    (settingsKey, name, text), (0))                                                                \
  X(488, HostWriteSettingInt, int,                                                                 \
    (const char* settingsKey, const char* name, int value),                                        \
    (settingsKey, name, value), (0))

// One function-pointer type per service entry: HostCheckVersionFn, ...
#define DL_DECLARE_ENTRY_TYPE(byte, Name, Result, Params, Args, Missing) \
  using Name##Fn = Result(WINAPI*) Params;
DL_HOST_SERVICE_ENTRIES(DL_DECLARE_ENTRY_TYPE)
#undef DL_DECLARE_ENTRY_TYPE

// One byte-position constant per service entry: kHostCheckVersionAt, ...
#define DL_DECLARE_ENTRY_POSITION(byte, Name, Result, Params, Args, Missing) \
  inline constexpr uint32_t k##Name##At = byte;
DL_HOST_SERVICE_ENTRIES(DL_DECLARE_ENTRY_POSITION)
#undef DL_DECLARE_ENTRY_POSITION

// The host's table as the link reads it. Gaps are entries that no link module
// uses; they are copied like the rest.
struct HostServiceTable {
  uint32_t word0;  // copied only
  uint32_t size;   // true byte size of the table
  HostOperations* operations;
  uint32_t* currentContext;  // the host's current-context cell
  uint32_t word4;            // copied only
  HostEnterFn HostEnter;
  HostLeaveFn HostLeave;
  HostEnterFn HostEnterAlt;
  HostLeaveFn HostLeaveAlt;
  HostInitLinkFn HostInitLink;
  HostUninitLinkFn HostUninitLink;
  HostGetCapsFn HostGetCaps;
  HostSendFn HostSend;
  HostGetFn HostGet;
  HostSetupFn HostSetup;
  // byte 60
  HostCheckVersionFn HostCheckVersion;
  HostCreateServiceFn HostCreateService;
  HostDestroyServiceFn HostDestroyService;
  HostGetMainWindowFn HostGetMainWindow;
  uint32_t unused76;
  HostHasFeatureFn HostHasFeature;
  HostIsStackFn HostIsStack;
  HostGetPageCountFn HostGetPageCount;
  HostGetPageFn HostGetPage;
  HostReleaseItemFn HostReleaseItem;
  uint32_t unused100[2];
  HostGetImageInfoFn HostGetImageInfo;
  uint32_t unused112[13];
  HostRunServiceSetupFn HostRunServiceSetup;
  uint32_t unused168;
  HostGetSettingsFileFn HostGetSettingsFile;
  uint32_t unused176[5];
  HostMemAllocFn HostMemAlloc;
  HostMemReallocFn HostMemRealloc;
  HostMemFreeFn HostMemFree;
  HostFillComboBoxFn HostFillComboBox;
  HostGetComboBoxTextFn HostGetComboBoxText;
  uint32_t unused216;
  HostActivateServiceFn HostActivateService;
  uint32_t unused224[19];
  HostGetItemNameFn HostGetItemName;
  uint32_t unused304[6];
  HostGetServiceMenuFn HostGetServiceMenu;
  uint32_t unused332[5];
  HostNotifyServiceFn HostNotifyService;
  uint32_t unused356;
  HostIsServiceNameFreeFn HostIsServiceNameFree;
  uint32_t unused364[5];
  HostListOcrPackagesFn HostListOcrPackages;
  HostListDocumentFormatsFn HostListDocumentFormats;
  uint32_t unused392;
  HostRunOcrFn HostRunOcr;
  uint32_t unused400[2];
  HostStartProcessFn HostStartProcess;
  HostReleaseProcessFn HostReleaseProcess;
  HostIsProcessRunningFn HostIsProcessRunning;
  HostRegQueryStringFn HostRegQueryString;
  uint32_t unused424;
  HostOcrSettingsDialogFn HostOcrSettingsDialog;
  uint32_t unused432[11];
  HostReadSettingStringFn HostReadSettingString;
  HostReadSettingIntFn HostReadSettingInt;
  HostWriteSettingStringFn HostWriteSettingString;
  HostWriteSettingIntFn HostWriteSettingInt;
  uint32_t unused492[3];
};
static_assert(sizeof(HostServiceTable) == kOcrRelayTableCapacity);
static_assert(kProfRelayTableCapacity <= sizeof(HostServiceTable));
static_assert(offsetof(HostServiceTable, size) == 4);
static_assert(offsetof(HostServiceTable, operations) == 8);
static_assert(offsetof(HostServiceTable, currentContext) == 12);
static_assert(offsetof(HostServiceTable, HostEnter) == 20);
static_assert(offsetof(HostServiceTable, HostLeave) == 24);
static_assert(offsetof(HostServiceTable, HostEnterAlt) == 28);
static_assert(offsetof(HostServiceTable, HostLeaveAlt) == 32);
static_assert(offsetof(HostServiceTable, HostInitLink) == 36);
static_assert(offsetof(HostServiceTable, HostUninitLink) == 40);
static_assert(offsetof(HostServiceTable, HostGetCaps) == 44);
static_assert(offsetof(HostServiceTable, HostSend) == 48);
static_assert(offsetof(HostServiceTable, HostGet) == 52);
static_assert(offsetof(HostServiceTable, HostSetup) == 56);

#define DL_CHECK_ENTRY_POSITION(byte, Name, Result, Params, Args, Missing) \
  static_assert(offsetof(HostServiceTable, Name) == byte, #Name " is not at byte " #byte);
DL_HOST_SERVICE_ENTRIES(DL_CHECK_ENTRY_POSITION)
#undef DL_CHECK_ENTRY_POSITION

// The host link library's gate, looked up by this name.
inline constexpr char kHostGateName[] = "VevAzaz_Entry_Gate";
using VevAzazEntryGateFn = uint32_t(WINAPI*)(HINSTANCE moduleInstance, LinkCallbackTable* request,
                                             HostServiceTable** reply, HostContext* context);

// The exports of a link module, as the host calls them.
using DocklinkCheckPresenceFn = int(WINAPI*)();
using DocklinkInitializeFn = int(WINAPI*)();
using DocklinkUninitializeFn = int(WINAPI*)();
using DocklinkGetCapsFn = uint32_t(WINAPI*)(uint32_t, uint32_t, uint32_t);
using DocklinkSendFn = uint32_t(WINAPI*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                         uint32_t);
using DocklinkGetFn = uint32_t(WINAPI*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
using DocklinkSetupFn = uint32_t(WINAPI*)(uint32_t, uint32_t);
using SnapLinkCreateFn = int(WINAPI*)(const char* linkName);

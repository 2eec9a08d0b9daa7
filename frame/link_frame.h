// The link module's frame: its start-up and shut-down, the handshake with the
// host link library, and the module state every other part reads.
#pragma once

#include "frame/function_ref.h"
#include "frame/link_abi.h"
#include "frame/platform.h"

// The handlers a module registers with the host link library.
struct LinkHandlers {
  LinkInitHandlerFn initialise;
  LinkUninitHandlerFn uninitialise;
  LinkCapsHandlerFn capabilities;
  LinkSendHandlerFn send;
  LinkNotifyHandlerFn notification;
  LinkSetupHandlerFn setupPage;
};

// Runs a call of the host's with the module's record of the service
// `serviceHandle` held in use for the call's length: the setup page that
// DOCKLINK_Setup asks for is modal within its call, and a deletion or a
// shut-down during it must not free the record under the page.
using ServiceCallHold = uint32_t (*)(uint32_t serviceHandle, FunctionRef<uint32_t()> call);

// What differs between the two modules at the frame.
struct LinkFrameOptions {
  uint32_t interfaceVersion;  // announced in the request
  uint32_t tableCapacity;     // bytes of the reply table the module keeps
  LinkHandlers handlers;
  ServiceCallHold holdServiceDuring = nullptr;  // null: DOCKLINK_Setup holds nothing
};

inline constexpr size_t kPathBufferSize = 260;

// Where the host keeps the location of its link library.
inline constexpr char kHostLibraryNameKey[] = "Software\\Brightmoor\\Docklyn\\ZezIrod32DllName";
inline constexpr char kHostLibraryNameValue[] = "ZezIrod32DllName";
inline constexpr char kHostDirectoriesKey[] = "Software\\Brightmoor\\Docklyn\\Directories";
inline constexpr char kHostUtilitiesValue[] = "OrbUtilities";
inline constexpr DWORD kHostLocationReadSize = 240;

namespace link_frame {

// Every call of the host into the module (an export, a handler, a timer
// callback) holds an EntryScope for its length. The host may shut the link
// down from inside such a call, while the module waits in one of the host's
// services or in one of its own boxes: DOCKLINK_Uninitialize then does at
// once what the host must see, but the host link library, whose code is
// still on the stack below, is freed only when the outermost call returns.
class EntryScope {
 public:
  EntryScope();
  ~EntryScope();
  EntryScope(const EntryScope&) = delete;
  EntryScope& operator=(const EntryScope&) = delete;
};

// Library entry point: keeps the first instance handle it is given.
void RecordModuleInstance(HINSTANCE instance);
HINSTANCE ModuleInstance();

int Initialize(const LinkFrameOptions& options);
int Uninitialize();
uint32_t GetCaps(uint32_t a, uint32_t b, uint32_t c);
uint32_t Send(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f, uint32_t g);
uint32_t Get(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e);
uint32_t Setup(uint32_t a, uint32_t b);

// The module's copy of the host's table; its size word is 0 while the link is
// not ready, so every service counts as missing then.
const HostServiceTable& HostTable();
HostContext Context();
bool IsReady();

// A tool that runs a module's own code in its process, without a host link
// library, gives that code the module's instance (for its resources) and a
// host table of its own; Forget takes both back. The modules never call these.
void UseToolHost(HINSTANCE moduleInstance, const HostServiceTable& table, HostContext context);
void ForgetToolHost();

// The host utilities directory: HKLM "Software\Brightmoor\Docklyn\Directories"
// "OrbUtilities", else the "OrbUtilities" entry of the options file that
// win.ini names. "" when neither gives one. False (and "") when a setting is
// longer than the link reads: the link then refuses to guess where the host
// library is, rather than load one of the same name from somewhere else.
bool ReadHostUtilitiesDirectory(char (&directory)[kPathBufferSize]);

// The full path of ZEZIROD3.DLL as the link loads it; false when no library
// name is set or the joined path would not fit.
bool LocateHostLinkLibrary(char (&path)[kPathBufferSize]);

// Joins directory and library name with exactly one backslash between them
// (none when the directory is empty). False when it would not fit.
bool JoinLibraryPath(const char* directory, const char* libraryName, char* out, size_t capacity);

// The full path of a module's file; "" when it is unavailable or too long.
void ModuleFilePath(HINSTANCE module, char (&path)[kPathBufferSize]);

// The module's file name after its last backslash; "" when it is unavailable.
void ModuleShortFileName(char (&name)[kPathBufferSize]);

void ReportLoadFailure();

}  // namespace link_frame

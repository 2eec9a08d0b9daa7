#include "frame/link_frame.h"

#include "frame/ansi_text.h"
#include "frame/bounded_text.h"
#include "frame/registry_text.h"
#include "frame/unique_handle.h"

namespace link_frame {
namespace {

// The levels of kHostDirectoriesKey, opened one at a time.
constexpr const char* kDirectoriesKeyPath[] = {"Software", "Brightmoor", "Docklyn", "Directories"};
constexpr char kWinIniSection[] = "OrbMate";
constexpr char kWinIniOptionsFile[] = "OptionsFile";
constexpr char kOptionsFileSection[] = "Directories";

constexpr char kLoadFailureFormat[] =
    "Link module %s cannot locate or load Docklyn module ZEZIROD3.DLL";
constexpr char kLoadFailureCaption[] = "Docklyn application link load failure";

// Libraries of links shut down from inside a call, freed when the outermost
// call returns. A host that starts and stops the link again and again inside
// one call could fill the list: a library that finds no room stays loaded,
// which costs memory but never frees code that runs.
constexpr int kMaxRetiredLibraries = 8;

struct ModuleState {
  HINSTANCE moduleInstance = nullptr;
  HMODULE hostLibrary = nullptr;
  HostContext hostContext = 0;
  HostServiceTable table{};  // size word 0 until a handshake succeeded
  LinkHandlers handlers{};   // the module's, reached through the entries below
  ServiceCallHold holdServiceDuring = nullptr;
  int entryDepth = 0;
  bool starting = false;  // DOCKLINK_Initialize is under way
  bool stopping = false;  // DOCKLINK_Uninitialize is under way
  HMODULE retired[kMaxRetiredLibraries] = {};
  int retiredCount = 0;
};

ModuleState state;

void FreeRetiredLibraries() {
  while (state.retiredCount > 0) FreeLibrary(state.retired[--state.retiredCount]);
}

// The handlers the host link library is given: each counts its call as an
// entry and runs the module's own.
int WINAPI InitialiseEntry(HINSTANCE instance) {
  EntryScope entry;
  return state.handlers.initialise(instance);
}
void WINAPI UninitialiseEntry() {
  EntryScope entry;
  state.handlers.uninitialise();
}
uint32_t WINAPI CapabilitiesEntry(uint32_t handle, LinkService* service, uint32_t request,
                                  uint32_t* out) {
  EntryScope entry;
  return state.handlers.capabilities(handle, service, request, out);
}
int WINAPI SendEntry(uint32_t handle, LinkService* service, ItemRef* items, uint32_t count,
                     uint32_t extra) {
  EntryScope entry;
  return state.handlers.send(handle, service, items, count, extra);
}
void WINAPI NotificationEntry(uint32_t handle, LinkService* service, const uint32_t* record) {
  EntryScope entry;
  state.handlers.notification(handle, service, record);
}
INT_PTR WINAPI SetupPageEntry(uint32_t handle, LinkService* service, HWND window, UINT message,
                              WPARAM wParam) {
  EntryScope entry;
  return state.handlers.setupPage(handle, service, window, message, wParam);
}

// The cell belongs to the host and is reached through the copied table, so nothing is stored while
// the table is cleared or when the kept length ends before this field.
void StoreCurrentContext() {
  if (state.table.currentContext != nullptr) *state.table.currentContext = state.hostContext;
}

// Null while the table is cleared. Each forward tests both this pointer and its own entry, and
// answers 0 if either is missing.
HostOperations* Operations() {
  StoreCurrentContext();
  return state.table.operations;
}

// The nine entries the host calls back through; each stores the context into
// the host's current-context cell and passes its words on unchanged.
uint32_t WINAPI Forward1(uint32_t a) {
  HostOperations* ops = Operations();
  return ops && ops->operation1 ? ops->operation1(a) : 0;
}
uint32_t WINAPI Forward2(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  HostOperations* ops = Operations();
  return ops && ops->operation2 ? ops->operation2(a, b, c, d) : 0;
}
uint32_t WINAPI Forward3(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
  HostOperations* ops = Operations();
  return ops && ops->operation3 ? ops->operation3(a, b, c, d, e) : 0;
}
// The operation is a template argument because a plain function pointer carries no extra data:
// each instantiation is a separate function with the signature the table needs.
template <Forward2Fn HostOperations::*Operation>
uint32_t WINAPI ForwardTwoWords(uint32_t a, uint32_t b) {
  HostOperations* ops = Operations();
  return ops && ops->*Operation ? (ops->*Operation)(a, b) : 0;
}
uint32_t WINAPI Forward9(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f,
                         uint32_t g) {
  HostOperations* ops = Operations();
  return ops && ops->operation9 ? ops->operation9(a, b, c, d, e, f, g) : 0;
}

// Initialisation is by position, so the order here must match the field order of LinkForwardTable.
LinkForwardTable MakeForwardTable() {
  return LinkForwardTable{
      kForwardTableKind,
      sizeof(LinkForwardTable),
      Forward1,
      Forward2,
      Forward3,
      ForwardTwoWords<&HostOperations::operation4>,
      ForwardTwoWords<&HostOperations::operation5>,
      ForwardTwoWords<&HostOperations::operation6>,
      ForwardTwoWords<&HostOperations::operation7>,
      ForwardTwoWords<&HostOperations::operation8>,
      Forward9,
  };
}

LinkCallbackTable MakeRequest(const LinkFrameOptions& options, LinkForwardTable* forward) {
  return LinkCallbackTable{
      options.interfaceVersion, sizeof(LinkCallbackTable), forward, 0,
      InitialiseEntry,          UninitialiseEntry,         CapabilitiesEntry,
      SendEntry,                NotificationEntry,         SetupPageEntry,
  };
}

RegistryTextRead ReadUtilitiesFromRegistry(char (&directory)[kPathBufferSize]) {
  UniqueKey keys[std::size(kDirectoriesKeyPath)];
  HKEY parent = HKEY_LOCAL_MACHINE;
  for (size_t level = 0; level < std::size(kDirectoriesKeyPath); ++level) {
    if (RegOpenKeyExA(parent, kDirectoriesKeyPath[level], 0, KEY_READ, keys[level].put()) !=
        ERROR_SUCCESS) {
      return RegistryTextRead::kMissing;
    }
    parent = keys[level].get();
  }
  // The keys close in reverse order as the array unwinds.
  return QueryRegistryValueText(parent, kHostUtilitiesValue, directory, kHostLocationReadSize);
}

// The profile functions cut a long value silently: a text that fills the room
// may have been cut, so it counts as too long.
bool FitsProfileRoom(DWORD length) { return length + 1 < kHostLocationReadSize; }

bool ReadUtilitiesFromOptionsFile(char (&directory)[kPathBufferSize]) {
  char optionsFile[kPathBufferSize] = {};
  DWORD length = GetProfileStringA(kWinIniSection, kWinIniOptionsFile, "", optionsFile,
                                   kHostLocationReadSize);
  directory[0] = '\0';
  if (!FitsProfileRoom(length)) return false;
  if (optionsFile[0] == '\0') return true;
  length = GetPrivateProfileStringA(kOptionsFileSection, kHostUtilitiesValue, "", directory,
                                    kHostLocationReadSize, optionsFile);
  if (FitsProfileRoom(length)) return true;
  directory[0] = '\0';
  return false;
}

// The library name comes from the current user's hive, while the directory is looked up under the
// local machine. An empty name counts as missing.
bool ReadLibraryName(char (&name)[kPathBufferSize]) {
  UniqueKey key;
  name[0] = '\0';
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kHostLibraryNameKey, 0,
                    KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, key.put()) != ERROR_SUCCESS) {
    return false;
  }
  return ReadRegistryValueText(key.get(), kHostLibraryNameValue, name, sizeof(name)) &&
         name[0] != '\0';
}

void ForgetHostTable() {
  state.table = HostServiceTable{};
  state.hostContext = 0;
}

// The table is cleared before the library goes, so that IsReady is already false and the forwards
// find no operations once the host's code may be unmapped.
void FreeHostLibrary() {
  ForgetHostTable();
  if (state.hostLibrary != nullptr) {
    FreeLibrary(state.hostLibrary);
    state.hostLibrary = nullptr;
  }
}

// The library of a link that has shut down: freed now when no call of the
// host's is under way beneath this one, else when the outermost returns.
void ReleaseHostLibrary() {
  ForgetHostTable();
  HMODULE library = state.hostLibrary;
  state.hostLibrary = nullptr;
  if (library == nullptr) return;
  // This call's own entry counts one.
  if (state.entryDepth <= 1) {
    FreeLibrary(library);
  } else if (state.retiredCount < kMaxRetiredLibraries) {
    state.retired[state.retiredCount++] = library;
  }
}

// Steps after a loaded library: the gate, the table copy and HostInitLink.
int RunHandshake(const LinkFrameOptions& options) {
  auto gate = reinterpret_cast<VevAzazEntryGateFn>(
      reinterpret_cast<void*>(GetProcAddress(state.hostLibrary, kHostGateName)));
  if (gate == nullptr) return kLinkFailed;

  LinkForwardTable forward = MakeForwardTable();
  LinkCallbackTable request = MakeRequest(options, &forward);
  HostServiceTable* reply = nullptr;
  uint32_t code = gate(state.moduleInstance, &request, &reply, &state.hostContext);
  // A non-zero code from the gate reaches Initialize's caller unchanged; the failures found here
  // use kLinkFailed.
  if (code != 0) return static_cast<int>(code);
  if (reply == nullptr) return kLinkFailed;

  // The copy is bounded by the host's reported size, the module's option and the local struct. If
  // the host reports 100 bytes and the capacity is 80, 80 are kept.
  uint32_t capacity = std::min<uint32_t>(options.tableCapacity, sizeof(HostServiceTable));
  uint32_t length = std::min(reply->size, capacity);
  if (length < kMinHostTableSize) return kLinkFailed;
  // Zeroing first leaves the entries beyond the copied length null. The size word is then set to
  // the kept length, not the length the host reported.
  state.table = HostServiceTable{};
  memcpy(&state.table, reply, length);
  state.table.size = length;

  // The table is in place before this call, so IsReady already holds if the host calls back into
  // the module during it. On failure the host is told to undo the link while its library is still
  // loaded.
  int init = state.table.HostInitLink(state.hostContext);
  if (init == 0) return kLinkOk;
  state.table.HostUninitLink(state.hostContext);
  return init;
}

}  // namespace

EntryScope::EntryScope() { ++state.entryDepth; }

EntryScope::~EntryScope() {
  if (--state.entryDepth == 0) FreeRetiredLibraries();
}

void RecordModuleInstance(HINSTANCE instance) {
  if (state.moduleInstance == nullptr) state.moduleInstance = instance;
}

HINSTANCE ModuleInstance() { return state.moduleInstance; }

const HostServiceTable& HostTable() { return state.table; }
HostContext Context() { return state.hostContext; }
// Both parts are needed: a table set by UseToolHost does not make the link ready without a loaded
// library.
bool IsReady() { return state.hostLibrary != nullptr && state.table.size >= kMinHostTableSize; }

void UseToolHost(HINSTANCE moduleInstance, const HostServiceTable& table, HostContext context) {
  state.moduleInstance = moduleInstance;
  state.table = table;
  state.hostContext = context;
}

void ForgetToolHost() {
  ForgetHostTable();
  state.moduleInstance = nullptr;
}

bool ReadHostUtilitiesDirectory(char (&directory)[kPathBufferSize]) {
  memset(directory, 0, sizeof(directory));
  // A missing or empty registry value falls through to the options file; one that is too long ends
  // the search.
  switch (ReadUtilitiesFromRegistry(directory)) {
    case RegistryTextRead::kTooLong:
      return false;
    case RegistryTextRead::kRead:
      if (directory[0] != '\0') return true;
      break;
    case RegistryTextRead::kMissing:
      break;
  }
  return ReadUtilitiesFromOptionsFile(directory);
}

bool JoinLibraryPath(const char* directory, const char* libraryName, char* out, size_t capacity) {
  if (capacity == 0) return false;
  out[0] = '\0';
  bool fits = text::Copy(out, capacity, directory);
  if (fits && out[0] != '\0' && !ansi::EndsWith(out, '\\', SystemLeadBytes())) {
    fits = text::Append(out, capacity, "\\");
  }
  if (fits) fits = text::Append(out, capacity, libraryName);
  if (!fits) out[0] = '\0';
  return fits;
}

bool LocateHostLinkLibrary(char (&path)[kPathBufferSize]) {
  char directory[kPathBufferSize];
  char libraryName[kPathBufferSize];
  memset(path, 0, sizeof(path));
  if (!ReadHostUtilitiesDirectory(directory)) return false;
  if (!ReadLibraryName(libraryName)) return false;
  return JoinLibraryPath(directory, libraryName, path, sizeof(path));
}

void ModuleFilePath(HINSTANCE module, char (&path)[kPathBufferSize]) {
  DWORD length = GetModuleFileNameA(module, path, sizeof(path));
  // GetModuleFileNameA returns the full buffer size when it cuts the path, so that length is
  // treated as a failure too.
  if (length == 0 || length >= sizeof(path)) path[0] = '\0';
}

void ModuleShortFileName(char (&name)[kPathBufferSize]) {
  char path[kPathBufferSize];
  ModuleFilePath(state.moduleInstance, path);
  text::Copy(name, ansi::After(path, '\\', SystemLeadBytes()));
}

void ReportLoadFailure() {
  char moduleName[kPathBufferSize];
  ModuleShortFileName(moduleName);
  // The format's own size plus a full path buffer holds any name that ModuleShortFileName can
  // return.
  char message[sizeof(kLoadFailureFormat) + kPathBufferSize];
  text::Format(message, sizeof(message), kLoadFailureFormat, moduleName);
  MessageBoxA(nullptr, message, kLoadFailureCaption, MB_TASKMODAL | MB_ICONERROR);
}

int Initialize(const LinkFrameOptions& options) {
  EntryScope entry;
  // A start from inside the start or the shut-down is refused.
  if (state.starting || state.stopping) return kLinkFailed;
  state.starting = true;
  state.handlers = options.handlers;
  state.holdServiceDuring = options.holdServiceDuring;
  int result = kLinkFailed;
  char path[kPathBufferSize];
  if (LocateHostLinkLibrary(path)) {
    UINT previousMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    HMODULE library = LoadLibraryA(path);
    SetErrorMode(previousMode);
    if (reinterpret_cast<uintptr_t>(library) >= 32) {
      state.hostLibrary = library;
      result = RunHandshake(options);
    }
  }
  state.starting = false;
  if (result == kLinkOk) return kLinkOk;
  // No code of a library that failed its handshake is on the stack: the
  // gate and HostInitLink have returned.
  FreeHostLibrary();
  if (result == kLinkFailed) ReportLoadFailure();
  return result;
}

int Uninitialize() {
  EntryScope entry;
  // A host that asks again from inside the shut-down, or before the start
  // has returned, gets a failure and changes nothing.
  if (!IsReady() || state.starting || state.stopping) return kLinkFailed;
  state.stopping = true;
  const int result = state.table.HostUninitLink(state.hostContext);
  state.stopping = false;
  ReleaseHostLibrary();
  return result;
}

uint32_t GetCaps(uint32_t a, uint32_t b, uint32_t c) {
  EntryScope entry;
  if (!IsReady()) return kLinkFailed;
  return state.table.HostGetCaps(state.hostContext, a, b, c);
}

uint32_t Send(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f, uint32_t g) {
  EntryScope entry;
  if (!IsReady()) return kLinkFailed;
  return state.table.HostSend(state.hostContext, a, b, c, d, e, f, g);
}

uint32_t Get(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
  EntryScope entry;
  if (!IsReady()) return kLinkFailed;
  return state.table.HostGet(state.hostContext, a, b, c, d, e);
}

uint32_t Setup(uint32_t a, uint32_t b) {
  EntryScope entry;
  if (!IsReady()) return kLinkFailed;
  auto runPage = [a, b]() -> uint32_t { return state.table.HostSetup(state.hostContext, a, b); };
  return state.holdServiceDuring ? state.holdServiceDuring(a, runPage) : runPage();
}

}  // namespace link_frame

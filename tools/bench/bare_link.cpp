#include "tools/bench/bare_link.h"

#include "catalog/app_locator.h"
#include "catalog/registry_helpers.h"
#include "devkit/module_export.h"
#include "frame/link_frame.h"
#include "frame/string_ids.h"
#include "frame/trace.h"
#include "frame/unique_handle.h"
#include "icons/icon_text.h"
#include "profrelay/link_lifecycle.h"
#include "profrelay/link_service.h"
#include "services/link_record.h"
#include "services/service_caps.h"

namespace bare {
namespace {

using profrelay::kLinkListSize;
using profrelay::kLinkListSection;
// Room for 260 characters and the terminator.
constexpr size_t kText = 261;

// One service of the bare link; the host hands it back to the handlers.
struct Service {
  // Capabilities gives out the address of this array, so the object has to stay where it is while
  // the host knows the service.
  char name[kText] = {};
  uint32_t handle = 0;
  char* blocks[8] = {};  // the texts kept in host memory
  // The next free slot in blocks. Keep does not compare it with the 8 slots; the callers here keep
  // five or six texts for each service.
  size_t blockCount = 0;
};

struct State {
  Setup setup{};
  // The table's functions lie in this library, so it must stay loaded until the last host call has
  // returned.
  UniqueModule library;
  HostContext context = 0;
  HostServiceTable table{};
  // Held by pointer, because the host is given each object's address and a growing vector would
  // otherwise move them.
  std::vector<std::unique_ptr<Service>> services;
};

// The handlers receive no pointer to an object of their own, so they reach the link through this
// global; there is one link at a time.
State state;

// One host service call inside its bracket, as every link makes it.
template <auto Entry, typename... Args>
auto Host(Args... args) {
  // The token from HostEnter has to go back to the HostLeave that pairs with it. The result is
  // held in a local so that the bracket is closed before the caller sees it.
  uint32_t token = state.table.HostEnter(state.context);
  auto result = (state.table.*Entry)(args...);
  state.table.HostLeave(state.context, token);
  return result;
}

void Keep(Service& service, const char* text) {
  // The slot is counted before the memory is asked for, so UninitHandler visits it whatever the
  // host answers. The block includes the terminator: "200" takes four bytes.
  char*& field = service.blocks[service.blockCount++];
  size_t length = strlen(text);
  if (Host<&HostServiceTable::HostMemRealloc>(&field, static_cast<uint32_t>(length + 1)) != 0) {
    memcpy(field, text, length + 1);
  }
}

uint32_t WINAPI Capabilities(uint32_t, LinkService* record, uint32_t request, uint32_t* out) {
  // The pointer is the one Register passed to HostCreateService, which was a Service all along, so
  // casting it back is valid. The name's address is returned as a 32-bit number, which needs
  // addresses that fit in one. Other requests leave out untouched and also return 0.
  auto* service = reinterpret_cast<Service*>(record);
  if (request == kRequestLinkName && out != nullptr && service != nullptr) {
    *out = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(service->name));
  }
  return 0;
}

// The service registered with the host and switched on.
void Register(std::unique_ptr<Service> service) {
  // The handle is stored first because activation needs it. Ownership moves to the list last,
  // which does not change the address the host already holds; the place in the list is the index
  // that ServiceHandle takes.
  service->handle =
      Host<&HostServiceTable::HostCreateService>(reinterpret_cast<LinkService*>(service.get()));
  Host<&HostServiceTable::HostActivateService>(service->handle, 1u);
  state.services.push_back(std::move(service));
}

// The reference to an array keeps its length in the type, so sizeof gives the full 261 bytes; with
// a plain pointer it would give the pointer's size.
void SettingText(const char* key, const char* name, char (&out)[kText]) {
  uint32_t size = sizeof(out);
  Host<&HostServiceTable::HostReadSettingString>(key, name, "", out, &size);
}

bool IconLoads(uint32_t id) {
  HANDLE icon = LoadImageA(state.setup.module, MAKEINTRESOURCEA(id), IMAGE_ICON, kLargeIconWidth,
                           kLargeIconWidth, LR_DEFAULTCOLOR);
  if (icon == nullptr) return false;
  // The icon was loaded without LR_SHARED, so it belongs to the caller and would leak if it were
  // not destroyed.
  DestroyIcon(static_cast<HICON>(icon));
  return true;
}

bool OnSearchPath(const char* program) {
  char found[MAX_PATH];
  // A result larger than the buffer means that the program was found but its path did not fit, so
  // this too counts as found.
  return SearchPathA(nullptr, program, nullptr, sizeof(found), found, nullptr) != 0;
}

// ocrrelay keeps its settings with the host; profrelay in the settings file.
void AnyWordProcessor(const char* settingsFile) {
  auto service = std::make_unique<Service>();
  LoadStringA(state.setup.module, IDS_ANY_WORD_PROCESSOR, service->name, sizeof(service->name));
  Host<&HostServiceTable::HostIsServiceNameFree>(kServiceNameKind,
                                                 static_cast<const char*>(service->name));
  char package[kText] = {}, format[kText] = {}, program[kText] = {};
  // A null file selects the settings kept by the host, and six texts are kept, the program last.
  // With a file the same four settings are read from it, but the program is not kept, which leaves
  // five texts.
  if (settingsFile == nullptr) {
    int displayIcon = 0;
    Host<&HostServiceTable::HostReadSettingInt>("IniTextLink", "DisplayIcon", 0, &displayIcon);
    SettingText("IniTextLink", "OCRVendor", package);
    SettingText("IniTextLink", "DocumentFormat", format);
    SettingText("IniTextLink", "WordProcessor", program);
    for (const char* text : {"IniTextLink", static_cast<const char*>(service->name), "200",
                             static_cast<const char*>(package), static_cast<const char*>(format),
                             static_cast<const char*>(program)}) {
      Keep(*service, text);
    }
  } else {
    GetPrivateProfileStringA(kLinkListSection, "WordProcessor", "", program, sizeof(program),
                             settingsFile);
    GetPrivateProfileIntA(kLinkListSection, "DisplayIcon", 0, settingsFile);
    GetPrivateProfileStringA(kLinkListSection, "OCRVendor", "", package, sizeof(package),
                             settingsFile);
    GetPrivateProfileStringA(kLinkListSection, "DocumentFormat", "", format, sizeof(format),
                             settingsFile);
    for (const char* text : {"IniTextLink", static_cast<const char*>(service->name), "200",
                             static_cast<const char*>(package), static_cast<const char*>(format)}) {
      Keep(*service, text);
    }
  }
  Register(std::move(service));
}

// ocrrelay: the saved definitions, each key opened once and each value read
// once; the icon values are also read by the host (HostRegQueryString), as
// the module asks it to.
constexpr const char* kRegistryValues[] = {"noun",         "exe_name", "dir_type",
                                           "private_ini",  "check_file", "upgrade_file",
                                           "icon",         "icon_normal", "icon_selected",
                                           "CreatedBySnapLink"};

void RegistryDefinition(HKEY definitions, const char* name, const char* definitionsPath) {
  // All buffers start as zeros, so a value that is missing from the key reads as an empty text.
  // The places follow kRegistryValues: values[0] is the noun and values[1] the exe_name, so a
  // change in that list's order must be carried over here.
  char values[std::size(kRegistryValues)][kText] = {};
  {
    // The inner block closes the key before any host call is made. A key that cannot be opened
    // adds no service.
    UniqueKey key;
    if (RegOpenKeyExA(definitions, name, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return;
    for (size_t i = 0; i < std::size(kRegistryValues); ++i) {
      DWORD size = sizeof(values[i]);
      RegQueryValueExA(key.get(), kRegistryValues[i], nullptr, nullptr,
                       reinterpret_cast<BYTE*>(values[i]), &size);
    }
  }

  auto service = std::make_unique<Service>();
  snprintf(service->name, sizeof(service->name), "%s", values[0]);
  Host<&HostServiceTable::HostIsServiceNameFree>(kServiceNameKind,
                                                 static_cast<const char*>(service->name));
  int displayIcon = 1;
  char package[kText] = {}, format[kText] = {};
  Host<&HostServiceTable::HostReadSettingInt>(name, "DisplayIcon", 1, &displayIcon);
  SettingText(name, "OCRVendor", package);
  SettingText(name, "DocumentFormat", format);
  OnSearchPath(values[1]);
  std::string keyPath = std::string(definitionsPath) + "\\" + name;
  // The module has the host read the icon values too (the bitmap pair and
  // the icon), and the host may count those calls.
  char icon[kText] = {};
  // The three reads share one buffer, and "icon" comes last so that its text is the one used
  // below.
  for (const char* value : {"icon_normal", "icon_selected", "icon"}) {
    Host<&HostServiceTable::HostRegQueryString>(HKEY_LOCAL_MACHINE, keyPath.c_str(), value, icon,
                                                static_cast<uint32_t>(sizeof(icon)));
  }
  // The text is a resource number in decimal: "107" asks for icon 107, and a text that does not
  // start with a number gives 0.
  IconLoads(static_cast<uint32_t>(atoi(icon)));
  for (const char* text : {name, static_cast<const char*>(service->name),
                           static_cast<const char*>(package), static_cast<const char*>(format),
                           static_cast<const char*>(values[1]), static_cast<const char*>(icon)}) {
    Keep(*service, text);
  }
  Register(std::move(service));
}

void RegistryDefinitions() {
  char path[kFlowLinkKeyPathSize];
  snprintf(path, sizeof(path), "%s\\%s", kFlowLinksKeyPath, kTextCategory);
  UniqueKey definitions;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ENUMERATE_SUB_KEYS, definitions.put()) ==
      ERROR_SUCCESS) {
    for (DWORD index = 0;; ++index) {
      char name[kSubkeyNameSize + 1];
      DWORD length = kSubkeyNameSize;
      if (RegEnumKeyExA(definitions.get(), index, name, &length, nullptr, nullptr, nullptr,
                        nullptr) != ERROR_SUCCESS) {
        break;
      }
      RegistryDefinition(definitions.get(), name, path);
    }
    definitions.reset();
  }
  if (state.services.empty()) AnyWordProcessor(nullptr);
}

// profrelay: the sections listed in [IniTextLink] of the host's profile
// file, each entry read once, and each link's settings file entries.
void ProfileDefinition(const char* section, const char* settingsFile) {
  auto service = std::make_unique<Service>();
  char exe[kText] = {}, checkFile[kText] = {}, upgradeFile[kText] = {}, icon[kText] = {},
       package[kText] = {}, format[kText] = {};
  // The definition itself comes from the host's profile file; DisplayIcon, OCRVendor and
  // DocumentFormat further down come from the link's settings file, under the same section name.
  GetPrivateProfileStringA(section, "noun", "", service->name, sizeof(service->name),
                           kHostProfileFile);
  Host<&HostServiceTable::HostIsServiceNameFree>(kServiceNameKind,
                                                 static_cast<const char*>(service->name));
  GetPrivateProfileStringA(section, "exe_name", "", exe, sizeof(exe), kHostProfileFile);
  GetPrivateProfileIntA(section, "dir_type", 1, kHostProfileFile);
  GetPrivateProfileStringA(section, "check_file", "", checkFile, sizeof(checkFile),
                           kHostProfileFile);
  GetPrivateProfileStringA(section, "upgrade_file", "", upgradeFile, sizeof(upgradeFile),
                           kHostProfileFile);
  OnSearchPath(exe);
  GetPrivateProfileStringA(section, "icon", "", icon, sizeof(icon), kHostProfileFile);
  GetPrivateProfileIntA(section, "icon_normal", -1, kHostProfileFile);
  GetPrivateProfileIntA(section, "icon_selected", -1, kHostProfileFile);
  IconLoads(static_cast<uint32_t>(atoi(icon)));
  GetPrivateProfileIntA(section, "CreatedBySnapLink", 0, kHostProfileFile);
  // A listed link takes 1 when the entry is missing, while AnyWordProcessor takes 0 for the same
  // entry.
  GetPrivateProfileIntA(section, "DisplayIcon", 1, settingsFile);
  GetPrivateProfileStringA(section, "OCRVendor", "", package, sizeof(package), settingsFile);
  GetPrivateProfileStringA(section, "DocumentFormat", "", format, sizeof(format), settingsFile);
  for (const char* text : {static_cast<const char*>(service->name), static_cast<const char*>(icon),
                           section, static_cast<const char*>(package),
                           static_cast<const char*>(format)}) {
    Keep(*service, text);
  }
  Register(std::move(service));
}

void ProfileDefinitions(const char* settingsFile) {
  char names[kLinkListSize] = {};
  DWORD length = GetPrivateProfileStringA(kLinkListSection, nullptr, "", names, sizeof(names),
                                          kHostProfileFile);
  for (const char* name = names; name < names + length && *name != '\0';
       name += strlen(name) + 1) {
    ProfileDefinition(name, settingsFile);
  }
  AnyWordProcessor(settingsFile);
}

using devkit::Export;

// The module's internal name, looked up in its file's version strings through
// version.dll loaded at run time: the trace key is named after it, so every
// start-up makes this lookup.
void LookUpInternalName(const char* path) {
  UniqueModule version(LoadLibraryA(kVersionLibrary));
  if (!version) return;
  auto infoSize =
      Export<DWORD(WINAPI*)(LPCSTR, LPDWORD)>(version.get(), "GetFileVersionInfoSizeA");
  auto info =
      Export<BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID)>(version.get(), "GetFileVersionInfoA");
  auto query =
      Export<BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT)>(version.get(), "VerQueryValueA");
  DWORD ignored = 0;
  // A size of 0 stands for a file without version data as well as for a function that was not
  // found, and both end the lookup without an error.
  DWORD size = infoSize != nullptr ? infoSize(path, &ignored) : 0;
  if (size != 0 && info != nullptr && query != nullptr) {
    std::vector<BYTE> block(size);
    void* value = nullptr;
    UINT length = 0;
    if (info(path, 0, size, block.data())) {
      // The value found points into block and is gone with it; nothing is kept from this lookup.
      query(block.data(), kInternalNameQuery, &value, &length);
    }
  }
}

// The trace set-up: the module's path and internal name, its key created or
// opened with full access (the module registers itself there when the switch
// is missing), the switch read.
void OpenTraceSwitch(const Setup& setup) {
  char path[MAX_PATH];
  GetModuleFileNameA(setup.module, path, sizeof(path));
  LookUpInternalName(path);
  UniqueKey key;
  // Creates the key when it is missing, but writes no value into it. The switch then reads as the
  // 0 that value starts with.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, setup.traceKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, key.put(), nullptr) == ERROR_SUCCESS) {
    DWORD value = 0, size = sizeof(value);
    RegQueryValueExA(key.get(), kTraceSendMessagesValue, nullptr, nullptr,
                     reinterpret_cast<BYTE*>(&value), &size);
  }
}

int WINAPI InitHandler(HINSTANCE) {
  const Setup& setup = state.setup;
  // The trace set-up belongs to this flavour alone. The other one asks for its settings file right
  // after the version check, because its link definitions need that path.
  if (setup.flavour == Flavour::kOcrRelay) {
    OpenTraceSwitch(setup);
    Host<&HostServiceTable::HostCheckVersion>(kOcrRelayInterfaceVersion);
    Host<&HostServiceTable::HostListOcrPackages>();
    Host<&HostServiceTable::HostHasFeature>(kRequiredFeature);
    RegistryDefinitions();
  } else {
    Host<&HostServiceTable::HostCheckVersion>(kProfRelayInterfaceVersion);
    const char* settingsFile = Host<&HostServiceTable::HostGetSettingsFile>();
    Host<&HostServiceTable::HostListOcrPackages>();
    Host<&HostServiceTable::HostHasFeature>(kRequiredFeature);
    ProfileDefinitions(settingsFile);
  }
  return state.services.empty() ? kLinkFailed : kLinkOk;
}

void WINAPI UninitHandler() {
  for (auto it = state.services.rbegin(); it != state.services.rend(); ++it) {
    Service& service = **it;
    // The host lets go of the service before its texts are freed, and the objects themselves go
    // last, in the clear below. In another order the host could still hold pointers to memory that
    // is gone.
    Host<&HostServiceTable::HostDestroyService>(service.handle);
    for (size_t i = 0; i < service.blockCount; ++i) {
      // The same bracket as in Host, written out here, so each block is freed between a HostEnter
      // and a HostLeave of its own.
      uint32_t token = state.table.HostEnter(state.context);
      state.table.HostMemFree(service.blocks[i]);
      state.table.HostLeave(state.context, token);
    }
  }
  state.services.clear();
}

bool ReadValue(HKEY key, const char* valueName, char (&out)[MAX_PATH]) {
  // A registry string may be stored without a terminator, so one byte is held back for it. For a
  // value of 400 bytes the query fails and reports 400, and the min below puts the zero at index
  // 259, inside the buffer.
  DWORD size = sizeof(out) - 1;
  LONG status =
      RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(out), &size);
  out[std::min<DWORD>(size, sizeof(out) - 1)] = '\0';
  return status == ERROR_SUCCESS;
}

// The host's directory the way the handshake must read it: each level of
// kHostDirectoriesKey opened by itself for reading (a level the user may not
// read hides the levels below it), closed in reverse order.
bool ReadUtilitiesDirectory(char (&out)[MAX_PATH]) {
  char levels[sizeof(kHostDirectoriesKey)];
  // The path is split in place by writing zeros over its backslashes, which needs a copy that can
  // be written to.
  memcpy(levels, kHostDirectoriesKey, sizeof(levels));
  std::vector<UniqueKey> opened;
  HKEY parent = HKEY_LOCAL_MACHINE;
  bool read = true;
  // For the path A\B this opens A under the root and then B under A. A level that does not open
  // clears read, which ends the loop and also skips the query after it.
  for (char* level = levels; read && level != nullptr;) {
    char* next = strchr(level, '\\');
    if (next != nullptr) *next++ = '\0';
    UniqueKey key;
    read = RegOpenKeyExA(parent, level, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
    if (read) {
      // The raw handle stays usable because opened keeps its owner, and moving the owner into the
      // vector does not close the key.
      parent = key.get();
      opened.push_back(std::move(key));
    }
    level = next;
  }
  read = read && ReadValue(parent, kHostUtilitiesValue, out);
  while (!opened.empty()) opened.pop_back();
  return read;
}

bool ReadLibraryName(char (&out)[MAX_PATH]) {
  // The library's name is read from the current user's part of the registry, while its directory
  // comes from the machine's part.
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kHostLibraryNameKey, 0,
                    KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, key.put()) != ERROR_SUCCESS) {
    return false;
  }
  return ReadValue(key.get(), kHostLibraryNameValue, out);
}

}  // namespace

int Initialize(const Setup& setup) {
  // Stored before anything else, because the handlers take no setup of their own and read it from
  // here.
  state.setup = setup;
  char directory[MAX_PATH] = {}, name[MAX_PATH] = {};
  if (!ReadUtilitiesDirectory(directory) || !ReadLibraryName(name)) return kLinkFailed;
  std::string path = std::string(directory) + "\\" + name;
  // The error mode belongs to the whole process, so the previous one is put back as soon as the
  // load has returned.
  UINT previousMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  state.library.reset(LoadLibraryA(path.c_str()));
  SetErrorMode(previousMode);
  if (!state.library) return kLinkFailed;
  auto gate = reinterpret_cast<VevAzazEntryGateFn>(
      reinterpret_cast<void*>(GetProcAddress(state.library.get(), kHostGateName)));
  LinkForwardTable forward{};
  forward.kind = kForwardTableKind;
  forward.size = sizeof(LinkForwardTable);
  LinkCallbackTable request{setup.flavour == Flavour::kOcrRelay ? kOcrRelayInterfaceVersion
                                                                : kProfRelayInterfaceVersion,
                            sizeof(LinkCallbackTable),
                            &forward,
                            0,
                            InitHandler,
                            UninitHandler,
                            Capabilities,
                            nullptr,
                            nullptr,
                            nullptr};
  HostServiceTable* reply = nullptr;
  // The three ways to fail are tested in this order so that the gate is called only if it was
  // found and reply is read only after the gate answered 0. Each of them unloads the library.
  if (gate == nullptr || gate(setup.module, &request, &reply, &state.context) != 0 ||
      reply == nullptr) {
    state.library.reset();
    return kLinkFailed;
  }
  // The smaller of the two sizes is copied: a shorter host table fills just its own part, and a
  // longer one does not run past the end of state.table.
  memcpy(&state.table, reply, std::min<uint32_t>(reply->size, sizeof(state.table)));
  // Comes after the copy because InitHandler makes its calls through state.table and
  // state.context, which must be filled by then.
  int result = state.table.HostInitLink(state.context);
  if (result != kLinkOk) {
    // A failed start is still closed with the host, and before the library goes, since this
    // function lies inside it.
    state.table.HostUninitLink(state.context);
    state.library.reset();
  }
  return result;
}

int Uninitialize() {
  // After the library is unloaded the pointers in state.table lead nowhere, so no host call may
  // follow until another Initialize succeeds.
  int result = state.table.HostUninitLink(state.context);
  state.library.reset();
  return result;
}

uint32_t ServiceHandle(size_t index) {
  // An index past the end gives 0 instead of a handle.
  return index < state.services.size() ? state.services[index]->handle : 0;
}

int Send(ItemRef item, const char* ocrPackage, const char* documentFormat, uint32_t* process,
         char (&path)[MAX_PATH]) {
  ImageInfo info{};
  Host<&HostServiceTable::HostGetImageInfo>(item, &info);
  Host<&HostServiceTable::HostListOcrPackages>();
  Host<&HostServiceTable::HostListDocumentFormats>(ocrPackage);
  char directory[MAX_PATH] = {};
  GetTempPathA(sizeof(directory), directory);
  bool claimed = false;
  for (int n = 1; n <= 9999 && !claimed; ++n) {
    snprintf(path, sizeof(path), "%sDOC%04d.txt", directory, n);
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) continue;
    UniqueFile created(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!created) continue;
    created.reset();
    DeleteFileA(path);
    claimed = true;
  }
  if (!claimed) return kLinkFailed;
  ItemRef items[1] = {item};
  if (Host<&HostServiceTable::HostRunOcr>(ocrPackage, static_cast<ItemRef*>(items), 1u,
                                          static_cast<const char*>(path), documentFormat) == 0) {
    return kLinkFailed;
  }
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES || !ReadWholeFile(path)) {
    return kLinkFailed;
  }
  constexpr char kProgram[] = "notepad.exe";
  GetFileAttributesA(kProgram);
  char commandLine[2 * MAX_PATH + 4];
  snprintf(commandLine, sizeof(commandLine), "%s %s", kProgram, path);
  if (Host<&HostServiceTable::HostStartProcess>(static_cast<const char*>(commandLine), 5u, process,
                                                0u) == 0) {
    return kLinkFailed;
  }
  Host<&HostServiceTable::HostIsProcessRunning>(*process, 0u);
  return 0;
}

void FinishSend(uint32_t process, const char* path) {
  // The process is given back to the host first, then the file that Send had written is removed.
  Host<&HostServiceTable::HostReleaseProcess>(process);
  DeleteFileA(path);
}

bool ReadWholeFile(const char* path) {
  static std::vector<char> content;
  UniqueFile file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  BY_HANDLE_FILE_INFORMATION fileInfo{};
  if (!GetFileInformationByHandle(file.get(), &fileInfo)) return false;
  const DWORD size = fileInfo.nFileSizeLow;
  if (content.size() < size) content.resize(size);
  DWORD read = 0;
  return size == 0 || (ReadFile(file.get(), content.data(), size, &read, nullptr) && read == size);
}

void LookRunning(uint32_t process) { Host<&HostServiceTable::HostIsProcessRunning>(process, 0u); }

void LookEnded(uint32_t process, const char* path) {
  Host<&HostServiceTable::HostIsProcessRunning>(process, 0u);
  GetFileAttributesA(path);
  ReadWholeFile(path);
  DeleteFileA(path);
  Host<&HostServiceTable::HostReleaseProcess>(process);
}

}  // namespace bare

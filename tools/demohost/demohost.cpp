// demohost: plays the Docklyn host for a demonstration. It registers the
// stand-in host link library (hostsim's ZEZIROD3.DLL) where a link module
// looks for it, loads each link module, runs its handshake and tells in a few
// lines what happened. Message boxes of the modules are printed, not shown.
//
//   demohost [--wait-for-viewer SECONDS] [module.dll ...]
//       (default: ocrrelay.dll profrelay.dll, then ocrrelay.dll with an old host)
//   --wait-for-viewer waits until the trace viewer's window exists, so that a
//   module with its trace switched on finds it when it starts.
#include "frame/platform.h"

#include "frame/link_frame.h"
#include "hostsim/hostsim_api.h"
#include "tests/kit/import_patch.h"

namespace {

constexpr char kHostLibraryName[] = "ZEZIROD3.DLL";

std::string ExeDirectory() {
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string directory(path, length);
  return directory.substr(0, directory.find_last_of('\\'));
}

bool WriteString(HKEY root, const char* keyPath, const char* name, const std::string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, keyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  LONG status = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

int WINAPI PrintMessageBox(HWND, LPCSTR text, LPCSTR caption, UINT) {
  printf("    [message box] %s: %s\n", caption ? caption : "", text ? text : "");
  return IDOK;
}

// Sample saved link definitions for ocrrelay: two word processors of the Wine
// prefix, found on the search path and through a win.ini setting, and one
// that is not installed, which the locator refuses.
constexpr char kDefinitionsKey[] = "SOFTWARE\\Brightmoor\\PersistentData\\FlowLinks\\Text";
struct SampleValue {
  const char* name;
  const char* value;
};
struct SampleDefinition {
  const char* key;
  SampleValue values[6];
};
const SampleDefinition kSampleDefinitions[] = {
    {"Notepad", {{"noun", "Notepad"}, {"exe_name", "notepad.exe"}, {"dir_type", "1"},
                 {"icon", "201"}}},
    {"WordPad", {{"noun", "WordPad"}, {"exe_name", "wordpad.exe"}, {"dir_type", "2"},
                 {"ini_section", "DemoWordPad"}, {"ini_dir_key", "Directory"}, {"icon", "206"}}},
    {"Writer", {{"noun", "Office Writer"}, {"exe_name", "writer.exe"}, {"dir_type", "3"},
                {"reg_key", "DemoWriter.Document"}}},
};
constexpr char kWordPadDirectory[] = "C:\\Program Files\\Windows NT\\Accessories";

void WriteSampleDefinitions() {
  printf("    sample definitions under HKLM\\%s:\n", kDefinitionsKey);
  WriteProfileStringA("DemoWordPad", "Directory", kWordPadDirectory);
  for (const SampleDefinition& definition : kSampleDefinitions) {
    std::string key = std::string(kDefinitionsKey) + "\\" + definition.key;
    printf("      %-8s", definition.key);
    for (const SampleValue& value : definition.values) {
      if (value.name == nullptr) break;
      WriteString(HKEY_LOCAL_MACHINE, key.c_str(), value.name, value.value);
      printf(" %s=\"%s\"", value.name, value.value);
    }
    printf("\n");
  }
  printf("      (win.ini [DemoWordPad] Directory=%s)\n", kWordPadDirectory);
}

void RemoveSampleDefinitions() {
  for (const SampleDefinition& definition : kSampleDefinitions) {
    std::string key = std::string(kDefinitionsKey) + "\\" + definition.key;
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
  }
  WriteProfileStringA("DemoWordPad", nullptr, nullptr);
}

// The definition's "icon" value for a service of that display name.
std::string IconSource(const char* displayName) {
  for (const SampleDefinition& definition : kSampleDefinitions) {
    if (strcmp(definition.values[0].value, displayName) != 0) continue;
    for (const SampleValue& value : definition.values) {
      if (value.name != nullptr && strcmp(value.name, "icon") == 0) {
        return std::string("icon \"") + value.value + "\"";
      }
    }
  }
  return "the default icon 200";
}

std::string IconSize(uint32_t handle) {
  ICONINFO info{};
  if (handle == 0 || !GetIconInfo(reinterpret_cast<HICON>(static_cast<uintptr_t>(handle)), &info)) {
    return "none";
  }
  BITMAP bitmap{};
  GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  DestroyIcon(reinterpret_cast<HICON>(static_cast<uintptr_t>(handle)));
  return std::to_string(bitmap.bmWidth) + "x" + std::to_string(bitmap.bmWidth);
}

template <typename Fn>
Fn Export(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// What the host sees of each service the link created.
void DescribeServices(HMODULE module) {
  auto getCaps = Export<DocklinkGetCapsFn>(module, "DOCKLINK_GetCaps");
  uint32_t count = HostSim_GetServiceCount();
  printf("    %u service(s):\n", count);
  for (uint32_t i = 0; i < count; ++i) {
    HostSimService service{};
    if (!HostSim_GetService(i, &service)) continue;
    uint32_t name = 0, setupTemplate = 0, small = 0, large = 0;
    uint32_t flags = getCaps(service.handle, 4, reinterpret_cast<uintptr_t>(&name));
    getCaps(service.handle, 256, reinterpret_cast<uintptr_t>(&setupTemplate));
    if (flags & 0x0800) getCaps(service.handle, 2048, reinterpret_cast<uintptr_t>(&small));
    if (flags & 0x1000) getCaps(service.handle, 4096, reinterpret_cast<uintptr_t>(&large));
    const char* displayName = name ? reinterpret_cast<const char*>(static_cast<uintptr_t>(name)) : "?";
    printf("      \"%s\": flags 0x%04X, %s (%s and %s), setup page %u\n", displayName, flags,
           IconSource(displayName).c_str(), IconSize(small).c_str(), IconSize(large).c_str(),
           setupTemplate);
  }
}

// A whole send to one service: a scanned page recognised into a temporary
// file, the word processor "started" on it (the host simulates the process,
// so nothing opens on screen), and the file cleaned up after it ended.
void DemonstrateSend(HMODULE module, const char* serviceName) {
  uint32_t handle = 0;
  for (uint32_t i = 0; i < HostSim_GetServiceCount(); ++i) {
    HostSimService service{};
    if (HostSim_GetService(i, &service) && strcmp(service.displayName, serviceName) == 0) {
      handle = service.handle;
    }
  }
  if (handle == 0) return;
  auto send = Export<DocklinkSendFn>(module, "DOCKLINK_Send");
  auto get = Export<DocklinkGetFn>(module, "DOCKLINK_Get");

  HostSimImage page{300, 1, "Letter to the council",
                    "Dear council,\nthe scanned letter, recognised.\n"};
  ItemRef items[1] = {};
  HostSim_AddImage(&page, &items[0]);
  HostSim_SetProcessMode(kHostSimProcessSimulated);
  printf("    send of \"%s\" (300 dpi, 1 bit) to \"%s\":\n", page.name, serviceName);
  uint32_t result = send(handle, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(items)), 1, 0,
                         0, 0, 0);
  printf("      DOCKLINK_Send() = %u\n", result);
  HostSimOcrCall ocr{};
  if (HostSim_GetOcrCall(0, &ocr)) {
    printf("      OCR with \"%s\", format \"%s\", into %s\n", ocr.ocrPackage,
           ocr.documentFormat, ocr.targetPath);
  }
  HostSimProcess process{};
  if (!HostSim_GetProcess(0, &process) || process.processWord == 0) return;
  printf("      word processor started: %s\n", process.commandLine);
  printf("      temporary file present: %s\n",
         GetFileAttributesA(ocr.targetPath) != INVALID_FILE_ATTRIBUTES ? "yes" : "no");
  HostSim_EndProcess(process.processWord);
  get(handle, 24580, 0, 0, 0);  // the host's clean-up notification
  printf("      after the word processor ended and the next sweep: %s\n",
         GetFileAttributesA(ocr.targetPath) == INVALID_FILE_ATTRIBUTES ? "file deleted"
                                                                       : "file kept");
}

// Runs the handshake of a loaded module and reports it.
void RunHandshake(HMODULE module, uint32_t tableSize) {
  testkit::ScopedImportPatch boxes(module, "user32.dll", "MessageBoxA",
                                   reinterpret_cast<void*>(&PrintMessageBox));
  auto checkPresence = Export<DocklinkCheckPresenceFn>(module, "DOCKLINK_CheckPresence");
  auto initialize = Export<DocklinkInitializeFn>(module, "DOCKLINK_Initialize");
  auto uninitialize = Export<DocklinkUninitializeFn>(module, "DOCKLINK_Uninitialize");
  if (!checkPresence || !initialize || !uninitialize) {
    printf("    is not a link module (exports missing)\n");
    return;
  }
  printf("    loaded at %p; DOCKLINK_CheckPresence() = %d\n", static_cast<void*>(module),
         checkPresence());

  HostSim_Reset();
  HostSim_SetTableSize(tableSize);
  int result = initialize();
  HostSimRequest request{};
  if (HostSim_GetLastRequest(&request)) {
    printf("    gate called: interface version %u, request %u bytes, forward table %u bytes\n",
           request.callbacks.interfaceVersion, request.callbacks.size, request.forward.size);
  }
  printf("    DOCKLINK_Initialize() = %d%s\n", result, result == 0 ? " (ready)" : " (not ready)");
  if (result == 0) DescribeServices(module);
  if (result == 0) DemonstrateSend(module, "WordPad");
  if (result == 0) {
    printf("    host context 0x%08X; DOCKLINK_Uninitialize() = %d\n", request.context,
           uninitialize());
  }
  HostSimLeftovers leftovers{};
  if (result == 0 && HostSim_GetLeftovers(&leftovers)) {
    printf("    left behind after uninitialise: %u service(s), %u memory block(s)\n",
           leftovers.services, leftovers.memoryBlocks);
  }
  HostSimStats stats{};
  HostSim_GetStats(&stats);
  printf("    host saw: %u gate call(s), %u initialise and %u uninitialise handler call(s), "
         "%u bracketed service call(s)\n",
         stats.gateCalls, stats.initHandlerCalls, stats.uninitHandlerCalls,
         stats.serviceCalls - stats.unbracketedServiceCalls);
}

void Describe(const char* fileName, const std::string& directory, uint32_t tableSize = 504) {
  std::string path = directory + "\\" + fileName;
  printf("%s\n", fileName);
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    printf("    cannot be loaded (error %lu)\n", GetLastError());
    return;
  }
  RunHandshake(module, tableSize);
  FreeLibrary(module);
}

bool WaitForTraceViewer(unsigned seconds) {
  for (unsigned tenths = 0; tenths < seconds * 10; ++tenths) {
    if (FindWindowA("DLDEBUG$MAIN", nullptr) != nullptr) return true;
    Sleep(100);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  std::string directory = ExeDirectory();
  printf("Docklyn host stand-in: registering %s\\%s\n", directory.c_str(), kHostLibraryName);
  if (!WriteString(HKEY_CURRENT_USER, kHostLibraryNameKey, kHostLibraryNameValue, kHostLibraryName) ||
      !WriteString(HKEY_LOCAL_MACHINE, kHostDirectoriesKey, kHostUtilitiesValue, directory)) {
    printf("cannot write the host's registry values\n");
    return 1;
  }
  printf("    HKCU\\%s \"%s\" = \"%s\"\n", kHostLibraryNameKey, kHostLibraryNameValue, kHostLibraryName);
  printf("    HKLM\\%s \"%s\" = \"%s\"\n\n", kHostDirectoriesKey, kHostUtilitiesValue, directory.c_str());

  int first = 1;
  if (argc > 2 && strcmp(argv[1], "--wait-for-viewer") == 0) {
    unsigned seconds = static_cast<unsigned>(strtoul(argv[2], nullptr, 10));
    printf("%s\n\n", WaitForTraceViewer(seconds) ? "The trace viewer is running."
                                                 : "No trace viewer is running.");
    first = 3;
  }
  WriteSampleDefinitions();
  printf("\n");
  static const char* const kDefaultModules[] = {"ocrrelay.dll", "profrelay.dll"};
  if (argc > first) {
    for (int i = first; i < argc; ++i) Describe(argv[i], directory);
  } else {
    for (const char* module : kDefaultModules) Describe(module, directory);
    printf("\nThe same with an older host, whose service table holds only 200 bytes:\n");
    Describe(kDefaultModules[0], directory, 200);
  }
  RemoveSampleDefinitions();
  return 0;
}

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

#include "hostsim/hostsim_api.h"
#include "tests/kit/import_patch.h"

namespace {

constexpr char kLibraryNameKey[] = "Software\\Brightmoor\\Docklyn\\ZezIrod32DllName";
constexpr char kLibraryNameValue[] = "ZezIrod32DllName";
constexpr char kDirectoriesKey[] = "Software\\Brightmoor\\Docklyn\\Directories";
constexpr char kUtilitiesValue[] = "OrbUtilities";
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

template <typename Fn>
Fn Export(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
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
  if (result == 0) {
    printf("    host context 0x%08X; DOCKLINK_Uninitialize() = %d\n", request.context,
           uninitialize());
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
  if (!WriteString(HKEY_CURRENT_USER, kLibraryNameKey, kLibraryNameValue, kHostLibraryName) ||
      !WriteString(HKEY_LOCAL_MACHINE, kDirectoriesKey, kUtilitiesValue, directory)) {
    printf("cannot write the host's registry values\n");
    return 1;
  }
  printf("    HKCU\\%s \"%s\" = \"%s\"\n", kLibraryNameKey, kLibraryNameValue, kHostLibraryName);
  printf("    HKLM\\%s \"%s\" = \"%s\"\n\n", kDirectoriesKey, kUtilitiesValue, directory.c_str());

  int first = 1;
  if (argc > 2 && strcmp(argv[1], "--wait-for-viewer") == 0) {
    unsigned seconds = static_cast<unsigned>(strtoul(argv[2], nullptr, 10));
    printf("%s\n\n", WaitForTraceViewer(seconds) ? "The trace viewer is running."
                                                 : "No trace viewer is running.");
    first = 3;
  }
  static const char* const kDefaultModules[] = {"ocrrelay.dll", "profrelay.dll"};
  if (argc > first) {
    for (int i = first; i < argc; ++i) Describe(argv[i], directory);
  } else {
    for (const char* module : kDefaultModules) Describe(module, directory);
    printf("\nThe same with an older host, whose service table holds only 200 bytes:\n");
    Describe(kDefaultModules[0], directory, 200);
  }
  return 0;
}

/*
 * Supplies trace tests with a loaded probe module, a registry key for its settings and a viewer
 * window that stops answering for a while. ScopedModuleKey deletes the module's key before it
 * looks for the first missing prefix, and its destructor deletes from that prefix down. HungViewer
 * runs its window on a second thread: the constructor waits for ready_, and Finish sets release_,
 * joins the thread and reads the count. That count is one variable for the whole process, so two
 * HungViewer objects must not be alive together.
 */
#include "tests/kit/trace_test_kit.h"

#include <vector>

#include "devkit/paths.h"
#include "devkit/scoped_registry.h"
#include "frame/trace.h"

namespace tracetest {

ProbeModule::ProbeModule() : module_(LoadLibraryA(devkit::BinPath("trace_probe.dll").c_str())) {}

ProbeModule::~ProbeModule() {
  if (module_ != nullptr) FreeLibrary(module_);
}

// Needs a loaded module: for a null handle GetModuleFileNameA gives the path of the executable
// instead.
std::string ProbeModule::path() const {
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(module_, path, sizeof(path));
  return std::string(path, length);
}

ScopedModuleKey::ScopedModuleKey(const char* shortName) {
  char path[MAX_PATH];
  TraceModuleKeyPath(shortName, path, sizeof(path));
  path_ = path;
  // Must come before the walk: with the leaf gone, a path whose parents all exist yields the full
  // path as the first missing prefix.
  devkit::DeleteKeyTree(HKEY_LOCAL_MACHINE, path_);
  for (size_t pos = path_.find('\\'); created_.empty(); pos = path_.find('\\', pos + 1)) {
    std::string prefix = path_.substr(0, pos);
    if (!devkit::KeyExists(HKEY_LOCAL_MACHINE, prefix)) created_ = prefix;
    if (pos == std::string::npos) break;
  }
  // Never an empty path: that would name the root itself.
  if (created_.empty()) created_ = path_;
}

ScopedModuleKey::~ScopedModuleKey() { devkit::DeleteKeyTree(HKEY_LOCAL_MACHINE, created_); }

bool ScopedModuleKey::SetRaw(const char* valueName, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool ok = RegSetValueExA(key, valueName, 0, type, static_cast<const BYTE*>(data), size) ==
            ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

std::optional<std::pair<DWORD, std::string>> ScopedModuleKey::Read(const char* valueName) const {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD type = 0;
  DWORD size = 0;
  std::optional<std::pair<DWORD, std::string>> result;
  if (RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    // The extra byte keeps the buffer non-empty for a value of size 0. The result has exactly size
    // bytes, so a stored closing null is part of it: "on" as REG_SZ comes back as 3 bytes.
    std::vector<char> data(size + 1);
    if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &size) == ERROR_SUCCESS) {
      result.emplace(type, std::string(data.data(), size));
    }
  }
  RegCloseKey(key);
  return result;
}

namespace {

// The records the hung viewer took once it pumps again.
LONG hungViewerRecords = 0;
// The viewer gives up waiting after this long, so a module that waits for
// it forever is released again.
constexpr DWORD kHungViewerWaitMs = 5000;

}  // namespace

HungViewer::HungViewer() {
  hungViewerRecords = 0;
  release_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ready_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  thread_.reset(CreateThread(nullptr, 0, Run, this, 0, nullptr));
  // Once ready_ is set, window_ has been assigned, so window() can be used as soon as the
  // constructor returns.
  WaitForSingleObject(ready_.get(), 10000);
}

HungViewer::~HungViewer() { Finish(); }

int HungViewer::Finish() {
  // The destructor calls this again after a test has done so; the flag makes the second call just
  // return the count.
  if (!finished_) {
    finished_ = true;
    SetEvent(release_.get());
    // Joining before the count is read lets the thread finish taking its waiting messages. The
    // limit exceeds the 5 seconds that thread may wait.
    WaitForSingleObject(thread_.get(), 10000);
  }
  return static_cast<int>(hungViewerRecords);
}

// Messages sent from another thread arrive here from inside PeekMessageA, not through
// DispatchMessageA.
LRESULT CALLBACK HungViewer::Proc(HWND window, UINT message, WPARAM word, LPARAM data) {
  if (message == WM_COPYDATA) {
    InterlockedIncrement(&hungViewerRecords);
    return TRUE;
  }
  return DefWindowProcA(window, message, word, data);
}

DWORD WINAPI HungViewer::Run(void* self) {
  auto* viewer = static_cast<HungViewer*>(self);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = Proc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kTraceWindowClass;
  RegisterClassA(&windowClass);
  viewer->window_ = CreateWindowExA(0, kTraceWindowClass, "hung viewer", WS_OVERLAPPED, 0, 0, 0, 0,
                                    nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  SetEvent(viewer->ready_.get());
  WaitForSingleObject(viewer->release_.get(), kHungViewerWaitMs);  // no message is taken meanwhile
  // Awake again: what was sent and is still waiting arrives now.
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  // The window goes first, because a class with a living window cannot be unregistered, and a
  // later HungViewer registers the same name.
  DestroyWindow(viewer->window_);
  UnregisterClassA(kTraceWindowClass, GetModuleHandleA(nullptr));
  return 0;
}

}  // namespace tracetest

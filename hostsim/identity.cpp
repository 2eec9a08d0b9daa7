// Who the host is: the interface versions it accepts, the features it offers
// and its main window.
#include "hostsim/host_state.h"

#include <set>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace hostsim {
namespace {

constexpr char kMainWindowClass[] = "HostSimMainWindow";
constexpr uint32_t kDefaultFeatures[] = {2, 5};

struct Identity {
  std::set<uint32_t> versions{kOcrRelayInterfaceVersion, kProfRelayInterfaceVersion};
  std::set<uint32_t> features{std::begin(kDefaultFeatures), std::end(kDefaultFeatures)};
};

Identity& Current() {
  static Identity identity;
  return identity;
}

int WINAPI CheckVersion(uint32_t version) {
  NoteServiceCall(kHostCheckVersionAt, version);
  return Current().versions.count(version) ? 1 : 0;
}

int WINAPI HasFeature(uint32_t feature) {
  NoteServiceCall(kHostHasFeatureAt, feature);
  return Current().features.count(feature) ? 1 : 0;
}

HWND WINAPI GetMainWindow() {
  NoteServiceCall(kHostGetMainWindowAt);
  return MainWindow();
}

}  // namespace

// Hidden and never destroyed before the process ends: links may keep it as
// the owner of their boxes across resets.
HWND MainWindow() {
  static HWND window = nullptr;
  if (window != nullptr && IsWindow(window)) return window;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(&__ImageBase);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kMainWindowClass;
  RegisterClassA(&windowClass);  // fails harmlessly when already registered
  window = CreateWindowExA(0, kMainWindowClass, "HostSim", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                           nullptr, nullptr, instance, nullptr);
  return window;
}

void FillIdentityEntries(HostServiceTable& table) {
  table.HostCheckVersion = CheckVersion;
  table.HostHasFeature = HasFeature;
  table.HostGetMainWindow = GetMainWindow;
}

void ResetIdentity() { Current() = Identity{}; }

}  // namespace hostsim

using namespace hostsim;

HOSTSIM_API void WINAPI HostSim_SetVersionAccepted(uint32_t version, int accepted) {
  if (accepted) {
    Current().versions.insert(version);
  } else {
    Current().versions.erase(version);
  }
}

HOSTSIM_API void WINAPI HostSim_SetFeature(uint32_t feature, int on) {
  if (on) {
    Current().features.insert(feature);
  } else {
    Current().features.erase(feature);
  }
}

HOSTSIM_API HWND WINAPI HostSim_GetMainWindow() { return MainWindow(); }

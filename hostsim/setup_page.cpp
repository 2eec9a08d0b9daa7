// The host's frame around a service's setup page: a modal dialog from the
// link's own template whose messages go to the link's setup page handler.
// The frame closes the page on IDOK and IDCANCEL, after the handler saw the
// command. A test scripts the page through a callback that runs once the
// page is up, inside the dialog's own message loop.
#include "hostsim/host_state.h"

namespace hostsim {
namespace {

// Capability request 256: the number of the page's dialog template.
constexpr uint32_t kSetupTemplateRequest = 256;
// Posted from WM_INITDIALOG, so the script runs once the page is shown.
constexpr UINT kRunScriptMessage = WM_APP + 0x51;

struct SetupPageConfig {
  HostSimSetupScriptFn script = nullptr;
  void* userData = nullptr;
  uint32_t defaultCommand = IDOK;
  HostSimSetupPageStats stats{};
};

SetupPageConfig& Config() {
  static SetupPageConfig config;
  return config;
}

// One open page, handed to the dialog procedure through WM_INITDIALOG.
struct OpenPage {
  LinkSetupHandlerFn handler;
  uint32_t serviceHandle;
  LinkService* service;
  bool ended;
};

INT_PTR Forward(OpenPage& page, HWND window, UINT message, WPARAM wParam) {
  if (page.handler == nullptr) return FALSE;
  ++Config().stats.handlerCalls;
  return page.handler(page.serviceHandle, page.service, window, message, wParam);
}

bool IsCloseCommand(UINT message, WPARAM wParam) {
  return message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL);
}

void RunScript(OpenPage& page, HWND window) {
  SetupPageConfig& config = Config();
  if (config.script != nullptr) config.script(window, page.serviceHandle, config.userData);
  // A script that left the page open gets the default command, so no page
  // ever waits for a user.
  if (!page.ended) SendMessageA(window, WM_COMMAND, MAKEWPARAM(config.defaultCommand, 0), 0);
  if (!page.ended) {  // a default command that does not close the page
    page.ended = true;
    EndDialog(window, IDCANCEL);
  }
}

INT_PTR CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(window, DWLP_USER, lParam);
    OpenPage& page = *reinterpret_cast<OpenPage*>(lParam);
    INT_PTR result = Forward(page, window, message, wParam);
    PostMessageA(window, kRunScriptMessage, 0, 0);
    return result;
  }
  auto* page = reinterpret_cast<OpenPage*>(GetWindowLongPtrA(window, DWLP_USER));
  if (page == nullptr) return FALSE;  // before WM_INITDIALOG
  if (message == kRunScriptMessage) {
    RunScript(*page, window);
    return TRUE;
  }
  INT_PTR result = Forward(*page, window, message, wParam);
  if (IsCloseCommand(message, wParam) && !page->ended) {
    page->ended = true;
    EndDialog(window, LOWORD(wParam));
    return TRUE;
  }
  return result;
}

}  // namespace

uint32_t RunSetupPage(LinkSession& session, uint32_t serviceHandle, LinkService* service,
                      HWND owner) {
  SetupPageConfig& config = Config();
  uint32_t templateId = 0;
  if (session.callbacks.capabilities != nullptr) {
    session.callbacks.capabilities(serviceHandle, service, kSetupTemplateRequest, &templateId);
  }
  config.stats.lastTemplate = templateId;
  config.stats.lastServiceHandle = serviceHandle;
  config.stats.lastOwner = owner;
  if (templateId == 0 || templateId > 0xFFFF) {
    ++config.stats.pagesRefused;
    return 0;
  }
  OpenPage page{session.callbacks.setupPage, serviceHandle, service, false};
  INT_PTR endCode =
      DialogBoxParamA(session.moduleInstance, MAKEINTRESOURCEA(templateId), owner, PageProc,
                      reinterpret_cast<LPARAM>(&page));
  if (endCode <= 0) {
    ++config.stats.pagesRefused;
    return 0;
  }
  ++config.stats.pagesShown;
  config.stats.lastEndCode = endCode;
  return static_cast<uint32_t>(endCode);
}

void ResetSetupPage() { Config() = SetupPageConfig{}; }

}  // namespace hostsim

using namespace hostsim;

HOSTSIM_API void WINAPI HostSim_SetSetupPageScript(HostSimSetupScriptFn script, void* userData) {
  Config().script = script;
  Config().userData = userData;
}

HOSTSIM_API void WINAPI HostSim_SetSetupPageDefaultCommand(uint32_t command) {
  Config().defaultCommand = command;
}

HOSTSIM_API void WINAPI HostSim_GetSetupPageStats(HostSimSetupPageStats* stats) {
  if (stats != nullptr) *stats = Config().stats;
}

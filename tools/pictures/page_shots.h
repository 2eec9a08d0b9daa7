// Screenshots of the setup pages, taken by ./scripts/pictures from the X
// screen on which Wine's X11 driver shows them, so a picture shows exactly
// what a user sees.
//
// The program and the script meet in a shared directory: for a shot NAME
// the program writes NAME.rect, the screen rectangle "left top width height"
// in pixels, and waits, dispatching its messages so the page stays alive,
// until the script has written NAME.png from the X screen and then NAME.done.
#pragma once

#include "frame/platform.h"

namespace pictures {

class ShotRequests {
 public:
  // directory: the shared directory, as this program names it.
  explicit ShotRequests(std::string directory) : directory_(std::move(directory)) {}

  // False when the request cannot be written or the script does not answer.
  bool Take(const std::string& name, const RECT& screenRect) const;

 private:
  std::string Path(const std::string& name, const char* extension) const;

  std::string directory_;
};

// Dispatches the thread's messages for `milliseconds`, so windows paint and
// Wine hands what they painted to the X server.
void DispatchMessagesFor(DWORD milliseconds);

// The setup page shots of one service, for HostSim_SetSetupPageScript: once
// the page is up it is shot as it opened (NAME), then with its document
// format list dropped down (NAME-formats); then the page is cancelled, so
// nothing is written to the link's settings.
struct PageShot {
  const ShotRequests* shots;
  std::string name;
  bool taken = false;
};
void WINAPI ShootSetupPage(HWND page, uint32_t serviceHandle, void* pageShot);

}  // namespace pictures

// Call-backs from inside a service: a real host dispatches window messages
// while it recognises pages, starts a program or shows a setup page, and so
// calls the link back (a timer tick, a notification, a menu command, a send
// to another service) before the service returns. A test sets one such
// call-back per point; it runs once, inside the service's bracket.
#include "hostsim/host_state.h"

namespace hostsim {
namespace {

struct PendingCallback {
  HostSimCallbackFn fn = nullptr;
  void* userData = nullptr;
};

constexpr uint32_t kPointCount = kHostSimInIsProcessRunning + 1;

PendingCallback& At(uint32_t point) {
  static PendingCallback callbacks[kPointCount];
  return callbacks[point < kPointCount ? point : 0];
}

}  // namespace

void RunCallback(uint32_t point) {
  if (point == 0 || point >= kPointCount) return;
  PendingCallback callback = At(point);
  At(point) = PendingCallback{};
  if (callback.fn != nullptr) callback.fn(point, callback.userData);
}

void SetCallback(uint32_t point, HostSimCallbackFn fn, void* userData) {
  if (point == 0 || point >= kPointCount) return;
  At(point) = PendingCallback{fn, userData};
}

void ResetCallbacks() {
  for (uint32_t point = 0; point < kPointCount; ++point) At(point) = PendingCallback{};
}

}  // namespace hostsim

HOSTSIM_API void WINAPI HostSim_SetCallback(uint32_t point, HostSimCallbackFn fn, void* userData) {
  hostsim::SetCallback(point, fn, userData);
}

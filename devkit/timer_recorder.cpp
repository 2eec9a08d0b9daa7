#include "devkit/timer_recorder.h"

namespace devkit {
namespace {
TimerRecorder* current = nullptr;
}

TimerRecorder::TimerRecorder(HMODULE module)
    : set_(module, "user32.dll", "SetTimer", reinterpret_cast<void*>(&RecordSet)),
      kill_(module, "user32.dll", "KillTimer", reinterpret_cast<void*>(&RecordKill)) {
  current = this;
}

TimerRecorder::~TimerRecorder() {
  if (current == this) current = nullptr;
}

RecordedTimer* TimerRecorder::FindLive(HWND window, UINT_PTR id) {
  for (RecordedTimer& timer : timers_) {
    if (timer.live && timer.window == window && timer.id == id) return &timer;
  }
  return nullptr;
}

// As the system does: a window's timer is named by the id the caller gives;
// a thread timer gets a new id unless the id names a live thread timer, which
// is then replaced.
UINT_PTR WINAPI TimerRecorder::RecordSet(HWND window, UINT_PTR id, UINT interval,
                                         TIMERPROC callback) {
  TimerRecorder* self = current;
  if (self == nullptr) return 0;
  RecordedTimer* replaced = self->FindLive(window, id);
  if (replaced != nullptr) replaced->live = false;
  UINT_PTR result = id;
  if (window == nullptr && replaced == nullptr) result = self->nextId_++;
  if (window != nullptr && id == 0) result = 0;  // the system refuses it too
  self->timers_.push_back({window, result, interval, callback, result != 0});
  return result;
}

BOOL WINAPI TimerRecorder::RecordKill(HWND window, UINT_PTR id) {
  TimerRecorder* self = current;
  if (self == nullptr) return FALSE;
  RecordedTimer* timer = self->FindLive(window, id);
  if (timer != nullptr) timer->live = false;
  BOOL result = timer != nullptr ? TRUE : FALSE;
  self->kills_.push_back({window, id, result});
  return result;
}

std::vector<RecordedTimer> TimerRecorder::Live() const {
  std::vector<RecordedTimer> live;
  for (const RecordedTimer& timer : timers_) {
    if (timer.live) live.push_back(timer);
  }
  return live;
}

bool TimerRecorder::Fire(UINT_PTR id) {
  for (const RecordedTimer& timer : timers_) {
    if (!timer.live || timer.id != id) continue;
    // Copied: the callback may set or kill timers and move the list.
    RecordedTimer tick = timer;
    if (tick.callback != nullptr) {
      tick.callback(tick.window, WM_TIMER, tick.id, GetTickCount());
    } else if (tick.window != nullptr) {
      SendMessageA(tick.window, WM_TIMER, tick.id, 0);
    }
    return true;
  }
  return false;
}

size_t TimerRecorder::FireAll() {
  std::vector<RecordedTimer> due = Live();
  size_t fired = 0;
  for (const RecordedTimer& timer : due) {
    // A callback may have killed a later timer of the round.
    if (FindLive(timer.window, timer.id) != nullptr && Fire(timer.id)) ++fired;
  }
  return fired;
}

}  // namespace devkit

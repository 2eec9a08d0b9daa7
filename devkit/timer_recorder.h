// Records a module's SetTimer/KillTimer calls instead of starting timers, so
// that no test waits on a real interval: the test (or the demo host) fires
// the recorded callbacks itself, at once, with Fire(id) or FireAll().
//
//   devkit::TimerRecorder timers(module);
//   ... the module sets its timer ...
//   EXPECT_EQ(timers.Live()[0].interval, 5000u);
//   timers.FireAll();  // runs each live timer's callback once
#pragma once

#include "frame/platform.h"

#include <windows.h>

#include <vector>

#include "devkit/import_patch.h"

namespace devkit {

struct RecordedTimer {
  HWND window;
  UINT_PTR id;  // the id SetTimer returned
  UINT interval;
  TIMERPROC callback;
  bool live;  // set and not yet killed or replaced
};

struct RecordedKill {
  HWND window;
  UINT_PTR id;
  BOOL result;
};

class TimerRecorder {
 public:
  // Only one recorder may be active at a time.
  explicit TimerRecorder(HMODULE module);
  ~TimerRecorder();
  TimerRecorder(const TimerRecorder&) = delete;
  TimerRecorder& operator=(const TimerRecorder&) = delete;

  // Both imports are patched (a module that imports neither leaves it false).
  bool active() const { return set_.active() && kill_.active(); }

  // Every SetTimer call, in order.
  const std::vector<RecordedTimer>& timers() const { return timers_; }
  const std::vector<RecordedKill>& kills() const { return kills_; }
  std::vector<RecordedTimer> Live() const;

  // Runs the callback of the live timer `id` as a tick would (a windowed
  // timer without callback gets WM_TIMER sent). False when no such timer.
  bool Fire(UINT_PTR id);
  // Fires every timer live at the call once; returns how many fired.
  size_t FireAll();

 private:
  static UINT_PTR WINAPI RecordSet(HWND window, UINT_PTR id, UINT interval, TIMERPROC callback);
  static BOOL WINAPI RecordKill(HWND window, UINT_PTR id);
  RecordedTimer* FindLive(HWND window, UINT_PTR id);

  std::vector<RecordedTimer> timers_;
  std::vector<RecordedKill> kills_;
  UINT_PTR nextId_ = 0x7A00;
  ScopedImportPatch set_;
  ScopedImportPatch kill_;
};

}  // namespace devkit

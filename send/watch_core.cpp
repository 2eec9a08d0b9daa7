#include "send/watch_core.h"

void WatchCore::StartTimer() {
  if (timer_) return;
  timer_.reset(SetTimer(nullptr, kWatchTimerEventId, intervalMs_, tick_));
}

void WatchCore::AskForNotification(bool haveService, uint32_t service) const {
  if (SendsStarting() || !haveService) return;
  HostNotifyService(service, 0);
}

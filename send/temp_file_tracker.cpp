#include "send/temp_file_tracker.h"

#include "frame/bounded_text.h"
#include "frame/host_services.h"
#include "frame/trace.h"
#include "services/file_time.h"

namespace {

struct TrackerState {
  TempFileRecord* head = nullptr;
  UINT_PTR timerId = 0;
  bool suspended = false;
  TrackerServiceSource serviceSource = nullptr;
};

TrackerState tracker;

}  // namespace

void TrackerInit(TrackerServiceSource serviceSource) {
  tracker.timerId = 0;
  tracker.suspended = false;
  tracker.serviceSource = serviceSource;
}

void TrackTempFile(const char* path) {
  // A path cut to fit could name another file, which the sweep would then
  // delete: such a path is not tracked at all.
  if (path == nullptr || text::BoundedLength(path, kTempPathSize) >= kTempPathSize) return;
  auto* record = new (std::nothrow) TempFileRecord;
  if (record == nullptr) return;
  text::Copy(record->tempPath, path);
  TraceLine("Tracking tempfile \"%s\" ", record->tempPath);
  TraceLine("\n");
  record->modifiedStamp = FileModifiedTime(record->tempPath);
  record->next = tracker.head;
  tracker.head = record;
}

void TrackerSetProcess(uint32_t process) {
  TraceLine("Setting Process 0x%08X for tempfiles:\n", process);
  for (TempFileRecord* record = tracker.head; record != nullptr; record = record->next) {
    if (record->process != 0) continue;
    TraceLine("\t\"%s\"\n", record->tempPath);
    record->process = process;
  }
}

void TrackerStartTimer() {
  if (tracker.timerId != 0) return;
  tracker.timerId = SetTimer(nullptr, kTrackerTimerEventId, kTrackerIntervalMs, TrackerTimerProc);
}

void TrackerSuspend() { tracker.suspended = true; }
void TrackerResume() { tracker.suspended = false; }

void CALLBACK TrackerTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (tracker.suspended || tracker.serviceSource == nullptr) return;
  uint32_t service = tracker.serviceSource();
  if (service != 0) HostNotifyService(service, 0);
}

int FinishRecord(TempFileRecord& record, int force) {
  bool modified = FileModifiedSince(record.tempPath, record.modifiedStamp);
  if (force == 0 && record.process != 0) {
    if (HostIsProcessRunning(record.process, 0) != 0) return 0;
    TraceLine("Process 0x%08X has ended\n", record.process);
    HostReleaseProcess(record.process);
    record.process = 0;
  }
  if (!modified) {
    TraceLine("Deleting tempfile \"%s\"\n", record.tempPath);
    DeleteFileA(record.tempPath);
  } else {
    TraceLine("**NOT** deleting tempfile \"%s\"\n", record.tempPath);
  }
  return 1;
}

void TrackerSweep(int force) {
  TempFileRecord** link = &tracker.head;
  while (*link != nullptr) {
    TempFileRecord* record = *link;
    if (FinishRecord(*record, force) == 1) {
      *link = record->next;
      delete record;
    } else {
      link = &record->next;
    }
  }
}

void TrackerShutdown() {
  TrackerSweep(1);
  if (tracker.timerId != 0) {
    KillTimer(nullptr, tracker.timerId);
    tracker.timerId = 0;
  }
}

const TempFileRecord* TrackerRecords() { return tracker.head; }
UINT_PTR TrackerTimerId() { return tracker.timerId; }
bool TrackerIsSuspended() { return tracker.suspended; }

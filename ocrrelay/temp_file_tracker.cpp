#include "ocrrelay/temp_file_tracker.h"

#include "frame/bounded_text.h"
#include "frame/host_services.h"
#include "frame/link_frame.h"
#include "frame/trace.h"
#include "send/file_time.h"

namespace {

struct TrackerState {
  TempFileRecord* head = nullptr;
  UINT_PTR timerId = 0;
  // Sends that are starting their word processor: a host may run a second
  // send while the first waits in a host service.
  int suspended = 0;
  TrackerServiceSource serviceSource = nullptr;
  uint32_t lastId = 0;
  // A sweep asks the host about each process, and the host may notify the
  // link again from inside: that notification does not sweep a second time.
  bool sweeping = false;
  // The record whose process a sweep is asking about, and the shut-downs so
  // far: a sweep or finish that finds the count changed when the host
  // answers was overtaken by a shut-down.
  TempFileRecord* asking = nullptr;
  uint32_t shutdowns = 0;
};

TrackerState tracker;

// The record a send names by id; 0 names none.
TempFileRecord* FindRecord(uint32_t id) {
  if (id == 0) return nullptr;
  for (TempFileRecord* record = tracker.head; record != nullptr; record = record->next) {
    if (record->id == id) return record;
  }
  return nullptr;
}

void Unlink(TempFileRecord* record) {
  for (TempFileRecord** link = &tracker.head; *link != nullptr; link = &(*link)->next) {
    if (*link == record) {
      *link = record->next;
      return;
    }
  }
}

}  // namespace

void TrackerInit(TrackerServiceSource serviceSource) {
  // The suspensions are counted by the sends that hold them, which a start
  // from inside one of them must not forget.
  tracker.timerId = 0;
  tracker.sweeping = false;
  tracker.serviceSource = serviceSource;
}

uint32_t TrackTempFile(const char* path) {
  return TrackTempFile(path, TakeFileStamp(path));
}

uint32_t TrackTempFile(const char* path, const FileStamp& stamp) {
  // A path cut to fit could name another file, which the sweep would then
  // delete: such a path is not tracked at all.
  if (path == nullptr || text::BoundedLength(path, kTempPathSize) >= kTempPathSize) return 0;
  auto* record = new (std::nothrow) TempFileRecord;
  if (record == nullptr) return 0;
  text::Copy(record->tempPath, path);
  if (++tracker.lastId == 0) ++tracker.lastId;
  record->id = tracker.lastId;
  TraceLine("Tracking tempfile \"%s\" ", record->tempPath);
  TraceLine("\n");
  record->modifiedStamp = FileModifiedTime(record->tempPath);
  record->stamp = stamp;
  record->next = tracker.head;
  tracker.head = record;
  return record->id;
}

void TrackerSetProcess(uint32_t id, uint32_t process) {
  TraceLine("Setting Process 0x%08X for tempfiles:\n", process);
  TempFileRecord* record = FindRecord(id);
  if (record == nullptr || record->process != 0) return;
  TraceLine("\t\"%s\"\n", record->tempPath);
  record->process = process;
}

void TrackerFinish(uint32_t id) {
  TempFileRecord* record = FindRecord(id);
  if (record == nullptr) return;
  Unlink(record);
  FinishRecord(*record, 1);
  delete record;
}

void TrackerStartTimer() {
  if (tracker.timerId != 0) return;
  tracker.timerId = SetTimer(nullptr, kTrackerTimerEventId, kTrackerIntervalMs, TrackerTimerProc);
}

void TrackerSuspend() { ++tracker.suspended; }
void TrackerResume() {
  if (tracker.suspended > 0) --tracker.suspended;
}

void CALLBACK TrackerTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  link_frame::EntryScope entry;
  if (tracker.suspended > 0 || tracker.serviceSource == nullptr) return;
  uint32_t service = tracker.serviceSource();
  if (service != 0) HostNotifyService(service, 0);
}

int FinishRecord(TempFileRecord& record, int force) {
  if (force == 0 && record.process != 0) {
    const uint32_t shutdowns = tracker.shutdowns;
    const int running = HostIsProcessRunning(record.process, 0);
    if (tracker.shutdowns != shutdowns) return 1;
    if (running != 0) return 0;
    TraceLine("Process 0x%08X has ended\n", record.process);
    HostReleaseProcess(record.process);
    record.process = 0;
  }
  // Whether the file was modified is decided now that the process has
  // ended, so a save just before its end counts.
  FileFate fate = DeleteUnlessModified(record.tempPath, record.stamp);
  if (fate == FileFate::kKeptAsModified) {
    TraceLine("**NOT** deleting tempfile \"%s\"\n", record.tempPath);
    return 1;
  }
  TraceLine("Deleting tempfile \"%s\"\n", record.tempPath);
  // A file another process still holds is tried again by later sweeps; the
  // last sweep at shut-down gives it up.
  if (fate == FileFate::kInUse && force == 0) {
    TraceLine("Tempfile \"%s\" is still in use\n", record.tempPath);
    return 0;
  }
  return 1;
}

void TrackerSweep(int force) {
  if (tracker.sweeping || (force == 0 && tracker.suspended > 0)) return;
  tracker.sweeping = true;
  const uint32_t shutdowns = tracker.shutdowns;
  for (TempFileRecord* record = tracker.head; record != nullptr;) {
    // A send that the host runs from inside a question about a process
    // pushes its record at the head: the record is unlinked from where it
    // stands after the question, not from where it stood before.
    tracker.asking = record;
    int done = FinishRecord(*record, force);
    tracker.asking = nullptr;
    if (tracker.shutdowns != shutdowns) {
      // The shut-down finished and unlinked every record, this one too.
      delete record;
      return;  // the shut-down started afresh; `sweeping` belongs to it now
    }
    TempFileRecord* following = record->next;
    if (done == 1) {
      Unlink(record);
      delete record;
    }
    record = following;
  }
  tracker.sweeping = false;
}

void TrackerShutdown() {
  if (tracker.sweeping) {
    // Inside a sweep: every record is finished here, the one the sweep asks
    // about too, which that sweep destroys when the host answers.
    while (TempFileRecord* record = tracker.head) {
      tracker.head = record->next;
      record->next = nullptr;
      FinishRecord(*record, 1);
      if (record != tracker.asking) delete record;
    }
    ++tracker.shutdowns;
    tracker.asking = nullptr;
    tracker.sweeping = false;
  } else {
    TrackerSweep(1);
    ++tracker.shutdowns;
  }
  if (tracker.timerId != 0) {
    KillTimer(nullptr, tracker.timerId);
    tracker.timerId = 0;
  }
}

const TempFileRecord* TrackerRecords() { return tracker.head; }
UINT_PTR TrackerTimerId() { return tracker.timerId; }
bool TrackerIsSuspended() { return tracker.suspended > 0; }

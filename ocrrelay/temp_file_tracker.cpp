#include "ocrrelay/temp_file_tracker.h"

#include "frame/bounded_text.h"
#include "frame/host_services.h"
#include "frame/link_frame.h"
#include "frame/trace.h"
#include "send/file_time.h"
#include "send/watch_core.h"

namespace {

// What the tracker adds to the watch core: it hands each process word back
// once its process has ended, and traces what became of each file.
struct TrackerPolicy {
  static void ProcessEnded(TempFileRecord& record) {
    TraceLine("Process 0x%08X has ended\n", record.process);
    HostReleaseProcess(record.process);
    record.process = 0;
  }
  static void FileFinished(const TempFileRecord& record, FileFate fate, bool force) {
    if (fate == FileFate::kKeptAsModified) {
      TraceLine("**NOT** deleting tempfile \"%s\"\n", record.tempPath);
      return;
    }
    TraceLine("Deleting tempfile \"%s\"\n", record.tempPath);
    // A file another process still holds is tried again by later sweeps;
    // the last sweep at shut-down gives it up.
    if (fate == FileFate::kInUse && !force) {
      TraceLine("Tempfile \"%s\" is still in use\n", record.tempPath);
    }
  }
};

struct TrackerState {
  WatchCore core{kTrackerIntervalMs, TrackerTimerProc};
  TempFileRecord* head = nullptr;
  TrackerServiceSource serviceSource = nullptr;
  uint32_t lastId = 0;
  // The record whose process a sweep is asking about: a shut-down during
  // the question finishes it with the others and leaves it to that sweep.
  TempFileRecord* asking = nullptr;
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
  tracker.core.Restart();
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
  record->modifiedStamp = ModifiedSeconds(stamp);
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

void TrackerStartTimer() { tracker.core.StartTimer(); }

WatchCore& TrackerCore() { return tracker.core; }

void TrackerSuspend() { tracker.core.Suspend(); }
void TrackerResume() { tracker.core.Resume(); }

void CALLBACK TrackerTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  link_frame::EntryScope entry;
  if (tracker.core.SendsStarting() || tracker.serviceSource == nullptr) return;
  const uint32_t service = tracker.serviceSource();
  tracker.core.AskForNotification(service != 0, service);
}

int FinishRecord(TempFileRecord& record, int force) {
  // Whether the file was modified is decided now that the process has
  // ended, so a save just before its end counts.
  return LookAt<TrackerPolicy>(tracker.core, record, force != 0) == LookResult::kStays ? 0 : 1;
}

void TrackerSweep(int force) {
  if (force == 0 && tracker.core.SendsStarting()) return;
  WatchCore::Look look(tracker.core);
  if (!look.entered()) return;
  for (TempFileRecord* record = tracker.head; record != nullptr;) {
    // A send that the host runs from inside a question about a process
    // pushes its record at the head: the record is unlinked from where it
    // stands after the question, not from where it stood before.
    tracker.asking = record;
    const int done = FinishRecord(*record, force);
    tracker.asking = nullptr;
    if (look.Overtaken()) {
      // The shut-down finished and unlinked every record, this one too.
      delete record;
      return;
    }
    TempFileRecord* following = record->next;
    if (done == 1) {
      Unlink(record);
      delete record;
    }
    record = following;
  }
}

void TrackerShutdown() {
  if (tracker.core.Looking()) {
    // Inside a sweep: every record is finished here, the one the sweep asks
    // about too, which that sweep destroys when the host answers.
    while (TempFileRecord* record = tracker.head) {
      tracker.head = record->next;
      record->next = nullptr;
      FinishRecord(*record, 1);
      if (record != tracker.asking) delete record;
    }
    tracker.asking = nullptr;
  } else {
    TrackerSweep(1);
  }
  tracker.core.NoteShutDown();
}

const TempFileRecord* TrackerRecords() { return tracker.head; }
UINT_PTR TrackerTimerId() { return tracker.core.TimerId(); }
bool TrackerIsSuspended() { return tracker.core.SendsStarting(); }

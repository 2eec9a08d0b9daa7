#include "profrelay/process_watch.h"

#include "frame/host_services.h"
#include "frame/link_frame.h"
#include "profrelay/link_service.h"
#include "send/file_time.h"
#include "send/send_steps.h"

namespace {

using profrelay::LinkService;

// What profrelay adds to the watch core: nothing is traced, and a process
// word is never handed back to the host.
struct WatchPolicy {
  static void ProcessEnded(ProcessRecord&) {}
  static void FileFinished(const ProcessRecord&, FileFate, bool) {}
};

struct WatchState {
  WatchCore core{kWatchIntervalMs, process_watch::TimerProc};
  process_watch::ServiceSource services = nullptr;
};

WatchState watch;

LinkService* FirstService() { return watch.services ? watch.services().head() : nullptr; }

// The process records of every service.
int CountAllRecords() {
  int count = 0;
  for (const LinkService* service = FirstService(); service != nullptr; service = service->next) {
    for (const ProcessRecord* r = service->processes; r != nullptr; r = r->next) ++count;
  }
  return count;
}

// Every service looks at its processes; the records looked at. Each
// service is held while it is polled, so one deleted meanwhile goes when its
// poll has returned.
int PollAllServices() {
  int seen = 0;
  if (watch.services == nullptr) return 0;
  watch.services().ForEachHeld([&seen](LinkService& s) { seen += s.PollProcesses(); });
  return seen;
}

}  // namespace

ProcessRecord::ProcessRecord(const char* path, const FileStamp& ocrStamp) : stamp(ocrStamp) {
  const size_t length = strlen(path);
  tempPath = static_cast<char*>(HostMemAlloc(static_cast<uint32_t>(length + 1)));
  if (tempPath == nullptr) return;  // the send decides what becomes of the file
  memcpy(tempPath, path, length + 1);
  modifiedStamp = ModifiedSeconds(stamp);
}

int ProcessRecord::SetProcess(uint32_t newProcess) {
  if (process != 0) return 0;
  process = newProcess;
  return 1;
}

namespace {

void Destroy(ProcessRecord* record) {
  if (record->tempPath != nullptr) HostMemFree(record->tempPath);
  delete record;
}

}  // namespace

int FinishProcessRecord(ProcessRecord* record) {
  FileFate fate = FileFate::kNotDeleted;
  LookAt<WatchPolicy>(watch.core, *record, true, &fate);
  Destroy(record);
  return fate == FileFate::kDeleted || fate == FileFate::kInUse ? 1 : 0;
}

void profrelay::LinkService::AddProcess(ProcessRecord* record) {
  record->next = nullptr;
  record->prev = nullptr;
  if (processes == nullptr) {
    processes = record;
    return;
  }
  ProcessRecord* tail = processes;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = record;
  record->prev = tail;
}

int profrelay::LinkService::PollProcesses() {
  int seen = 0;
  for (ProcessRecord* record = processes; record != nullptr;) {
    ProcessRecord* following = record->next;
    ++seen;
    // A file another process still holds keeps its record for the next poll.
    const LookResult look = LookAt<WatchPolicy>(watch.core, *record, false);
    // A shut-down during the question has finished every record already.
    if (look == LookResult::kOvertaken) return seen;
    if (look == LookResult::kFinished) {
      if (record->prev != nullptr) record->prev->next = record->next;
      else processes = record->next;
      if (record->next != nullptr) record->next->prev = record->prev;
      Destroy(record);
    }
    record = following;
  }
  return seen;
}

int profrelay::LinkService::FinishAllProcesses() {
  int finished = 0;
  while (processes != nullptr) {
    ProcessRecord* record = processes;
    processes = record->next;
    FinishProcessRecord(record);
    ++finished;
  }
  return finished;
}

namespace process_watch {

using profrelay::LinkService;

void Init(ServiceSource services) {
  watch.core.Restart();
  watch.services = services;
}

void StartTimer() { watch.core.StartTimer(); }
void StopTimer() { watch.core.StopTimer(); }
UINT_PTR TimerId() { return watch.core.TimerId(); }
void NoteShutDown() { watch.core.NoteShutDown(); }
WatchCore& Core() { return watch.core; }
bool IsSendInProgress() { return watch.core.SendsStarting(); }

void OnNotification(uint32_t code) {
  if (IsSendInProgress()) return;
  WatchCore::Look look(watch.core);
  if (!look.entered()) return;
  // On the watch's notification every record is looked at; any other
  // notification only counts them. The timer stops only when no service
  // holds a record, so no running word processor is left unwatched.
  const int seen = code == kWatchNotification ? PollAllServices() : CountAllRecords();
  if (!look.Overtaken() && seen == 0) StopTimer();
}

void CALLBACK TimerProc(HWND, UINT, UINT_PTR, DWORD) {
  link_frame::EntryScope entry;
  // The host answers with a notification, also for a service without a
  // host handle.
  const LinkService* head = FirstService();
  watch.core.AskForNotification(head != nullptr, head ? head->serviceHandle : 0);
}

}  // namespace process_watch

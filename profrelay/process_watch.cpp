#include "profrelay/process_watch.h"

#include "frame/host_services.h"
#include "frame/link_frame.h"
#include "profrelay/link_service.h"
#include "send/file_time.h"
#include "send/send_steps.h"

namespace {

using profrelay::LinkService;

struct WatchState {
  UINT_PTR timerId = 0;
  // Sends that are starting their word processor (a host may run a second
  // send while the first waits in a host service).
  int sendsInProgress = 0;
  process_watch::ServiceSource services = nullptr;
  // A poll asks the host about each process, and the host may notify the
  // link again from inside: that notification does not poll a second time.
  bool polling = false;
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
  modifiedStamp = FileModifiedTime(tempPath);
}

int ProcessRecord::SetProcess(uint32_t newProcess) {
  if (process != 0) return 0;
  process = newProcess;
  return 1;
}

namespace {

FileFate FinishFile(const ProcessRecord& record) {
  if (record.tempPath == nullptr) return FileFate::kNotDeleted;
  return DeleteUnlessModified(record.tempPath, record.stamp);
}

void Destroy(ProcessRecord* record) {
  if (record->tempPath != nullptr) HostMemFree(record->tempPath);
  delete record;
}

}  // namespace

int FinishProcessRecord(ProcessRecord* record) {
  FileFate fate = FinishFile(*record);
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
    const int running = HostIsProcessRunning(record->process, kProcessRunningWord);
    // A shut-down during the question has finished every record already.
    if (inUse.linkEnded) return seen;
    // A file another process still holds keeps its record for the next poll.
    if (running == 0 && FinishFile(*record) != FileFate::kInUse) {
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
  // The sends in progress are counted by their own guards, which a start
  // from inside one of them must not forget.
  watch.timerId = 0;
  watch.services = services;
  watch.polling = false;
}

void StartTimer() {
  if (watch.timerId != 0) return;
  watch.timerId = SetTimer(nullptr, kWatchTimerEventId, kWatchIntervalMs, TimerProc);
}

void StopTimer() {
  if (watch.timerId == 0) return;
  KillTimer(nullptr, watch.timerId);
  watch.timerId = 0;
}

UINT_PTR TimerId() { return watch.timerId; }

SendInProgress::SendInProgress() { ++watch.sendsInProgress; }
SendInProgress::~SendInProgress() { --watch.sendsInProgress; }
bool IsSendInProgress() { return watch.sendsInProgress > 0; }

void OnNotification(uint32_t code) {
  if (IsSendInProgress() || watch.polling) return;
  // On the watch's notification every record is looked at; any other
  // notification only counts them. The timer stops only when no service
  // holds a record, so no running word processor is left unwatched.
  watch.polling = true;
  const int seen = code == kWatchNotification ? PollAllServices() : CountAllRecords();
  watch.polling = false;
  if (seen == 0) StopTimer();
}

void CALLBACK TimerProc(HWND, UINT, UINT_PTR, DWORD) {
  link_frame::EntryScope entry;
  if (IsSendInProgress()) return;
  // The host answers with a notification, also for a service without a
  // host handle.
  if (LinkService* head = FirstService()) HostNotifyService(head->serviceHandle, 0);
}

}  // namespace process_watch

// profrelay's watch over the word processors it started: its policy of the
// watch core (send/watch_core.h). Each service keeps a record of every
// process it started together with its temporary file; a window-system
// timer of 55 seconds asks the host for a notification, and on notification
// kWatchNotification every service looks at its processes: the file of a
// process that has ended is deleted unless it was modified. Process words
// are never handed back, and the timer stops once no service has a record.
#pragma once

#include "frame/platform.h"
#include "send/file_time.h"
#include "send/watch_core.h"
#include "services/service_list.h"

namespace profrelay {
class LinkService;
}

inline constexpr UINT kWatchIntervalMs = 55000;

// One started word processor and its file, with the file's stamp as the
// OCR left it (taken by the send before the word processor could see it).
struct ProcessRecord {
  ProcessRecord(const char* path, const FileStamp& ocrStamp);
  ProcessRecord(const ProcessRecord&) = delete;
  ProcessRecord& operator=(const ProcessRecord&) = delete;

  // 1 when set, 0 when the record had a process already.
  int SetProcess(uint32_t newProcess);

  ProcessRecord* next = nullptr;
  ProcessRecord* prev = nullptr;
  char* tempPath = nullptr;   // host memory; null when no block could be had
  int32_t modifiedStamp = 0;  // FileModifiedTime when the record was made
  uint32_t process = 0;
  FileStamp stamp;  // what decides whether the file was modified
};

// Deletes the record's file unless it was modified, releases the path and
// destroys the record, whatever became of the file (a link's deletion and
// its shut-down). 1 when it tried to delete the file.
int FinishProcessRecord(ProcessRecord* record);

namespace process_watch {

// Where the watch finds the services: the module's list.
using ServiceSource = ServiceList<profrelay::LinkService>& (*)();
void Init(ServiceSource services);

// Starts the timer when none runs.
void StartTimer();
void StopTimer();
UINT_PTR TimerId();
// The link shuts down: the timer stops, and a poll under way stops where it
// regains control (the shut-down finishes every record).
void NoteShutDown();

// The module's watch core.
WatchCore& Core();

// While a send starts its word processor, ticks and notifications do not
// poll: the new process has no record yet.
class SendInProgress : public WatchCore::SendStarting {
 public:
  SendInProgress() : SendStarting(Core()) {}
};
bool IsSendInProgress();

// The notification handler's last step: polls on kWatchNotification, and
// stops the timer when no service holds a record any more.
void OnNotification(uint32_t code);

void CALLBACK TimerProc(HWND, UINT, UINT_PTR, DWORD);

}  // namespace process_watch

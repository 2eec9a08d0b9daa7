// The temporary-file tracker: ocrrelay's policy of the watch core
// (send/watch_core.h). It remembers each OCR output file with the process of
// the word processor that works on it, in one list for the whole module, and
// deletes the file once that process has ended, unless the word processor
// saved into it; the process word then goes back to the host.
//
// It has no thread: a 5-second timer asks the host for a notification about
// the first service, and the host's notification kWatchNotification makes
// the link sweep (TrackerSweep). At link shut-down every file is finished at
// once.
#pragma once

#include "frame/platform.h"
#include "send/file_time.h"
#include "send/watch_core.h"
#include "services/link_record.h"

inline constexpr UINT kTrackerIntervalMs = 5000;
inline constexpr size_t kTempPathSize = 260;

struct TempFileRecord {
  virtual ~TempFileRecord() = default;

  uint32_t process = 0;  // 0 until the word processor is known, and after release
  TempFileRecord* next = nullptr;
  int32_t modifiedStamp = 0;  // FileModifiedTime at registration
  char tempPath[kTempPathSize] = {};
  uint32_t id = 0;  // what the send that registered it names it by
  FileStamp stamp;  // what decides whether the file was modified
};

// Returns the host handle of the service through which to ask for
// notifications, 0 when there is none.
using TrackerServiceSource = uint32_t (*)();

void TrackerInit(TrackerServiceSource serviceSource);
// A path longer than a record holds is not tracked (never cut). The record's
// id, or 0 when nothing is tracked. `stamp` is the file as the OCR left it;
// without one the record takes the file's stamp now.
uint32_t TrackTempFile(const char* path, const FileStamp& stamp);
uint32_t TrackTempFile(const char* path);
// Gives the process to the record of the send that started it, and to no
// other: a record whose send failed never gets another send's process.
void TrackerSetProcess(uint32_t record, uint32_t process);
// Finishes at once the record of a send that failed after it registered its
// file, without waiting for a process it will never have.
void TrackerFinish(uint32_t record);
void TrackerStartTimer();
// Each suspension is ended by one resumption; a resumption without one does
// nothing. A send holds a TrackerSuspension for the stretch in which it
// starts its word processor.
void TrackerSuspend();
void TrackerResume();
// The tracker's watch core.
WatchCore& TrackerCore();
class TrackerSuspension : public WatchCore::SendStarting {
 public:
  TrackerSuspension() : SendStarting(TrackerCore()) {}
};
// While the tracker is suspended (a send is starting its word processor) a
// sweep that is not forced does nothing, from whichever path it comes: the
// new record has no process yet, and its file is being opened.
void TrackerSweep(int force);
// 1 when the record is done (the caller unlinks and destroys it); 0 while
// its process runs, or, outside shut-down, while another process still
// holds its unmodified file. A shut-down while it asks whether the process
// runs has finished the record already: it then returns 1 and does no more.
int FinishRecord(TempFileRecord& record, int force);
// The last sweep over every record and the end of the timer. A sweep under
// way (waiting for the host's answer about one record's process) stops when
// the answer comes, and destroys that record, whose file is finished here.
void TrackerShutdown();
void CALLBACK TrackerTimerProc(HWND, UINT, UINT_PTR, DWORD);

// For tests and diagnostics: the list head (newest first) and the timer.
const TempFileRecord* TrackerRecords();
UINT_PTR TrackerTimerId();
bool TrackerIsSuspended();

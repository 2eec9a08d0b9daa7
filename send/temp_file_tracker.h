// The temporary-file tracker: remembers each OCR output file with the
// process of the word processor that works on it, and deletes the file once
// that process has ended, unless the word processor saved into it.
//
// It has no thread: a 5-second timer asks the host for a notification, and
// the host's notification kWatchNotification makes the link sweep (TrackerSweep). At link
// shut-down every file is finished at once.
#pragma once

#include "frame/platform.h"
#include "services/link_record.h"

inline constexpr UINT kTrackerTimerEventId = 1;
inline constexpr UINT kTrackerIntervalMs = 5000;
inline constexpr size_t kTempPathSize = 260;

struct TempFileRecord {
  virtual ~TempFileRecord() = default;

  uint32_t process = 0;  // 0 until the word processor is known, and after release
  TempFileRecord* next = nullptr;
  int32_t modifiedStamp = 0;  // FileModifiedTime at registration
  char tempPath[kTempPathSize] = {};
};

// Returns the host handle of the service through which to ask for
// notifications, 0 when there is none.
using TrackerServiceSource = uint32_t (*)();

void TrackerInit(TrackerServiceSource serviceSource);
// A path longer than a record holds is not tracked (never cut).
void TrackTempFile(const char* path);
void TrackerSetProcess(uint32_t process);
void TrackerStartTimer();
void TrackerSuspend();
void TrackerResume();
void TrackerSweep(int force);
// 1 when the record is done (the caller unlinks and destroys it).
int FinishRecord(TempFileRecord& record, int force);
void TrackerShutdown();
void CALLBACK TrackerTimerProc(HWND, UINT, UINT_PTR, DWORD);

// For tests and diagnostics: the list head (newest first) and the timer.
const TempFileRecord* TrackerRecords();
UINT_PTR TrackerTimerId();
bool TrackerIsSuspended();

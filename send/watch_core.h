// What both modules' watches over the word processors they started share.
// Each module keeps records of its own (ocrrelay: one list of tracked files;
// profrelay: a list per service) and its own policy: how often its timer
// ticks, whether a process word goes back to the host once the process has
// ended, and what it traces. The core is:
// - the timer, in its RAII owner; a tick asks the host for a notification,
//   and the work happens inside the notification handler;
// - the count of sends that are starting a word processor: ticks and looks
//   wait while a send's new file has no process yet;
// - the mark of a look under way: the host may call the link back from
//   inside a look's question whether a process runs, and that call does not
//   look a second time;
// - the count of shut-downs: a look that the host shut the link down under
//   stops where it regains control, since the shut-down finished every
//   record already;
// - the one step that finishes a watched record (LookAt).
#pragma once

#include "frame/host_services.h"
#include "frame/platform.h"
#include "frame/unique_handle.h"
#include "send/file_time.h"
#include "send/send_steps.h"

// The window-system timer's identifier as the modules ask for it.
inline constexpr UINT kWatchTimerEventId = 1;

class WatchCore {
 public:
  WatchCore(UINT intervalMs, TIMERPROC tick) : intervalMs_(intervalMs), tick_(tick) {}
  WatchCore(const WatchCore&) = delete;
  WatchCore& operator=(const WatchCore&) = delete;

  // Starts the timer when none runs; a failed start is tried again by the
  // next call.
  void StartTimer();
  void StopTimer() { timer_.reset(); }
  UINT_PTR TimerId() const { return timer_.get(); }

  // A send that is starting its word processor holds one for that stretch.
  class SendStarting {
   public:
    explicit SendStarting(WatchCore& core) : core_(core) { core_.Suspend(); }
    ~SendStarting() { core_.Resume(); }
    SendStarting(const SendStarting&) = delete;
    SendStarting& operator=(const SendStarting&) = delete;

   private:
    WatchCore& core_;
  };
  // Each suspension is ended by one resumption; one without does nothing.
  void Suspend() { ++sendsStarting_; }
  void Resume() {
    if (sendsStarting_ > 0) --sendsStarting_;
  }
  bool SendsStarting() const { return sendsStarting_ > 0; }

  // One look over the records at a time. `entered` is false for a look the
  // host called back into from inside another one; `Overtaken` tells a
  // look that the link was shut down meanwhile.
  class Look {
   public:
    explicit Look(WatchCore& core)
        : core_(core), shutdowns_(core.shutdowns_), entered_(!core.looking_) {
      if (entered_) core_.looking_ = true;
    }
    ~Look() {
      // After a shut-down the mark belongs to whatever came after it.
      if (entered_ && !Overtaken()) core_.looking_ = false;
    }
    Look(const Look&) = delete;
    Look& operator=(const Look&) = delete;

    bool entered() const { return entered_; }
    bool Overtaken() const { return core_.shutdowns_ != shutdowns_; }

   private:
    WatchCore& core_;
    const uint32_t shutdowns_;
    const bool entered_;
  };
  bool Looking() const { return looking_; }

  // A start: no timer, no look under way. The sends that are starting keep
  // their count, which a start from inside one of them must not forget.
  void Restart() {
    timer_.reset();
    looking_ = false;
  }
  // The link shuts down: the timer stops, and a look under way is overtaken.
  void NoteShutDown() {
    timer_.reset();
    looking_ = false;
    ++shutdowns_;
  }
  uint32_t Shutdowns() const { return shutdowns_; }

  // A tick asks the host for a notification about `service`, unless a send
  // is starting its word processor or there is no service to ask about.
  void AskForNotification(bool haveService, uint32_t service) const;

 private:
  const UINT intervalMs_;
  const TIMERPROC tick_;
  UniqueThreadTimer timer_;
  int sendsStarting_ = 0;
  bool looking_ = false;
  uint32_t shutdowns_ = 0;
};

// What a look did with one record.
enum class LookResult {
  kStays,      // its process runs, or another program still holds its file
  kFinished,   // its file was finished: the caller destroys the record
  kOvertaken,  // the link shut down during the question: the record is gone
};

// The fields a watched record has in both modules: its process word, its
// file's path and the file's stamp as the OCR left it.
template <class Record>
concept WatchedRecord = requires(Record& r) {
  { r.process } -> std::convertible_to<uint32_t>;
  { r.tempPath } -> std::convertible_to<const char*>;
  { r.stamp } -> std::convertible_to<const FileStamp&>;
};

// The one step that finishes a watched record. Unless forced, a record
// with a process stays while the host says the process runs; once it has
// ended, the policy hears of it (ocrrelay hands the process word back). The
// file then goes unless the user changed it (send/file_time.h), and the
// policy hears what became of it. A file that another program still holds
// keeps its record for the next look, unless forced. `fate`, when given,
// receives what became of the file.
template <class Policy, WatchedRecord Record>
LookResult LookAt(const WatchCore& core, Record& record, bool force, FileFate* fate = nullptr) {
  if (!force && record.process != 0) {
    const uint32_t shutdowns = core.Shutdowns();
    const int running = HostIsProcessRunning(record.process, kProcessRunningWord);
    if (core.Shutdowns() != shutdowns) return LookResult::kOvertaken;
    if (running != 0) return LookResult::kStays;
    Policy::ProcessEnded(record);
  }
  const FileFate finished = DeleteUnlessModified(record.tempPath, record.stamp);
  if (fate != nullptr) *fate = finished;
  Policy::FileFinished(record, finished, force);
  return finished == FileFate::kInUse && !force ? LookResult::kStays : LookResult::kFinished;
}

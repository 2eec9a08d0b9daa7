// A send or a poll calls out to the host (setup page, OCR, process start,
// the question whether a process runs), and the host may call the link back
// before the call returns: a notification, the delete command of the very
// service that is at work, another send. The records are held by the
// service list (services/service_list.h); these guards keep the delete
// question and a send's temporary file name its own until the work has
// returned.
#pragma once

#include "frame/platform.h"
#include "services/send_steps.h"
#include "services/snaplinks.h"

// The user's answer to the question whether to delete a user-made link.
// The question box lets the host call the link back; a second delete
// command for the same service meanwhile, or one for a service already
// deleted, asks nothing and deletes nothing.
// A shut-down while the question is up leaves nothing to delete: the
// answer then changes nothing.
template <class Record>
bool AskToDelete(Record& record) {
  if (record.inUse.deletionPending || record.inUse.deletionAsked) return false;
  record.inUse.deletionAsked = true;
  const bool yes = ConfirmSnapLinkDeletion(record.linkName.c_str());
  record.inUse.deletionAsked = false;
  return yes && !record.inUse.linkEnded;
}

// The temporary file names that sends have claimed and not finished with.
// A name is reserved from its claim until its send returns, so a send that
// runs while another waits in OCR never gets the same file.
class ReservedTempName {
 public:
  ReservedTempName() = default;
  ~ReservedTempName();
  ReservedTempName(const ReservedTempName&) = delete;
  ReservedTempName& operator=(const ReservedTempName&) = delete;

  void Reserve(const char* path);

 private:
  friend bool IsTempNameReserved(const char* path);
  // The reservations that are held, the newest first: each lives on the
  // stack of its send, so no name costs an allocation.
  static ReservedTempName* newest_;
  ReservedTempName* older_ = nullptr;
  bool held_ = false;
  char path_[kSendPathSize] = {};
};

// Compared as the file system does, without regard to case.
bool IsTempNameReserved(const char* path);

// A send calls out to the host (setup page, OCR, process start), and the
// host may call the link back before the call returns: a notification, the
// delete command of the very service that sends, another send. These
// guards keep the send's record and its temporary file its own until the
// send has returned.
#pragma once

#include "frame/platform.h"

// A record counts its sends in flight (sendsInFlight) and is marked
// (deletionPending) when it is deleted meanwhile; the last send to return
// destroys it.
template <class Record, class Send>
int GuardedSend(Record* record, Send send) {
  ++record->sendsInFlight;
  int result = send(*record);
  if (--record->sendsInFlight == 0 && record->deletionPending) delete record;
  return result;
}

// Destroys a record that has already left the service list, or, while one
// of its sends is in flight, leaves that to the send.
template <class Record>
void DestroyWhenIdle(Record* record) {
  if (record->sendsInFlight > 0) {
    record->deletionPending = true;
  } else {
    delete record;
  }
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
  std::string path_;
};

// Compared as the file system does, without regard to case.
bool IsTempNameReserved(const char* path);

// The temporary file names of the sends under way. A send calls out to the
// host (setup page, OCR, process start), and the host may run another send
// before the call returns: each name stays reserved until its send returns,
// so two sends never share a file.
#pragma once

#include "frame/platform.h"
#include "send/send_steps.h"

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

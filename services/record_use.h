// What a link service record knows of the work on it. A call out to the
// host (a setup page, the OCR, the start of a word processor, the question
// whether a process runs, a box) lets the host call the link back before it
// returns, and delete the very link at work or shut the whole link down.
// Every piece of work holds its record (ServiceList::Hold,
// services/service_list.h), and looks at these marks where it regains
// control.
#pragma once

#include <cstdint>

// The pieces of work on a record that have not returned (handlers, sends,
// polls), and what happened to it meanwhile (services/service_list.h).
struct RecordInUse {
  int32_t callsInFlight = 0;
  bool deletionPending = false;  // it has left the list: the last work destroys it
  bool deletionAsked = false;    // the delete question is up
  // The link shut down while work on the record was in flight: its host
  // service and host memory are gone, and the work stops where it regains
  // control, calling the host no more.
  bool linkEnded = false;
};

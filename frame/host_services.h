// The wrappers around the host's services: one free function per entry of
// the HostServiceTable, named after the entry, taking and returning what the
// entry does. Every other part of the modules reaches the host only through
// them. A wrapper whose entry the host's table lacks shows the missing-service
// message and returns a fixed value (the last column of
// DL_HOST_SERVICE_ENTRIES) without entering the host; otherwise it calls the
// entry inside the host's enter/leave bracket.
#pragma once

#include "frame/platform.h"
#include "frame/link_abi.h"

#define DL_DECLARE_HOST_WRAPPER(byte, Name, Result, Params, Args, Missing) Result Name Params;
DL_HOST_SERVICE_ENTRIES(DL_DECLARE_HOST_WRAPPER)
#undef DL_DECLARE_HOST_WRAPPER

namespace host_services {

// True when the module's table copy holds the whole entry word at `byte`.
bool HasEntry(uint32_t byte);

// HostNotifyService runs inside the alternate bracket, every other service
// inside HostEnter/HostLeave.
constexpr bool UsesAlternateBracket(uint32_t byte) { return byte == kHostNotifyServiceAt; }

// The box that tells the user the host lacks a service; shown at every call.
void ReportMissingService();

}  // namespace host_services

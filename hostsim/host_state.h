// hostsim's internal state: one session per link that passed the gate, the
// bracket bookkeeping, and the hooks between the gate and the services.
#pragma once

#include "frame/platform.h"
#include "hostsim/hostsim_api.h"

namespace hostsim {

struct LinkSession {
  bool inUse = false;
  HostContext context = 0;
  HINSTANCE moduleInstance = nullptr;
  LinkCallbackTable callbacks{};
  LinkForwardTable forward{};
  alignas(4) unsigned char table[kHostSimTableRoom]{};

  HostServiceTable& Table() { return *reinterpret_cast<HostServiceTable*>(table); }
};

struct HostState {
  uint32_t gateResult = 0;
  uint32_t tableSize = kOcrRelayTableCapacity;
  bool overrideInitLink = false;
  int initLinkResult = 0;

  HostSimStats stats{};
  HostSimRequest lastRequest{};
  bool haveRequest = false;
  HostSimOperationCall lastOperation{};
  bool haveOperation = false;

  uint32_t currentContextCell = 0;
  uint32_t nextToken = 1;
  // The open brackets, innermost last; a service entry runs inside one.
  std::vector<std::pair<HostContext, uint32_t>> openBrackets;

  LinkSession sessions[kHostSimMaxLinks];
  uint32_t nextContext = kHostSimContextBase + 1;
};

HostState& State();

// The session whose bracket is innermost (the link that called a service),
// or the one with the context given; null when none.
LinkSession* ActiveSession();
LinkSession* FindSession(HostContext context);

// Every service entry calls this first: it counts the call and notes a call
// made outside an enter/leave bracket.
void NoteServiceCall();

// Fills the service entries (byte 60 on) of a reply table.
void FillServiceEntries(HostServiceTable& table);

// Resets what the services keep (items, services, settings, memory...).
void ResetServices();

// Looks up the service record a link registered under a handle.
LinkService* FindServiceByHandle(LinkSession& session, uint32_t serviceHandle, bool* found);

// Shows a service's setup page for DOCKLINK_Setup; returns the page's result.
uint32_t RunSetupPage(LinkSession& session, uint32_t serviceHandle, LinkService* service,
                      HWND owner);

}  // namespace hostsim

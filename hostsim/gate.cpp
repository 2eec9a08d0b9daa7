// The gate, the reply table's header entries, the host operations that the
// forwarding entries reach, and the configuration exports of the handshake.
#include "hostsim/host_state.h"

namespace hostsim {

// Constructed on the first call and shared by all sessions; counters, logs, brackets and test
// settings live in it.
HostState& State() {
  static HostState state;
  return state;
}

// A slot counts only while inUse is set, so a context stops resolving once HostUninitLink has
// cleared its slot. The pointer leads into State().sessions, and the slot can be given to another
// link later.
LinkSession* FindSession(HostContext context) {
  for (LinkSession& session : State().sessions) {
    if (session.inUse && session.context == context) return &session;
  }
  return nullptr;
}

// The innermost open bracket decides, so with two links nested the one entered last is active.
// Null when no bracket is open or its context has no session.
LinkSession* ActiveSession() {
  HostState& state = State();
  if (state.openBrackets.empty()) return nullptr;
  return FindSession(state.openBrackets.back().context);
}

// Unlike ActiveSession, this does not check that a session exists for the context; 0 stands for no
// open bracket.
HostContext CallerContext() {
  HostState& state = State();
  return state.openBrackets.empty() ? 0 : state.openBrackets.back().context;
}

// The log is bounded so that a long run of timer notifications cannot grow
// it without end; the counters go on counting.
constexpr size_t kMaxLoggedServiceCalls = 100000;

void RecordServiceCall(uint32_t bytePosition, const uint32_t* words, uint32_t count) {
  HostState& state = State();
  ++state.stats.serviceCalls;
  if (state.openBrackets.empty()) {
    ++state.stats.unbracketedServiceCalls;
  } else if (FindSession(state.openBrackets.back().context) == nullptr) {
    ++state.stats.endedSessionCalls;
  }
  if (state.serviceCalls.size() >= kMaxLoggedServiceCalls) return;
  HostSimServiceCall call{};
  call.bytePosition = bytePosition;
  call.wordCount = std::min(count, kHostSimMaxCallWords);
  std::copy(words, words + call.wordCount, call.words);
  call.bracket = state.openBrackets.empty() ? kHostSimNoBracket : state.openBrackets.back().kind;
  state.serviceCalls.push_back(call);
}

// Case is ignored, and null compares as "", so null equals an empty text.
bool SameText(const char* a, const char* b) {
  return _stricmp(a ? a : "", b ? b : "") == 0;
}
bool SameText(const std::string& a, const char* b) { return SameText(a.c_str(), b); }

namespace {

uint32_t Open(HostContext context, uint32_t kind, uint32_t& counter) {
  HostState& state = State();
  ++counter;
  if (FindSession(context) == nullptr) ++state.stats.endedSessionCalls;
  uint32_t token = state.nextToken++;
  state.openBrackets.push_back({context, token, kind});
  return token;
}

// A leave must close the innermost bracket, of its own kind.
void Close(HostContext context, uint32_t token, uint32_t kind, uint32_t& counter) {
  HostState& state = State();
  // The leave is counted before it is checked, so the leave counters include bad leaves.
  ++counter;
  if (state.openBrackets.empty()) {
    ++state.stats.badLeaveCalls;
    return;
  }
  const OpenBracket& open = state.openBrackets.back();
  // On a mismatch nothing is popped, and the bracket can still be closed properly. With tokens 7
  // and 8 open, leaving 7 first is counted as bad; leaving 8 and then 7 succeeds.
  if (open.context != context || open.token != token || open.kind != kind) {
    ++state.stats.badLeaveCalls;
    return;
  }
  state.openBrackets.pop_back();
}

uint32_t WINAPI HostEnter(HostContext context) {
  return Open(context, kHostSimEnterLeave, State().stats.enterCalls);
}
void WINAPI HostLeave(HostContext context, uint32_t token) {
  Close(context, token, kHostSimEnterLeave, State().stats.leaveCalls);
}
uint32_t WINAPI HostEnterAlt(HostContext context) {
  return Open(context, kHostSimEnterLeaveAlt, State().stats.enterAltCalls);
}
void WINAPI HostLeaveAlt(HostContext context, uint32_t token) {
  Close(context, token, kHostSimEnterLeaveAlt, State().stats.leaveAltCalls);
}

int WINAPI HostInitLink(HostContext context) {
  HostState& state = State();
  ++state.stats.initLinkCalls;
  LinkSession* session = FindSession(context);
  // An unknown context fails before the override is looked at.
  if (session == nullptr) return kLinkFailed;
  int result = kLinkFailed;
  if (session->callbacks.initialise != nullptr) {
    ++state.stats.initHandlerCalls;
    result = session->callbacks.initialise(session->moduleInstance);
  }
  // The override replaces only the returned value; the link's handler has already run and been
  // counted.
  return state.overrideInitLink ? state.initLinkResult : result;
}

// What the link left behind; the host drops its services, the rest stays
// counted until HostSim_Reset.
void NoteLeftovers(HostContext context) {
  HostSimLeftovers report{};
  report.context = context;
  report.services = DropServicesOf(context);
  CountMemoryOf(context, &report.memoryBlocks, &report.memoryBytes);
  report.pageReferences = CountPageReferencesOf(context);
  report.processWords = CountProcessWordsOf(context);
  // One report is kept, so the next link to be uninitialised overwrites it.
  State().leftovers = report;
  State().haveLeftovers = true;
}

int WINAPI HostUninitLink(HostContext context) {
  HostState& state = State();
  ++state.stats.uninitLinkCalls;
  LinkSession* session = FindSession(context);
  if (session == nullptr) return kLinkFailed;
  // The handler runs while the session can still be found, so it may call the host to release
  // things. Leftovers are counted after it, so what it released is not reported, and only then is
  // the slot cleared for reuse.
  if (session->callbacks.uninitialise != nullptr) {
    ++state.stats.uninitHandlerCalls;
    session->callbacks.uninitialise();
  }
  NoteLeftovers(context);
  *session = LinkSession{};
  return kLinkOk;
}

// Finds the session and the service behind an export's first word.
bool ResolveService(HostContext context, uint32_t serviceHandle, LinkSession** session,
                    LinkService** service) {
  *session = FindSession(context);
  // The service pointer is not set on this path, so callers may use it only after a true result.
  if (*session == nullptr) return false;
  bool found = false;
  *service = FindServiceByHandle(**session, serviceHandle, &found);
  return found;
}

// The link's answer is passed back unchanged. An unknown context, an unknown service and a link
// without this callback all give kHostSimUnknownService. Pointers travel as 32-bit words, so this
// works only in a 32-bit process.
uint32_t WINAPI HostGetCaps(HostContext context, uint32_t serviceHandle, uint32_t request,
                            uint32_t out) {
  LinkSession* session;
  LinkService* service;
  if (!ResolveService(context, serviceHandle, &session, &service) ||
      session->callbacks.capabilities == nullptr) {
    return kHostSimUnknownService;
  }
  return session->callbacks.capabilities(serviceHandle, service, request,
                                         reinterpret_cast<uint32_t*>(out));
}

// The last three words are ignored but must stay in the signature: under the 32-bit WINAPI
// convention the callee removes its arguments from the stack, so their number has to match the
// caller's.
uint32_t WINAPI HostSend(HostContext context, uint32_t serviceHandle, uint32_t items,
                         uint32_t count, uint32_t extra, uint32_t, uint32_t, uint32_t) {
  LinkSession* session;
  LinkService* service;
  if (!ResolveService(context, serviceHandle, &session, &service) ||
      session->callbacks.send == nullptr) {
    return kHostSimUnknownService;
  }
  return static_cast<uint32_t>(session->callbacks.send(
      serviceHandle, service, reinterpret_cast<ItemRef*>(items), count, extra));
}

uint32_t WINAPI HostGet(HostContext context, uint32_t serviceHandle, uint32_t code,
                        uint32_t word3, uint32_t word4, uint32_t word5) {
  LinkSession* session;
  LinkService* service;
  if (!ResolveService(context, serviceHandle, &session, &service) ||
      session->callbacks.notification == nullptr) {
    return kHostSimUnknownService;
  }
  // The notification record repeats the handle at index 0, keeps index 1 at 0, and carries the
  // code at 2 and the caller's words at 3 to 5.
  const uint32_t record[] = {serviceHandle, 0, code, word3, word4, word5};
  session->callbacks.notification(serviceHandle, service, record);
  return 0;
}

uint32_t WINAPI HostSetup(HostContext context, uint32_t serviceHandle, uint32_t ownerWindow) {
  LinkSession* session;
  LinkService* service;
  // Only the session and the service are tested here; the rest is left to RunSetupPage.
  if (!ResolveService(context, serviceHandle, &session, &service)) return kHostSimUnknownService;
  return RunSetupPage(*session, serviceHandle, service, reinterpret_cast<HWND>(ownerWindow));
}

// Keeps just the latest operation for HostSim_GetLastOperationCall. The array call.words must hold
// the longest list passed, the seven words of Operation9.
uint32_t RecordOperation(uint32_t operation, std::initializer_list<uint32_t> words) {
  HostState& state = State();
  HostSimOperationCall call{};
  call.operation = operation;
  call.wordCount = static_cast<uint32_t>(words.size());
  std::copy(words.begin(), words.end(), call.words);
  // The link has this cell's address through table.currentContext, so the copy preserves what the
  // cell held at the moment of the call.
  call.contextCellValue = state.currentContextCell;
  state.lastOperation = call;
  state.haveOperation = true;
  return kHostSimOperationResult;
}

uint32_t WINAPI Operation1(uint32_t a) { return RecordOperation(1, {a}); }
uint32_t WINAPI Operation2(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return RecordOperation(2, {a, b, c, d});
}
uint32_t WINAPI Operation3(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
  return RecordOperation(3, {a, b, c, d, e});
}
// Operations 4 to 8 share one shape; N becomes the recorded operation number.
template <uint32_t N>
uint32_t WINAPI OperationTwoWords(uint32_t a, uint32_t b) {
  return RecordOperation(N, {a, b});
}
uint32_t WINAPI Operation9(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f,
                           uint32_t g) {
  return RecordOperation(9, {a, b, c, d, e, f, g});
}

// The initialisers follow the member order of HostOperations: 0, the structure's size, then
// operations 1 to 9. Moving one would make the link reach a different operation.
HostOperations operations{0,
                          sizeof(HostOperations),
                          Operation1,
                          Operation2,
                          Operation3,
                          OperationTwoWords<4>,
                          OperationTwoWords<5>,
                          OperationTwoWords<6>,
                          OperationTwoWords<7>,
                          OperationTwoWords<8>,
                          Operation9};

// The size is the one set by the test, and the entries below are filled whatever it says. The
// operations and the context cell are shared by all sessions, not copied for each.
void FillHeader(HostServiceTable& table) {
  HostState& state = State();
  table.size = state.tableSize;
  table.operations = &operations;
  table.currentContext = &state.currentContextCell;
  table.HostEnter = HostEnter;
  table.HostLeave = HostLeave;
  table.HostEnterAlt = HostEnterAlt;
  table.HostLeaveAlt = HostLeaveAlt;
  table.HostInitLink = HostInitLink;
  table.HostUninitLink = HostUninitLink;
  table.HostGetCaps = HostGetCaps;
  table.HostSend = HostSend;
  table.HostGet = HostGet;
  table.HostSetup = HostSetup;
}

// The slot is only found, not claimed; the gate has to set inUse before the next search. Null
// means that all slots are taken.
LinkSession* NewSession() {
  for (LinkSession& session : State().sessions) {
    if (!session.inUse) return &session;
  }
  return nullptr;
}

}  // namespace
}  // namespace hostsim

using namespace hostsim;

// The handshake copies the link's tables, claims a session, fills its reply table and returns 0.
// Only on that path are reply and context written. The reply points into the session's slot, so
// its contents last only until HostUninitLink clears the slot.
HOSTSIM_API uint32_t WINAPI VevAzaz_Entry_Gate(HINSTANCE moduleInstance, LinkCallbackTable* request,
                                               HostServiceTable** reply, HostContext* context) {
  HostState& state = State();
  ++state.stats.gateCalls;
  if (request == nullptr || reply == nullptr || context == nullptr) return kLinkFailed;

  HostSimRequest copy{};
  copy.moduleInstance = moduleInstance;
  // Each table states its own size, and the smaller of that and the host's structure is copied. A
  // shorter table leaves the remaining entries as copy{} set them, and a longer one is cut.
  memcpy(&copy.callbacks, request, std::min<uint32_t>(request->size, sizeof(copy.callbacks)));
  if (request->forwardTable != nullptr) {
    memcpy(&copy.forward, request->forwardTable,
           std::min<uint32_t>(request->forwardTable->size, sizeof(copy.forward)));
  }
  // A forced refusal still records the request for the test, but takes no session and assigns no
  // context.
  if (state.gateResult != 0) {
    state.lastRequest = copy;
    state.haveRequest = true;
    return state.gateResult;
  }

  LinkSession* session = NewSession();
  if (session == nullptr) return kLinkFailed;
  *session = LinkSession{};
  session->inUse = true;
  // Contexts count up while slots are reused, so the context of a closed link does not match the
  // slot's next owner.
  session->context = state.nextContext++;
  session->moduleInstance = moduleInstance;
  session->callbacks = copy.callbacks;
  session->forward = copy.forward;
  FillHeader(session->Table());
  FillServiceEntries(session->Table());

  // The request is stored after the context is assigned, so a test can read which context the link
  // was given.
  copy.context = session->context;
  state.lastRequest = copy;
  state.haveRequest = true;
  *reply = &session->Table();
  *context = session->context;
  return 0;
}

HOSTSIM_API void WINAPI HostSim_Reset() {
  HostState& state = State();
  HostSimStats zero{};
  state.gateResult = 0;
  state.tableSize = kOcrRelayTableCapacity;
  state.overrideInitLink = false;
  state.initLinkResult = 0;
  state.stats = zero;
  // Clearing the flag is enough: the getter tests it before it copies the stored request. The same
  // holds for the operation and the leftovers.
  state.haveRequest = false;
  state.haveOperation = false;
  state.serviceCalls.clear();
  state.haveLeftovers = false;
  state.currentContextCell = 0;
  // Brackets still open are forgotten, so a leave for one of them after the reset counts as bad.
  state.openBrackets.clear();
  ResetServices();
}

// A nonzero code makes later gate calls return it; 0 restores the normal handshake.
HOSTSIM_API void WINAPI HostSim_SetGateResult(uint32_t code) { State().gateResult = code; }

HOSTSIM_API void WINAPI HostSim_SetTableSize(uint32_t bytes) {
  State().tableSize = std::min(bytes, kHostSimTableSize);
}

HOSTSIM_API void WINAPI HostSim_OverrideInitLinkResult(int overrides, int code) {
  State().overrideInitLink = overrides != 0;
  State().initLinkResult = code;
}

HOSTSIM_API void WINAPI HostSim_GetStats(HostSimStats* stats) {
  if (stats != nullptr) *stats = State().stats;
}

// On a result of 0 the caller's structure is left as it was; the other getters that return a
// success flag do the same.
HOSTSIM_API int WINAPI HostSim_GetLastRequest(HostSimRequest* request) {
  if (request == nullptr || !State().haveRequest) return 0;
  *request = State().lastRequest;
  return 1;
}

HOSTSIM_API uint32_t WINAPI HostSim_GetCurrentContextCell() { return State().currentContextCell; }

HOSTSIM_API int WINAPI HostSim_GetLastOperationCall(HostSimOperationCall* call) {
  if (call == nullptr || !State().haveOperation) return 0;
  *call = State().lastOperation;
  return 1;
}

// Counts the logged entries, which stop at the limit and can be cleared, so it may be lower than
// stats.serviceCalls.
HOSTSIM_API uint32_t WINAPI HostSim_GetServiceCallCount() {
  return static_cast<uint32_t>(State().serviceCalls.size());
}

HOSTSIM_API int WINAPI HostSim_GetServiceCall(uint32_t index, HostSimServiceCall* call) {
  const auto& calls = State().serviceCalls;
  if (call == nullptr || index >= calls.size()) return 0;
  *call = calls[index];
  return 1;
}

// Empties the log alone; the counters keep their values.
HOSTSIM_API void WINAPI HostSim_ClearServiceCalls() { State().serviceCalls.clear(); }

HOSTSIM_API int WINAPI HostSim_GetLeftovers(HostSimLeftovers* leftovers) {
  if (leftovers == nullptr || !State().haveLeftovers) return 0;
  *leftovers = State().leftovers;
  return 1;
}

// Calls the link through the forward table it passed at the gate. The array w must hold as many
// words as the chosen entry takes, from one for entry 1 to seven for entry 9. An unknown context,
// a null w, an absent entry and an unknown number all give 0, the same as an entry that itself
// returns 0.
HOSTSIM_API uint32_t WINAPI HostSim_CallForwardEntry(HostContext context, uint32_t entry,
                                                     const uint32_t* w) {
  LinkSession* session = FindSession(context);
  if (session == nullptr || w == nullptr) return 0;
  const LinkForwardTable& f = session->forward;
  switch (entry) {
    case 1: return f.forward1 ? f.forward1(w[0]) : 0;
    case 2: return f.forward2 ? f.forward2(w[0], w[1], w[2], w[3]) : 0;
    case 3: return f.forward3 ? f.forward3(w[0], w[1], w[2], w[3], w[4]) : 0;
    case 4: return f.forward4 ? f.forward4(w[0], w[1]) : 0;
    case 5: return f.forward5 ? f.forward5(w[0], w[1]) : 0;
    case 6: return f.forward6 ? f.forward6(w[0], w[1]) : 0;
    case 7: return f.forward7 ? f.forward7(w[0], w[1]) : 0;
    case 8: return f.forward8 ? f.forward8(w[0], w[1]) : 0;
    case 9: return f.forward9 ? f.forward9(w[0], w[1], w[2], w[3], w[4], w[5], w[6]) : 0;
    default: return 0;
  }
}

// hostsim's internal state: one session per link that passed the gate, the
// bracket bookkeeping, the call log, and the hooks between the gate and the
// service entries (each group of services lives in its own file).
#pragma once

#include "frame/platform.h"
#include "frame/bounded_text.h"
#include "hostsim/hostsim_api.h"

#include <type_traits>

namespace hostsim {

struct LinkSession {
  bool inUse = false;
  HostContext context = 0;
  HINSTANCE moduleInstance = nullptr;
  LinkCallbackTable callbacks{};
  LinkForwardTable forward{};
  alignas(4) unsigned char table[kHostSimTableSize]{};

  HostServiceTable& Table() { return *reinterpret_cast<HostServiceTable*>(table); }
};

struct OpenBracket {
  HostContext context;
  uint32_t token;
  uint32_t kind;  // HostSimBracket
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
  std::vector<HostSimServiceCall> serviceCalls;
  HostSimLeftovers leftovers{};
  bool haveLeftovers = false;

  uint32_t currentContextCell = 0;
  uint32_t nextToken = 1;
  // The open brackets, innermost last; a service entry runs inside one.
  std::vector<OpenBracket> openBrackets;

  LinkSession sessions[kHostSimMaxLinks];
  uint32_t nextContext = kHostSimContextBase + 1;
};

HostState& State();

// The session whose bracket is innermost (the link that called a service),
// or the one with the context given; null when none.
LinkSession* ActiveSession();
LinkSession* FindSession(HostContext context);
// The context of the innermost bracket: the link a service call belongs to
// (0 outside every bracket).
HostContext CallerContext();

// The call log: every service entry calls NoteServiceCall first with its
// byte position and its arguments, which are logged as 32-bit words.
void RecordServiceCall(uint32_t bytePosition, const uint32_t* words, uint32_t count);

inline void AppendWords(uint32_t* words, uint32_t& count, const ItemRef& item) {
  for (uint32_t word : {item.word0, item.word1, item.word2}) {
    if (count < kHostSimMaxCallWords) words[count++] = word;
  }
}
template <typename T>
void AppendWords(uint32_t* words, uint32_t& count, const T& value) {
  uint32_t word;
  if constexpr (std::is_pointer_v<T>) {
    word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
  } else {
    word = static_cast<uint32_t>(value);
  }
  if (count < kHostSimMaxCallWords) words[count++] = word;
}
template <typename... Args>
void NoteServiceCall(uint32_t bytePosition, const Args&... args) {
  uint32_t words[kHostSimMaxCallWords]{};
  uint32_t count = 0;
  (AppendWords(words, count, args), ...);
  RecordServiceCall(bytePosition, words, count);
}

// Case-insensitive equality of two texts (null counts as "").
bool SameText(const char* a, const char* b);
bool SameText(const std::string& a, const char* b);

// Each group of services fills its entries of a reply table, forgets
// everything on HostSim_Reset, and counts what a link session left behind.
void FillIdentityEntries(HostServiceTable& table);
void FillServiceRegistryEntries(HostServiceTable& table);
void FillItemEntries(HostServiceTable& table);
void FillOcrEntries(HostServiceTable& table);
void FillProcessEntries(HostServiceTable& table);
void FillSettingEntries(HostServiceTable& table);
void FillMemoryEntries(HostServiceTable& table);
void FillComboEntries(HostServiceTable& table);
void FillServiceEntries(HostServiceTable& table);

void ResetIdentity();
void ResetServiceRegistry();
void ResetSetupPage();
void ResetItems();
void ResetOcr();
void ResetProcesses();
void ResetSettings();
void ResetMemory();
void ResetServices();

// Counted by HostUninitLink; DropServicesOf also removes the services.
uint32_t DropServicesOf(HostContext context);
void CountMemoryOf(HostContext context, uint32_t* blocks, uint32_t* bytes);
uint32_t CountPageReferencesOf(HostContext context);
uint32_t CountProcessWordsOf(HostContext context);

// The OCR text of the items, page by page in order; false when one of them
// names no image, stack or live page reference.
bool CollectItemTexts(const ItemRef* items, uint32_t count, std::vector<std::string>* texts);

// Looks up the service record a link registered under a handle.
LinkService* FindServiceByHandle(LinkSession& session, uint32_t serviceHandle, bool* found);

// Shows a service's setup page; returns the page's end code (IDOK or
// IDCANCEL), or 0 when it could not be shown.
uint32_t RunSetupPage(LinkSession& session, uint32_t serviceHandle, LinkService* service,
                      HWND owner);

// Runs the call-back set for `point` (HostSimCallbackPoint), once.
void RunCallback(uint32_t point);
void SetCallback(uint32_t point, HostSimCallbackFn fn, void* userData);
void ResetCallbacks();

// The host's main window (created on first use).
HWND MainWindow();

}  // namespace hostsim

// Started programs: HostStartProcess, HostIsProcessRunning and
// HostReleaseProcess. A process word is the host's number for a start; the
// process handle behind it stays with the host until the word is released.
#include "hostsim/host_state.h"

#include "frame/unique_handle.h"

namespace hostsim {
namespace {

constexpr uint32_t kFirstProcessWord = 0x7001;
// Lies outside the answers 0 and 1, so it can mean that nothing is forced.
constexpr int kAskTheProcess = -1;

struct StartedProcess {
  uint32_t processWord = 0;
  uint32_t mode = 0;
  uint32_t word = 0;
  // A simulated start has no handle; simulatedRunning stands in for the process state.
  bool simulated = false;
  bool simulatedRunning = false;
  bool released = false;
  DWORD processId = 0;
  UniqueHandle handle;
  std::string commandLine;
  HostContext owner = 0;
  int forcedAnswer = kAskTheProcess;
};

struct ProcessStore {
  uint32_t mode = kHostSimProcessReal;
  int defaultAnswer = kAskTheProcess;
  std::vector<StartedProcess> starts;  // failed starts too, with word 0
  HostSimProcessStats stats{};
  // Moves on only when a start succeeds, and a word is not used again before the reset.
  uint32_t nextWord = kFirstProcessWord;
};

ProcessStore& Store() {
  static ProcessStore store;
  return store;
}

StartedProcess* FindProcess(uint32_t processWord) {
  if (processWord == 0) return nullptr;
  for (StartedProcess& record : Store().starts) {
    if (record.processWord == processWord) return &record;
  }
  return nullptr;
}

// The second argument is the show command of the program's first window.
bool Launch(const char* commandLine, uint32_t mode, StartedProcess& record) {
  std::vector<char> mutableLine(commandLine, commandLine + strlen(commandLine) + 1);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(mode);
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    return false;
  }
  CloseHandle(info.hThread);
  record.handle.reset(info.hProcess);
  record.processId = info.dwProcessId;
  return true;
}

int WINAPI StartProcess(const char* commandLine, uint32_t mode, uint32_t* process,
                        uint32_t word) {
  NoteServiceCall(kHostStartProcessAt, commandLine, mode, process, word);
  ProcessStore& store = Store();
  StartedProcess record;
  record.mode = mode;
  record.word = word;
  record.commandLine = commandLine ? commandLine : "";
  record.owner = CallerContext();
  bool started = false;
  if (commandLine != nullptr && process != nullptr) {
    if (store.mode == kHostSimProcessSimulated) {
      record.simulated = true;
      record.simulatedRunning = true;
      started = true;
    } else if (store.mode == kHostSimProcessReal) {
      started = Launch(commandLine, mode, record);
    }
  }
  if (!started) {
    ++store.stats.failedStarts;
    store.starts.push_back(std::move(record));
    return 0;
  }
  record.processWord = store.nextWord++;
  *process = record.processWord;
  ++store.stats.started;
  store.starts.push_back(std::move(record));
  RunCallback(kHostSimInStartProcess);
  return 1;
}

bool ReallyRunning(const StartedProcess& record) {
  if (record.simulated) return record.simulatedRunning;
  return record.handle && WaitForSingleObject(record.handle.get(), 0) == WAIT_TIMEOUT;
}

int WINAPI IsProcessRunning(uint32_t process, uint32_t word) {
  NoteServiceCall(kHostIsProcessRunningAt, process, word);
  RunCallback(kHostSimInIsProcessRunning);
  const StartedProcess* record = FindProcess(process);
  if (record == nullptr || record->released) return 0;
  if (record->forcedAnswer != kAskTheProcess) return record->forcedAnswer;
  if (Store().defaultAnswer != kAskTheProcess) return Store().defaultAnswer;
  return ReallyRunning(*record) ? 1 : 0;
}

int WINAPI ReleaseProcess(uint32_t process) {
  NoteServiceCall(kHostReleaseProcessAt, process);
  ProcessStore& store = Store();
  StartedProcess* record = FindProcess(process);
  if (record == nullptr || record->released) {
    ++store.stats.badReleases;
    return 0;
  }
  record->handle.reset();
  record->released = true;
  ++store.stats.released;
  return 1;
}

void EndRealProcess(StartedProcess& record) {
  if (!record.handle) return;
  if (WaitForSingleObject(record.handle.get(), 0) == WAIT_TIMEOUT) {
    TerminateProcess(record.handle.get(), 0);
    WaitForSingleObject(record.handle.get(), 5000);
  }
}

}  // namespace

void FillProcessEntries(HostServiceTable& table) {
  table.HostStartProcess = StartProcess;
  table.HostReleaseProcess = ReleaseProcess;
  table.HostIsProcessRunning = IsProcessRunning;
}

// Programs that a test left running are ended, so none outlives its test.
void ResetProcesses() {
  for (StartedProcess& record : Store().starts) EndRealProcess(record);
  Store() = ProcessStore{};
}

// Counts words not yet released, even when their program has already ended.
uint32_t CountProcessWordsOf(HostContext context) {
  const auto& starts = Store().starts;
  return static_cast<uint32_t>(std::count_if(starts.begin(), starts.end(), [&](const auto& r) {
    return r.processWord != 0 && !r.released && r.owner == context;
  }));
}

}  // namespace hostsim

using namespace hostsim;

// Affects later starts only; each record remembers whether it was simulated.
HOSTSIM_API void WINAPI HostSim_SetProcessMode(uint32_t mode) { Store().mode = mode; }

HOSTSIM_API void WINAPI HostSim_SetProcessRunningAnswer(uint32_t process, int answer) {
  if (process == 0) {
    Store().defaultAnswer = answer;
  } else if (StartedProcess* record = FindProcess(process)) {
    record->forcedAnswer = answer;
  }
}

HOSTSIM_API int WINAPI HostSim_EndProcess(uint32_t process) {
  StartedProcess* record = FindProcess(process);
  if (record == nullptr) return 0;
  if (record->simulated) {
    record->simulatedRunning = false;
  } else {
    EndRealProcess(*record);
  }
  return 1;
}

HOSTSIM_API uint32_t WINAPI HostSim_GetProcessCount() {
  return static_cast<uint32_t>(Store().starts.size());
}

HOSTSIM_API int WINAPI HostSim_GetProcess(uint32_t index, HostSimProcess* process) {
  const auto& starts = Store().starts;
  if (process == nullptr || index >= starts.size()) return 0;
  const StartedProcess& record = starts[index];
  *process = HostSimProcess{};
  process->processWord = record.processWord;
  process->mode = record.mode;
  process->word = record.word;
  process->simulated = record.simulated ? 1 : 0;
  process->released = record.released ? 1 : 0;
  process->processId = record.processId;
  process->processHandle = record.handle.get();
  text::Copy(process->commandLine, record.commandLine.c_str());
  return 1;
}

HOSTSIM_API void WINAPI HostSim_GetProcessStats(HostSimProcessStats* stats) {
  if (stats == nullptr) return;
  *stats = Store().stats;
  // Cannot go below zero: a release is counted once per started word, and failed starts and bad
  // releases have counters of their own.
  stats->outstanding = stats->started - stats->released;
}

// profrelay's send: the items are recognised by the host's OCR into a
// temporary file "DOCnnnn.<ext>", the service's word processor is started
// on it, and the started process is handed to the service's watch
// (process_watch.h), which deletes the file once the process has ended.
#include "profrelay/link_service.h"

#include <io.h>
#include <direct.h>
#include <cerrno>

#include "catalog/registry_helpers.h"
#include "frame/ansi_text.h"
#include "frame/bounded_text.h"
#include "frame/host_services.h"
#include "frame/link_frame.h"
#include "frame/string_ids.h"
#include "profrelay/process_watch.h"
#include "profrelay/temp_doc_names.h"
#include "send/format_extension.h"
#include "send/temp_names.h"

namespace {

using temp_doc_names::DirectorySource;
using temp_doc_names::Probe;

constexpr char kTempVariable[] = "TEMP";
constexpr char kWindowsTempName[] = "TEMP";
// Where the Windows directory's TEMP is made when the system does not say
// where the Windows directory is.
constexpr char kFallbackRoot[] = "c:\\";
constexpr size_t kDirectorySize = kSendPathSize;
// String 18 is some 230 characters long.
constexpr size_t kTransferPromptSize = 512;

// The Windows directory's TEMP, made when it is missing (an error is left
// to the creation of the file).
bool WindowsTempDirectory(char (&dir)[kDirectorySize]) {
  text::Copy(dir, kFallbackRoot);
  char windows[kDirectorySize];
  UINT length = GetWindowsDirectoryA(windows, sizeof(windows));
  if (length > 0 && length < sizeof(windows)) text::Copy(dir, windows);
  if (!EndWithBackslash(dir) || !text::Append(dir, kWindowsTempName)) return false;
  _mkdir(dir);
  return true;
}

// The full path of the directory that TEMP names: a drive-relative value
// ("C:temp") is relative to that drive's current directory, which the word
// processor that is given the file's path does not share.
bool FullTempDirectory(const char* temp, char (&dir)[kDirectorySize]) {
  const DWORD length = GetFullPathNameA(temp, sizeof(dir), dir, nullptr);
  if (length > 0 && length < sizeof(dir)) return true;
  dir[0] = '\0';
  return false;
}

// The directory of the temporary files, ending in a backslash. A directory
// that does not fit is refused, never cut: a cut one names another place.
bool TempDocDirectory(char (&dir)[kDirectorySize]) {
  dir[0] = '\0';
  const char* temp = getenv(kTempVariable);
  switch (temp_doc_names::ChooseDirectorySource(temp)) {
    case DirectorySource::kTempValue:
      if (!FullTempDirectory(temp, dir)) return false;
      break;
    case DirectorySource::kSystemTemp:
      if (!SystemTempDirectory(dir)) return false;
      break;
    case DirectorySource::kWindowsDirectory:
      if (!WindowsTempDirectory(dir)) return false;
      break;
  }
  return EndWithBackslash(dir);
}

// A name is free only when nothing of that name exists, no send in flight
// has claimed it, and a file of that name can be made.
Probe ClaimTempDocName(const char* path) {
  if (IsTempNameReserved(path)) return Probe::kTaken;
  if (_access(path, 0) == 0 || errno != ENOENT) return Probe::kTaken;
  if (MakeAndRemoveNewFile(path)) return Probe::kClaimed;
  DWORD error = GetLastError();
  bool passing = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                 error == ERROR_FILE_EXISTS;
  return passing ? Probe::kPassing : Probe::kFailed;
}

void ShowTransferPrompt(const char* linkName) {
  char prompt[kTransferPromptSize] = {};
  LoadStringA(link_frame::ModuleInstance(), IDS_TRANSFER_DONE_PROMPT, prompt, sizeof(prompt));
  MessageBoxA(nullptr, prompt, linkName, MB_TASKMODAL | MB_ICONINFORMATION | MB_OK);
}

}  // namespace

int profrelay::LinkService::MakeTempDocName(char* path, int start) const {
  path[0] = '\0';
  char extension[temp_doc_names::kDottedExtensionSize];
  text::Copy(extension, temp_doc_names::kDefaultExtension);
  FormatExtension(documentFormat.c_str(), extension + 1, SystemLeadBytes());
  char prefix[temp_doc_names::kPrefixSize];
  text::Copy(prefix, temp_doc_names::kDefaultPrefix);
  LoadStringA(link_frame::ModuleInstance(), IDS_TEMP_DOC_PREFIX, prefix, sizeof(prefix));
  prefix[sizeof(prefix) - 1] = '\0';
  ansi::DropHalfCharacter(prefix, SystemLeadBytes());

  char dir[kDirectorySize];
  if (!TempDocDirectory(dir)) return 0;
  char candidate[kSendPathSize];
  int number = temp_doc_names::FindFreeNumber(start, [&](int n) {
    // Every number has four digits: a name that does not fit never will.
    if (!temp_doc_names::FormatPath(dir, prefix, n, extension, candidate, sizeof(candidate))) {
      return Probe::kFailed;
    }
    return ClaimTempDocName(candidate);
  });
  if (number != 0) text::Copy(path, kSendPathSize, candidate);
  return number;
}

// Each host service and each box below lets the host call the link back. A
// deletion of the service meanwhile stops the send before the OCR's file is
// handed on; a shut-down (inUse.linkEnded) stops it wherever it regains
// control, before it calls the host again.
int profrelay::LinkService::RunSend(uint32_t handle, ItemRef* items, uint32_t count,
                                    SendFile& file) {
  char* path = file.path;
  bool setupShown = false;
  if (!EnsureSendSettings(*this, handle, setupShown) || inUse.deletionPending) return kSendFailed;
  if (MakeTempDocName(path, 0) == 0) return kSendFailed;
  ReservedTempName reservation;
  reservation.Reserve(path);
  if (RunOcrOnCopies(ocrPackage.c_str(), items, count, path, documentFormat.c_str()) == 0 ||
      inUse.deletionPending) {
    return kSendFailed;
  }
  if (FileExists(path, kProfRelayPathRules) == 0) return kSendFailed;
  file.NoteWritten();

  process_watch::SendInProgress starting;
  char commandLine[kCommandLineSize];
  uint32_t process = 0;
  const bool started =
      WordProcessorCommandLine(wordProcessor.c_str(), path, commandLine) &&
      HostStartProcess(commandLine, kStartProcessMode, &process, kStartProcessWord) != 0;
  if (inUse.linkEnded) return kSendFailed;
  if (!started) {
    ShowProblemMessage(IDS_CANNOT_LAUNCH, nullptr);
    return kSendFailed;
  }
  // A program that ended at once may have handed the file to a running
  // instance: the user says when the work is done, and may have saved an
  // edit by then, which the stamp taken after the OCR tells apart.
  const bool running = HostIsProcessRunning(process, kProcessRunningWord) != 0;
  if (inUse.linkEnded) return kSendFailed;
  if (!running) {
    ShowTransferPrompt(linkName.c_str());
    if (inUse.linkEnded) return kSendFailed;
  }

  sendBusy = 0;
  auto* record = new (std::nothrow) ProcessRecord(path, file.stamp);
  const bool watched = record != nullptr && record->tempPath != nullptr;
  if (record != nullptr) {
    record->SetProcess(process);
    AddProcess(record);
  }
  // A record without the path's host memory (or no record at all) cannot
  // finish the file later: it goes now, unless the user changed it.
  if (!watched) DeleteUnlessModified(path, file.stamp);
  process_watch::StartTimer();
  if (setupShown) DispatchWaitingMessages();
  return kSendStarted;
}

int profrelay::LinkService::SendItems(uint32_t handle, ItemRef* items, uint32_t count) {
  sendBusy = 1;
  SendFile file;
  const int result = RunSend(handle, items, count, file);
  if (result != kSendStarted) file.FinishFailed();
  return result;
}

#include "ocrrelay/send_items.h"

#include <optional>

#include "services/record_handlers.h"

#include "catalog/registry_helpers.h"
#include "frame/ansi_text.h"
#include "frame/bounded_text.h"
#include "frame/host_services.h"
#include "frame/link_frame.h"
#include "frame/string_ids.h"
#include "frame/trace.h"
#include "ocrrelay/link_lifecycle.h"
#include "ocrrelay/temp_file_tracker.h"
#include "send/format_extension.h"
#include "send/temp_names.h"
#include "ocrrelay/link_service.h"

namespace {

// The name is free when no file has it, no send in flight has claimed it,
// and a file of that name can be made.
bool ClaimName(const char* path) {
  if (FileExists(path) != 0 || IsTempNameReserved(path)) return false;
  return MakeAndRemoveNewFile(path);
}

}  // namespace

namespace ocrrelay {

// What one send keeps while it runs: its file, the tracker's record of it,
// the claim on the file's name, and the tracker's suspension while the word
// processor starts (ended when the send returns).
struct LinkService::SendState {
  SendFile file;
  uint32_t trackedRecord = 0;
  ReservedTempName reservation;
  std::optional<TrackerSuspension> suspension;
};

int LinkService::MakeOcrFileName(char* out) const {
  out[0] = '\0';
  char extension[kExtensionSize];
  text::Copy(extension, kDefaultExtension);
  FormatExtension(documentFormat.c_str(), extension, SystemLeadBytes());

  char dir[kOcrPathSize];
  if (!SystemTempDirectory(dir)) return 0;
  for (int n = kFirstOcrFileNumber; n <= kLastOcrFileNumber; ++n) {
    char name[kOcrPathSize];
    char path[kOcrPathSize];
    text::Format(name, sizeof(name), kOcrFileNameFormat, n, extension);
    text::Copy(path, dir);
    // Every number has four digits, so a name that does not fit never will.
    if (!text::Append(path, name)) return 0;
    if (!ClaimName(path)) continue;
    text::Copy(out, kOcrPathSize, path);
    return 1;
  }
  return 0;
}

bool LinkService::UsesMakersOcr() const {
  char brand[kBrandTextSize] = {};
  LoadStringA(link_frame::ModuleInstance(), IDS_MAKER_NAME, brand, sizeof(brand));
  return brand[0] != '\0' &&
         ansi::FindSubstring(ocrPackage.c_str(), brand, SystemLeadBytes()) != nullptr;
}

// Each host service and each box below lets the host call the link back. A
// deletion of the service meanwhile stops the send before the OCR's file is
// handed on; a shut-down (inUse.linkEnded) stops it wherever it regains
// control, before it calls the host again.
int LinkService::RunSend(ItemRef* items, uint32_t count, SendState& send) {
  char* path = send.file.path;
  if (CheckResolutions(items, count) == 0 || inUse.linkEnded) return kSendFailed;
  bool setupShown = false;
  if (!EnsureSendSettings(*this, serviceHandle, setupShown) || inUse.deletionPending) {
    return kSendFailed;
  }
  if (UsesMakersOcr() && CheckBlackAndWhite(items, count) == 0) {
    ShowLinkProblem(IDS_NOT_BLACK_AND_WHITE, nullptr);
    return kSendFailed;
  }
  if (inUse.linkEnded) return kSendFailed;

  TraceLine("OCR Vendor: \"%s\"\n", ocrPackage.c_str());
  TraceLine("OCR Format: \"%s\"\n", documentFormat.c_str());
  if (MakeOcrFileName(path) == 0) {
    TraceLine("Failed to generate OCR file name.\n");
    return kSendFailed;
  }
  send.reservation.Reserve(path);
  TraceLine("OCR Target: \"%s\"\n", path);
  if (RunOcrOnCopies(ocrPackage.c_str(), items, count, path, documentFormat.c_str()) == 0) {
    TraceLine("OCR failed or was cancelled.\n");
    return kSendFailed;
  }
  if (inUse.deletionPending) return kSendFailed;
  if (FileExists(path) == 0) {
    TraceLine("Unable to locate OCR output file.\n");
    return kSendFailed;
  }
  send.file.NoteWritten();
  send.trackedRecord = TrackTempFile(path, send.file.stamp);
  if (send.trackedRecord == 0) {
    // Without its record nothing would ever delete the file: the send stops
    // before a word processor can see it, and the file, as the OCR left
    // it, goes.
    TraceLine("Unable to track OCR output file.\n");
    return kSendFailed;
  }
  send.suspension.emplace();

  // A command line that does not fit is not started: a cut one would name
  // another file, or another program.
  char commandLine[kCommandLineSize];
  const bool fits = WordProcessorCommandLine(wordProcessor.c_str(), path, commandLine);
  uint32_t process = 0;
  if (fits) TraceLine("Starting: \"%s\".\n", commandLine);
  const bool started =
      fits && HostStartProcess(commandLine, kStartProcessMode, &process, kStartProcessWord) != 0;
  if (inUse.linkEnded) return kSendFailed;
  if (!started) {
    TraceLine("Failed to create process.\n");
    ShowLinkProblem(IDS_CANNOT_LAUNCH, nullptr);
    return kSendFailed;
  }
  const bool running = HostIsProcessRunning(process, kProcessRunningWord) != 0;
  if (inUse.linkEnded) return kSendFailed;
  if (!running) TraceLine("Failed to locate process.\n");

  sendBusy = 0;
  TrackerSetProcess(send.trackedRecord, process);
  TrackerStartTimer();
  if (setupShown) DispatchWaitingMessages();
  return kSendStarted;
}

int LinkService::SendItems(ItemRef* items, uint32_t count) {
  sendBusy = 1;
  SendState send;
  const int result = RunSend(items, count, send);
  if (result != kSendStarted) {
    // The record of a file this send registered goes with the send: no
    // later send's process is ever given to it. The file itself is kept
    // when the word processor may have changed it.
    if (send.trackedRecord != 0) TrackerFinish(send.trackedRecord);
    send.file.FinishFailed();
    TraceLine("Send failed.\n");
  } else {
    TraceLine("Send succeeded.\n");
  }
  return result;
}

}  // namespace ocrrelay

int WINAPI ServiceSendHandler(uint32_t, LinkService* service, ItemRef* items, uint32_t count,
                              uint32_t) {
  return WithHeldRecord<ocrrelay::LinkService, ocrrelay::Services>(
      service, kSendFailed, [&](ocrrelay::LinkService& s) { return s.SendItems(items, count); });
}

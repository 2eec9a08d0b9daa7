// The steps both modules' sends share: the settings a send needs before OCR
// (the setup page is run when one is missing), the OCR itself, the command
// line that starts the word processor on the OCR file, the arguments of the
// start, and the messages that wait after a setup page.
#pragma once

#include "frame/host_services.h"
#include "frame/platform.h"
#include "send/command_line.h"
#include "send/file_time.h"
#include "services/link_record.h"

// Send results at the host boundary.
inline constexpr int kSendStarted = 0;  // the word processor was started
inline constexpr int kSendFailed = 2;

// The arguments of HostStartProcess after the command line, and of
// HostIsProcessRunning after the process.
inline constexpr uint32_t kStartProcessMode = 5;
inline constexpr uint32_t kStartProcessWord = 0;
inline constexpr uint32_t kProcessRunningWord = 0;

// A path as the sends handle it, terminator included.
inline constexpr size_t kSendPathSize = 260;
// "<word processor> <file>" (BuildCommandLine); room for both parts at their
// longest, each with a pair of quotes, and the blank.
inline constexpr size_t kCommandLineSize = 2 * kSendPathSize + 4;

// A send's temporary file: its path once named, and, once the OCR has
// written it, its stamp as the OCR left it, taken before the word processor
// could see the file. Whatever differs from that stamp later is the user's
// edit, whenever the record that watches the file is made.
struct SendFile {
  char path[kSendPathSize] = {};
  bool written = false;
  FileStamp stamp;

  // The OCR has written the file: its stamp is taken now.
  void NoteWritten();
  // The file of a send that failed: it goes at once while only the OCR has
  // had it, and after that only when it is provably unchanged.
  void FinishFailed() const;
};

// Ends the directory in dir with a backslash; false when it does not fit.
bool EndWithBackslash(char (&dir)[kSendPathSize]);
// The system's temporary directory, ending in a backslash; false when it
// cannot be had or does not fit (a cut one names another place).
bool SystemTempDirectory(char (&dir)[kSendPathSize]);
// The step by which a send claims a temporary file name: the file is made
// only when it is new, so no file that appeared meanwhile is ever taken
// over, and removed again at once (HostRunOcr makes it anew). False when it
// could not be made; GetLastError tells why.
bool MakeAndRemoveNewFile(const char* path);

// The command line that starts `program` on `file`; false (and "") when it
// does not fit: a cut line would name another file, or another program.
bool WordProcessorCommandLine(const char* program, const char* file,
                              char (&out)[kCommandLineSize]);

// HostRunOcr with copies of the texts it is given: the host may call the
// link back before it returns (a setup page that is confirmed sets the
// record's package and format anew, which moves their buffers), and it must
// never be left reading a freed text.
int RunOcrOnCopies(const char* ocrPackage, ItemRef* items, uint32_t count, const char* path,
                   const char* documentFormat);

// Gives every queued message of this thread, for any window, its usual
// handling, until the queue is empty. A handler that posts a new message
// each time would keep the queue from ever being empty: at most
// kMaxWaitingMessages are dispatched, so the host's thread is never held.
inline constexpr int kMaxWaitingMessages = 10000;
int DispatchWaitingMessages();

// A send needs an OCR package and a word processor: when the package had to
// be replaced and none is left, or the word processor is empty, the host
// shows the service's setup page (setupHandle: the service the host shall
// run it for). False when the page could not be shown or was cancelled;
// setupShown tells whether it was shown.
template <LinkServiceRecord Record>
bool EnsureSendSettings(Record& r, uint32_t setupHandle, bool& setupShown) {
  if (r.RefreshOcrChoices(nullptr) != 1 && !r.wordProcessor.empty()) return true;
  if (HostRunServiceSetup(setupHandle) == 0) return false;
  setupShown = true;
  return r.setupResult != kSetupCancelled;
}

// The benchmark's baselines: a bare link that passes hostsim's gate itself
// and makes, with direct Win32 calls, only what a module's start-up or send
// cannot do without (each value read once, each key opened once), and the
// host calls that the module makes too (the host may count them, so they
// are part of the baseline, each inside its enter/leave bracket).
#pragma once

#include "frame/platform.h"

#include "frame/link_abi.h"

namespace bare {

// Which module's work the bare link mirrors.
enum class Flavour { kOcrRelay, kProfRelay };

struct Setup {
  Flavour flavour;
  HMODULE module;        // the module whose icon and strings are loaded
  const char* traceKey;  // HKLM key of the module's trace switch (ocrrelay)
};

// DOCKLINK_Initialize's unavoidable part: the host library's location (each
// level of the directory key opened by itself), its load without error boxes,
// the gate, HostInitLink with the bare handlers (the trace set-up: the
// module's internal name from its version strings, which names its key, the
// key created or opened and the switch read; the host checks, the
// definitions, one service per definition or the Any Word Processor
// service). 0 when the link is ready.
int Initialize(const Setup& setup);
// HostUninitLink (every service destroyed, every host block freed) and the
// library freed.
int Uninitialize();

// The service of the n-th definition created (0 is the first); 0 when none.
uint32_t ServiceHandle(size_t index);

// A send's unavoidable part for one page: the resolution, the package and
// format still offered, a free temporary name (the first number without a
// file, claimed by making it new and removing it again, so that no file that
// appears meanwhile is taken over), the host's OCR into it, the file found
// there, the edit check's reads of it (ReadWholeFile), whether the word
// processor's file exists (which decides its quoting), its start and the
// first question. The process word in *process; the file's path in path. 0
// when it started.
int Send(ItemRef item, const char* ocrPackage, const char* documentFormat, uint32_t* process,
         char (&path)[MAX_PATH]);
// What a send leaves: the process released and the file deleted.
void FinishSend(uint32_t process, const char* path);

// What the edit check cannot do without: the file opened, its time and size
// and its whole content read (from the cache, into a buffer kept between
// calls), the file closed. False when it cannot be read.
bool ReadWholeFile(const char* path);

// A watch's look at one send whose word processor still runs: the host asked.
void LookRunning(uint32_t process);
// ... and at one whose word processor has ended: the host asked, the file
// read whole (ReadWholeFile) and deleted, the process released.
void LookEnded(uint32_t process, const char* path);

}  // namespace bare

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
// format still offered, a free temporary name, the host's OCR into it, the
// file's stamp, the word processor's start and its first question. The
// process word in *process; the file's path in path. 0 when it started.
int Send(ItemRef item, const char* ocrPackage, const char* documentFormat, uint32_t* process,
         char (&path)[MAX_PATH]);
// What a send leaves: the process released and the file deleted.
void FinishSend(uint32_t process, const char* path);

}  // namespace bare

// The trace channel: a running account of the module's work, sent line by
// line to the trace viewer, a top-level window of class "DLDEBUG$MAIN" in a
// process of its own. The channel is on only when the module's
// "SendMessages" switch under HKLM is nonzero and the viewer runs when
// TraceOpen is called; nothing else turns it on or off.
//
// Every line travels as a WM_COPYDATA message whose data is one TraceRecord;
// the viewer sees per module load one opening record (kind 1, the module's
// short name), any number of lines (kind 0) and one closing record (kind 2,
// empty text). Delivery is synchronous: each line waits for the viewer.
#pragma once

#include "frame/platform.h"
#include "frame/trace_record.h"

inline constexpr char kTraceWindowClass[] = "DLDEBUG$MAIN";
inline constexpr char kTraceRootKey[] = "SOFTWARE\\Brightmoor\\Docklyn";
inline constexpr char kTraceDebugKey[] = "LinkDebug";
inline constexpr char kTraceModulesKey[] = "Modules";
inline constexpr char kTraceSendMessagesValue[] = "SendMessages";
inline constexpr char kTraceModuleFileNameValue[] = "ModuleFileName";
// Where the module's short name comes from: its US English version strings,
// read through version.dll, which the module loads only for this, and from
// the system directory only.
inline constexpr char kVersionLibrary[] = "version.dll";
inline constexpr char kInternalNameQuery[] = "\\StringFileInfo\\040904E4\\InternalName";

inline constexpr size_t kTraceLineSize = 128;

namespace trace_detail {
extern int enabled;
}

// Set by TraceOpen once it found the viewer; a trace point costs this test.
inline bool TraceEnabled() { return trace_detail::enabled != 0; }

// Registers the module on its first load, reads its switch and looks for the
// viewer. Returns the viewer's window, null when the trace stays off (also
// when the viewer does not take the opening record in time).
HWND TraceOpen(HINSTANCE module);

// How long a line waits for the viewer. A viewer that does not answer in
// time, or has gone, closes the channel for the rest of the session.
inline constexpr UINT kTraceSendTimeoutMs = 250;

// Sends one line (null counts as ""), cut to the record's 255 characters.
// Returns the viewer's answer; 0 when there is no viewer or it did not
// answer in time.
LRESULT TraceWrite(const char* text);

// Sends the closing record; no effect while the trace is off.
void TraceClose();

// Formats a line into the module's 128-byte trace line buffer and sends it,
// only while the trace is on. A line longer than 127 characters is cut.
void TraceLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The module's short name: the InternalName of its US English version
// strings, else its file name, either cut at the first ".".
void GetModuleInternalName(const char* modulePath, char* out, size_t outSize);

// The short name from a chosen text: everything before its first ".", cut
// to outSize - 1 characters.
void ShortNameBeforePoint(const char* chosen, char* out, size_t outSize);

// "SOFTWARE\Brightmoor\Docklyn\LinkDebug\Modules\<shortName>"; false (and
// "") when it does not fit, or when the short name is empty: that path would
// name the "Modules" key that every module shares.
bool TraceModuleKeyPath(const char* shortName, char* out, size_t outSize);

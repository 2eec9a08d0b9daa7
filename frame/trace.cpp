#include "frame/trace.h"

#include <new>

#include "frame/ansi_text.h"
#include "frame/bounded_text.h"
#include "frame/link_frame.h"
#include "frame/unique_handle.h"

namespace trace_detail {
int enabled = 0;
}

namespace {

using GetFileVersionInfoSizeAFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
using GetFileVersionInfoAFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
using VerQueryValueAFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);

// The channel's state, one per module. The record kind is 0 except while the
// opening or closing record is sent.
struct TraceChannel {
  HWND window = nullptr;
  uint32_t kind = kTraceKindLine;
  TraceRecord record{};
  char line[kTraceLineSize] = {};
};

TraceChannel channel;

template <typename Fn>
Fn Lookup(HMODULE library, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// version.dll from the system directory. By its bare name the system would
// look in the host program's own directory first, and version.dll is not one
// of the libraries it pins to the system directory: a copy planted beside a
// host run from a writable folder would run inside the host.
UniqueModule LoadSystemLibrary(const char* name) {
  char path[kPathBufferSize];
  const UINT length = GetSystemDirectoryA(path, sizeof(path));
  if (length == 0 || length >= sizeof(path)) return UniqueModule();
  if (!text::Append(path, "\\") || !text::Append(path, name)) return UniqueModule();
  return UniqueModule(LoadLibraryA(path));
}

// The InternalName of the file's US English version strings, when it has a
// nonempty one.
bool ReadInternalName(const char* path, char (&name)[kPathBufferSize]) {
  UniqueModule version(LoadSystemLibrary(kVersionLibrary));
  if (!version) return false;
  auto infoSize = Lookup<GetFileVersionInfoSizeAFn>(version.get(), "GetFileVersionInfoSizeA");
  auto info = Lookup<GetFileVersionInfoAFn>(version.get(), "GetFileVersionInfoA");
  auto query = Lookup<VerQueryValueAFn>(version.get(), "VerQueryValueA");
  if (infoSize == nullptr || info == nullptr || query == nullptr) return false;

  DWORD ignored = 0;
  DWORD size = infoSize(path, &ignored);
  if (size == 0) return false;
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]);
  if (!block || !info(path, 0, size, block.get())) return false;

  void* value = nullptr;
  UINT length = 0;
  if (!query(block.get(), kInternalNameQuery, &value, &length) || value == nullptr) return false;
  const char* found = static_cast<const char*>(value);
  size_t used = std::min<size_t>(text::BoundedLength(found, length), sizeof(name) - 1);
  if (used == 0) return false;
  memcpy(name, found, used);
  name[used] = '\0';
  return true;
}

// A switch that is missing, or longer than its four bytes, cannot be read.
bool ReadSendMessages(HKEY key, DWORD* value) {
  DWORD size = sizeof(*value);
  *value = 0;
  // True means that the switch was read, not that it is on. A value shorter than four bytes leaves
  // the remaining bytes at the zero set above.
  if (RegQueryValueExA(key, kTraceSendMessagesValue, nullptr, nullptr,
                       reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS) {
    return true;
  }
  *value = 0;
  return false;
}

// Stores the path with its terminator and a switch of 0, so a first load leaves an entry that can
// be turned on for later loads.
void RegisterModule(HKEY key, const char* path) {
  RegSetValueExA(key, kTraceModuleFileNameValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                 static_cast<DWORD>(strlen(path) + 1));
  DWORD off = 0;
  RegSetValueExA(key, kTraceSendMessagesValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off),
                 sizeof(off));
}

}  // namespace

// With outSize 8, "scan.ocr.dll" gives "scan" and "documents" gives "documen"; a text that starts
// with a point gives "".
void ShortNameBeforePoint(const char* chosen, char* out, size_t outSize) {
  if (outSize == 0) return;
  if (chosen == nullptr) chosen = "";
  const char* point = strchr(chosen, '.');
  size_t length = point ? static_cast<size_t>(point - chosen) : strlen(chosen);
  length = std::min(length, outSize - 1);
  memcpy(out, chosen, length);
  out[length] = '\0';
}

void GetModuleInternalName(const char* modulePath, char* out, size_t outSize) {
  if (modulePath == nullptr) modulePath = "";
  char chosen[kPathBufferSize];
  text::Copy(chosen, ansi::After(modulePath, '\\', SystemLeadBytes()));
  ReadInternalName(modulePath, chosen);
  ShortNameBeforePoint(chosen, out, outSize);
}

bool TraceModuleKeyPath(const char* shortName, char* out, size_t outSize) {
  bool fits = shortName != nullptr && shortName[0] != '\0' &&
              text::Format(out, outSize, "%s\\%s\\%s\\%s", kTraceRootKey, kTraceDebugKey,
                           kTraceModulesKey, shortName);
  // Whatever Format left behind is cleared, so that a cut path cannot be taken for another key.
  if (!fits && outSize > 0) out[0] = '\0';
  return fits;
}

HWND TraceOpen(HINSTANCE module) {
  // The channel is switched off first, so every early return below leaves it off. Format, module
  // and process are set once here and go out with each later record.
  trace_detail::enabled = 0;
  channel.window = nullptr;
  channel.record.format = kTraceRecordFormat;
  channel.record.module = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module));
  channel.record.process = GetCurrentProcessId();

  char path[kPathBufferSize];
  char shortName[kPathBufferSize];
  char keyPath[kPathBufferSize];
  link_frame::ModuleFilePath(module, path);
  GetModuleInternalName(path, shortName, sizeof(shortName));
  if (!TraceModuleKeyPath(shortName, keyPath, sizeof(keyPath))) return nullptr;

  UniqueKey key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  DWORD sendMessages = 0;
  // An unreadable switch leaves sendMessages at 0, so a load that has just registered the module
  // ends at the next test.
  if (!ReadSendMessages(key.get(), &sendMessages)) RegisterModule(key.get(), path);
  if (sendMessages == 0) return nullptr;

  HWND viewer = FindWindowA(kTraceWindowClass, nullptr);
  if (viewer == nullptr) return nullptr;
  // The window must be stored before the opening record, because TraceWrite sends only to
  // channel.window. If that send fails, TraceWrite clears it again and null is returned.
  channel.window = viewer;
  trace_detail::enabled = 1;
  channel.kind = kTraceKindOpen;
  TraceWrite(shortName);
  return channel.window;
}

LRESULT TraceWrite(const char* text) {
  // The whole field is rewritten, so no tail of a longer earlier line
  // travels behind the terminator.
  memset(channel.record.text, 0, sizeof(channel.record.text));
  // A line cut to the record's room never ends in half a character.
  text::Copy(channel.record.text, text);
  ansi::DropHalfCharacter(channel.record.text, SystemLeadBytes());
  COPYDATASTRUCT data{channel.kind, sizeof(channel.record), &channel.record};
  DWORD_PTR result = 0;
  if (channel.window != nullptr &&
      SendMessageTimeoutA(channel.window, WM_COPYDATA, channel.kind,
                          reinterpret_cast<LPARAM>(&data), SMTO_NORMAL | SMTO_ABORTIFHUNG,
                          kTraceSendTimeoutMs, &result) == 0) {
    // A viewer that does not answer in time is given up for the rest of
    // the session: the line is dropped, and a hung viewer costs the host's
    // thread one wait, not one per line.
    channel.window = nullptr;
    trace_detail::enabled = 0;
    result = 0;
  }
  channel.kind = kTraceKindLine;
  return static_cast<LRESULT>(result);
}

void TraceClose() {
  channel.kind = kTraceKindClose;
  TraceWrite("");
  channel.kind = kTraceKindLine;
}

void TraceLine(const char* format, ...) {
  if (!TraceEnabled()) return;
  va_list args;
  va_start(args, format);
  text::FormatV(channel.line, sizeof(channel.line), format, args);
  va_end(args);
  // TraceWrite drops a half character that the formatting's cut left.
  TraceWrite(channel.line);
}

// dltrace: the trace viewer of the link modules. It opens the window that a
// module's trace channel looks for and prints one line per record it
// receives; it also switches a module's trace on or off.
//
//   dltrace [--log FILE] [--exit-after-close N] [--timeout SECONDS]
//   dltrace --enable NAME | --disable NAME | --list | --help
#include "frame/platform.h"

#include "frame/bounded_text.h"
#include "frame/link_frame.h"
#include "frame/trace.h"
#include "frame/unique_handle.h"
#include "tools/dltrace/trace_lines.h"

namespace {

constexpr char kUsage[] =
    "usage: dltrace [--log FILE] [--exit-after-close N] [--timeout SECONDS]\n"
    "       dltrace --enable NAME | --disable NAME | --list | --help\n"
    "\n"
    "Without a command, dltrace receives the trace records of the link modules\n"
    "and prints one line per record: time, module, process id, kind\n"
    "(open/line/close) and text.\n"
    "  --log FILE            also append the lines to FILE\n"
    "  --exit-after-close N  stop after N closing records\n"
    "  --timeout SECONDS     stop after SECONDS seconds\n"
    "  --enable NAME         switch the trace of module NAME on (\"SendMessages\" 1)\n"
    "  --disable NAME        switch it off (\"SendMessages\" 0)\n"
    "  --list                list the registered modules and their switches\n"
    "A module reads its switch, and looks for the viewer, when it starts.\n";

constexpr UINT_PTR kTimeoutTimer = 1;

enum class Command { kView, kEnable, kDisable, kList, kHelp };

// The defaults run the viewer without any limit. moduleName is filled only together with kEnable
// or kDisable.
struct Options {
  Command command = Command::kView;
  std::string moduleName;
  std::string logFile;
  unsigned long exitAfterCloses = 0;  // 0: never
  unsigned long timeoutSeconds = 0;   // 0: never
};

// Accepts a whole decimal number from 1 to 2147482. Comparing end with both the start and the
// terminator refuses an empty string and trailing characters, so "30" passes and "30s" fails. Zero
// is refused because the options use it for "never". The upper bound keeps a count of seconds
// within a signed 32-bit number once it is multiplied by 1000.
bool ParseCount(const char* textValue, unsigned long* value) {
  char* end = nullptr;
  *value = strtoul(textValue, &end, 10);
  return end != textValue && *end == '\0' && *value > 0 && *value < 0x7FFFFFFF / 1000;
}

// Reads the arguments from left to right. When several commands are given the last one wins, and
// --help does not end the parsing, so a bad argument after it still makes the result false.
bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An option that needs a value but stands last matches no branch below and ends in the final
    // else, as an unknown option does.
    bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      options->command = Command::kHelp;
    } else if (arg == "--list") {
      options->command = Command::kList;
    } else if ((arg == "--enable" || arg == "--disable") && hasValue) {
      options->command = arg == "--enable" ? Command::kEnable : Command::kDisable;
      options->moduleName = argv[++i];
    } else if (arg == "--log" && hasValue) {
      options->logFile = argv[++i];
    } else if (arg == "--exit-after-close" && hasValue) {
      if (!ParseCount(argv[++i], &options->exitAfterCloses)) return false;
    } else if (arg == "--timeout" && hasValue) {
      if (!ParseCount(argv[++i], &options->timeoutSeconds)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// The switch commands.

bool ModuleKey(const std::string& name, char (&path)[kPathBufferSize]) {
  if (!TraceModuleKeyPath(name.c_str(), path, sizeof(path))) {
    fprintf(stderr, "dltrace: \"%s\" is not a module name\n", name.c_str());
    return false;
  }
  return true;
}

// Returns the exit code for main. RegCreateKeyExA opens the key or creates it when absent, so a
// switch can be set before the module has a key of its own.
int SetSwitch(const std::string& name, DWORD on) {
  char path[kPathBufferSize];
  if (!ModuleKey(name, path)) return 1;
  UniqueKey key;
  LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_SET_VALUE, nullptr, key.put(), nullptr);
  if (status == ERROR_SUCCESS) {
    status = RegSetValueExA(key.get(), kTraceSendMessagesValue, 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&on), sizeof(on));
  }
  // Both registry calls leave their result in status, so this one test reports a failure of
  // either.
  if (status != ERROR_SUCCESS) {
    fprintf(stderr, "dltrace: cannot write HKLM\\%s (error %ld)\n", path, status);
    return 1;
  }
  printf("trace of %s switched %s; it takes effect when the module next starts\n", name.c_str(),
         on ? "on" : "off");
  return 0;
}

// Any nonzero value reads as "on". A value that is missing or larger than a DWORD makes the query
// fail and reads as "unset".
std::string DescribeSwitch(HKEY key) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegQueryValueExA(key, kTraceSendMessagesValue, nullptr, nullptr,
                       reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) {
    return "unset";
  }
  return value ? "on" : "off";
}

std::string ReadFileName(HKEY key) {
  char path[kPathBufferSize] = {};
  // One byte is held back from the query. With the buffer zeroed, a terminator then follows the
  // data even when the registry string was stored without one.
  DWORD size = sizeof(path) - 1;
  DWORD type = 0;
  if (RegQueryValueExA(key, kTraceModuleFileNameValue, nullptr, &type,
                       reinterpret_cast<BYTE*>(path), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return "";
  }
  // The size that the query returns may count a stored terminator, so the length is taken from the
  // text within that size.
  return std::string(path, text::BoundedLength(path, size));
}

int ListModules() {
  char modulesPath[kPathBufferSize];
  text::Format(modulesPath, sizeof(modulesPath), "%s\\%s\\%s", kTraceRootKey, kTraceDebugKey,
               kTraceModulesKey);
  UniqueKey modules;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, modulesPath, 0, KEY_READ, modules.put()) !=
      ERROR_SUCCESS) {
    printf("no link module has registered for tracing\n");
    return 0;
  }
  // Walks the subkeys by index until the enumeration reports anything but success, which at the
  // end of the list is the normal way out.
  for (DWORD index = 0;; ++index) {
    char name[kPathBufferSize];
    // The call overwrites length with the length of the name it found, so it must be set to the
    // full buffer size again on each turn.
    DWORD length = sizeof(name);
    if (RegEnumKeyExA(modules.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    UniqueKey key;
    // A subkey that cannot be opened is left out of the list, and the walk goes on with the next
    // index.
    if (RegOpenKeyExA(modules.get(), name, 0, KEY_READ, key.put()) != ERROR_SUCCESS) continue;
    printf("%-20s %-5s  %s\n", name, DescribeSwitch(key.get()).c_str(),
           ReadFileName(key.get()).c_str());
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The viewer.

struct Viewer {
  Options options;
  FILE* log = nullptr;
  dltrace::ModuleNames names;
  // Counted only while exitAfterCloses is set, since the test in Receive stops before the
  // increment otherwise.
  unsigned long closes = 0;
  // Null until the window is created and again after the message loop; ConsoleHandler posts only
  // while it is set.
  HWND window = nullptr;
};

// Shared by the window procedure and the console handler, whose signatures leave no room for a
// context pointer of our own.
Viewer viewer;

void Emit(const std::string& line) {
  printf("%s\n", line.c_str());
  // Flushed per line, so that a reader on a pipe sees each record as it arrives and the log keeps
  // what was printed if the process is ended.
  fflush(stdout);
  if (viewer.log != nullptr) {
    fprintf(viewer.log, "%s\n", line.c_str());
    fflush(viewer.log);
  }
}

void Receive(const COPYDATASTRUCT& data) {
  dltrace::ReceivedRecord record;
  // Other programs can send WM_COPYDATA to this window too; data that does not parse is dropped
  // without a line.
  if (!dltrace::ParseRecord(data.dwData, data.lpData, data.cbData, &record)) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  // NameFor has to see each parsed record, because the call also stores the name on opening and
  // forgets it on closing.
  Emit(dltrace::FormatRecordLine(now, viewer.names.NameFor(record), record));
  // With a limit of 2, the first closing record raises closes to 1 and nothing happens; the second
  // raises it to 2 and ends the viewer.
  if (record.kind == kTraceKindClose && viewer.options.exitAfterCloses != 0 &&
      ++viewer.closes >= viewer.options.exitAfterCloses) {
    // Posted rather than destroying the window here, so that the sender of the current WM_COPYDATA
    // gets its answer first.
    PostMessageA(viewer.window, WM_CLOSE, 0, 0);
  }
}

// All ways to stop meet in WM_DESTROY: the timer destroys the window directly, while a posted
// WM_CLOSE reaches DefWindowProcA, which destroys it. The quit message then ends the loop in
// RunViewer.
LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COPYDATA:
      // The sender's data is valid only while this message is handled, so Receive copies what it
      // needs before returning.
      if (lParam != 0) Receive(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      return TRUE;
    case WM_TIMER:
      if (wParam == kTimeoutTimer) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// Ctrl+C and the console's close button end the viewer through its window.
BOOL WINAPI ConsoleHandler(DWORD) {
  // The system calls this handler on a thread of its own, and a window can be destroyed only by
  // the thread that created it, hence the posted message.
  if (viewer.window != nullptr) PostMessageA(viewer.window, WM_CLOSE, 0, 0);
  // TRUE marks the event as handled; on Ctrl+C the default handler would otherwise end the process
  // before the loop finishes.
  return TRUE;
}

int RunViewer(const Options& options) {
  // Looks for the same class name that the modules search for, since a search by class yields a
  // single window and a second viewer would compete for the records.
  if (FindWindowA(kTraceWindowClass, nullptr) != nullptr) {
    fprintf(stderr, "dltrace: a trace viewer is running already\n");
    return 1;
  }
  viewer.options = options;
  if (!options.logFile.empty()) {
    viewer.log = fopen(options.logFile.c_str(), "a");
    if (viewer.log == nullptr) {
      fprintf(stderr, "dltrace: cannot open the log file %s\n", options.logFile.c_str());
      return 1;
    }
  }
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = ViewerProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kTraceWindowClass;
  if (RegisterClassA(&windowClass) == 0) {
    fprintf(stderr, "dltrace: cannot register the window class\n");
    return 1;
  }
  // A hidden top-level window: the modules find it by its class.
  viewer.window = CreateWindowExA(0, kTraceWindowClass, "Docklyn link trace", WS_OVERLAPPED, 0, 0,
                                  0, 0, nullptr, nullptr, instance, nullptr);
  if (viewer.window == nullptr) {
    fprintf(stderr, "dltrace: cannot create the viewer window\n");
    return 1;
  }
  if (options.timeoutSeconds != 0) {
    // The largest accepted count, 2147482, gives 2147482000 milliseconds, which still fits the
    // timer's range.
    SetTimer(viewer.window, kTimeoutTimer, options.timeoutSeconds * 1000, nullptr);
  }
  SetConsoleCtrlHandler(ConsoleHandler, TRUE);
  fprintf(stderr, "dltrace: waiting for trace records\n");

  MSG message;
  // GetMessageA returns 0 for the quit message and -1 on an error; testing for more than 0 ends
  // the loop in both cases.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // Cleared so that a late Ctrl+C does not post to a window that is gone.
  viewer.window = nullptr;
  if (viewer.log != nullptr) fclose(viewer.log);
  return 0;
}

}  // namespace

// Exit codes: 0 for success, 1 when a command or the viewer fails, 2 for bad arguments. Requested
// help goes to stdout, while the usage after an error goes to stderr.
int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    fputs(kUsage, stderr);
    return 2;
  }
  switch (options.command) {
    case Command::kHelp: fputs(kUsage, stdout); return 0;
    case Command::kList: return ListModules();
    case Command::kEnable: return SetSwitch(options.moduleName, 1);
    case Command::kDisable: return SetSwitch(options.moduleName, 0);
    case Command::kView: break;
  }
  return RunViewer(options);
}

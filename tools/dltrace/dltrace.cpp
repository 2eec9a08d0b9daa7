// dltrace: the trace viewer of the link modules. It opens the window that a
// module's trace channel looks for and prints one line per record it
// receives; it also switches a module's trace on or off.
//
//   dltrace [--log FILE] [--exit-after-close N] [--timeout SECONDS]
//   dltrace --enable NAME | --disable NAME | --forget NAME | --list | --help | --version
#include "frame/platform.h"

#include <optional>

#include "devkit/registry_lists.h"
#include "devkit/tool_cli.h"

#include "frame/bounded_text.h"
#include "frame/link_frame.h"
#include "frame/trace.h"
#include "frame/unique_handle.h"
#include "tools/dltrace/trace_lines.h"

namespace {

constexpr char kUsage[] =
    "usage: dltrace [--log FILE] [--exit-after-close N] [--timeout SECONDS]\n"
    "       dltrace --enable NAME | --disable NAME | --forget NAME | --list\n"
    "       dltrace --help | --version\n"
    "\n"
    "Without a command, dltrace receives the trace records of the link modules\n"
    "and prints one line per record: time, module, process id, kind\n"
    "(open/line/close) and text.\n"
    "  --log FILE            also append the lines to FILE\n"
    "  --exit-after-close N  stop after N closing records\n"
    "  --timeout SECONDS     stop after SECONDS seconds\n"
    "  --enable NAME         switch the trace of module NAME on (\"SendMessages\" 1);\n"
    "                        NAME is a module that registered itself (--list) or\n"
    "                        ocrrelay, in any letter case\n"
    "  --disable NAME        switch it off (\"SendMessages\" 0)\n"
    "  --forget NAME         remove the key of a registered module\n"
    "  --list                list the registered modules and their switches\n"
    "A module reads its switch, and looks for the viewer, when it starts. The\n"
    "switches are under HKEY_LOCAL_MACHINE: --enable, --disable and --forget need\n"
    "an administrator on Windows.\n"
    "exit codes: 0 done, 1 the registry could not be written or a viewer runs\n"
    "already, 2 bad usage (an unknown option or module name)\n";

constexpr UINT_PTR kTimeoutTimer = 1;

enum class Command { kView, kEnable, kDisable, kForget, kList };

// The defaults run the viewer without any limit. moduleName is filled only together with kEnable
// or kDisable.
struct Options {
  Command command = Command::kView;
  std::string moduleName;
  std::string logFile;
  unsigned long exitAfterCloses = 0;  // 0: never
  unsigned long timeoutSeconds = 0;   // 0: never
};

// The command line; nullopt when the parse ended the program, with its code.
std::optional<Options> ParseOptions(int argc, char** argv, int* exitCode) {
  Options options;
  std::string enable, disable, forget;
  bool list = false;
  CLI::App app("dltrace");
  auto* enableOption = app.add_option("--enable", enable);
  auto* disableOption = app.add_option("--disable", disable);
  auto* forgetOption = app.add_option("--forget", forget);
  auto* listOption = app.add_flag("--list", list);
  auto* logOption = app.add_option("--log", options.logFile);
  auto* closesOption = app.add_option("--exit-after-close", options.exitAfterCloses)
                           ->check(CLI::Range(1ul, 0x7FFFFFFFul / 1000));
  auto* timeoutOption = app.add_option("--timeout", options.timeoutSeconds)
                            ->check(CLI::Range(1ul, 0x7FFFFFFFul / 1000));
  std::vector<CLI::Option*> commands = {enableOption, disableOption, forgetOption, listOption};
  for (CLI::Option* command : commands) {
    for (CLI::Option* other : commands) {
      if (other != command) command->excludes(other);
    }
    for (CLI::Option* viewing : {logOption, closesOption, timeoutOption}) command->excludes(viewing);
  }
  const devkit::CommandLineOutcome parsed =
      devkit::ParseToolCommandLine(app, devkit::ArgumentsOf(argc, argv), "dltrace", kUsage);
  *exitCode = parsed.exitCode;
  if (!parsed.proceed) return std::nullopt;
  if (enableOption->count() != 0) options = {Command::kEnable, enable, {}, 0, 0};
  if (disableOption->count() != 0) options = {Command::kDisable, disable, {}, 0, 0};
  if (forgetOption->count() != 0) options = {Command::kForget, forget, {}, 0, 0};
  if (list) options.command = Command::kList;
  return options;
}

// ---------------------------------------------------------------------------
// The switch commands.

// The modules' trace keys: HKLM\SOFTWARE\Brightmoor\Docklyn\LinkDebug\Modules.
std::string ModulesKeyPath() {
  char path[kPathBufferSize];
  text::Format(path, sizeof(path), "%s\\%s\\%s", kTraceRootKey, kTraceDebugKey,
               kTraceModulesKey);
  return path;
}

// The names of the modules that registered themselves for tracing.
std::vector<std::string> RegisteredModules() {
  UniqueKey modules;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ModulesKeyPath().c_str(), 0, KEY_READ, modules.put()) !=
      ERROR_SUCCESS) {
    return {};
  }
  return devkit::SubkeyNames(modules.get());
}

// The modules that trace (profrelay writes no trace).
constexpr const char* kTracingModules[] = {"ocrrelay"};

// The module name as its key spells it: a registered module's own name or a
// tracing module's, matched in any letter case; nullopt (with the reason
// said) for any other name. knownToo: also take a tracing module that has
// not registered yet.
std::optional<std::string> ResolveModuleName(const std::string& name, bool knownToo) {
  for (const std::string& registered : RegisteredModules()) {
    if (lstrcmpiA(registered.c_str(), name.c_str()) == 0) return registered;
  }
  if (knownToo) {
    for (const char* known : kTracingModules) {
      if (lstrcmpiA(known, name.c_str()) == 0) return std::string(known);
    }
  }
  if (lstrcmpiA(name.c_str(), "profrelay") == 0) {
    fprintf(stderr, "dltrace: profrelay writes no trace (use dllink for it)\n");
  } else {
    fprintf(stderr,
            "dltrace: \"%s\" is no registered module%s (dltrace --list shows the registered "
            "ones; a module is named without its .dll)\n",
            name.c_str(), knownToo ? " nor ocrrelay" : "");
  }
  return std::nullopt;
}

bool ModuleKey(const std::string& name, char (&path)[kPathBufferSize]) {
  if (!TraceModuleKeyPath(name.c_str(), path, sizeof(path))) {
    fprintf(stderr, "dltrace: \"%s\" is not a module name\n", name.c_str());
    return false;
  }
  return true;
}

int SetSwitch(const std::string& given, DWORD on) {
  std::optional<std::string> resolved = ResolveModuleName(given, true);
  if (!resolved) return devkit::kExitUsage;
  const std::string& name = *resolved;
  char path[kPathBufferSize];
  if (!ModuleKey(name, path)) return devkit::kExitUsage;
  UniqueKey key;
  LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_SET_VALUE, nullptr, key.put(), nullptr);
  if (status == ERROR_SUCCESS) {
    status = RegSetValueExA(key.get(), kTraceSendMessagesValue, 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&on), sizeof(on));
  }
  if (status != ERROR_SUCCESS) {
    fprintf(stderr, "dltrace: cannot write HKLM\\%s (error %ld)\n", path, status);
    return 1;
  }
  printf("trace of %s switched %s; it takes effect when the module next starts\n", name.c_str(),
         on ? "on" : "off");
  return 0;
}

int ForgetModule(const std::string& given) {
  std::optional<std::string> resolved = ResolveModuleName(given, false);
  if (!resolved) return devkit::kExitUsage;
  char path[kPathBufferSize];
  if (!ModuleKey(*resolved, path)) return devkit::kExitUsage;
  LONG status = RegDeleteTreeA(HKEY_LOCAL_MACHINE, path);
  if (status != ERROR_SUCCESS) {
    fprintf(stderr, "dltrace: cannot remove HKLM\\%s (error %ld)\n", path, status);
    return 1;
  }
  printf("removed the trace key of %s (HKLM\\%s); the module registers again on its next "
         "load\n",
         resolved->c_str(), path);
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
  const std::vector<std::string> names = RegisteredModules();
  if (names.empty()) {
    printf("no link module has registered for tracing\n");
    return 0;
  }
  for (const std::string& name : names) {
    std::string path = ModulesKeyPath();
    path += '\\';
    path += name;
    UniqueKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
      continue;
    }
    printf("%-20s %-5s  %s\n", name.c_str(), DescribeSwitch(key.get()).c_str(),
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

int main(int argc, char** argv) {
  int exitCode = 0;
  std::optional<Options> options = ParseOptions(argc, argv, &exitCode);
  if (!options) return exitCode;
  switch (options->command) {
    case Command::kList: return ListModules();
    case Command::kEnable: return SetSwitch(options->moduleName, 1);
    case Command::kDisable: return SetSwitch(options->moduleName, 0);
    case Command::kForget: return ForgetModule(options->moduleName);
    case Command::kView: break;
  }
  return RunViewer(*options);
}

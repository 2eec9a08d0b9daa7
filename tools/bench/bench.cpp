// bench: how long the host waits for the link modules, each figure against
// a baseline measured in the same process in the same run (module and
// baseline alternate, sample by sample, so the machine's noise falls on
// both). Loads bin/ocrrelay.dll and bin/profrelay.dll through hostsim, as
// demohost does, and prints one table:
//   - start-up (DOCKLINK_Initialize + DOCKLINK_Uninitialize) with N saved
//     definitions against the bare link of bare_link.h, and the slope of
//     both per definition;
//   - the flag-word capability request against an empty call through the
//     same kind of pointer, the icon requests against LoadImageA of the
//     same icon resource;
//   - a whole send against its unavoidable file and host calls;
//   - the longest single call of each module on the host's thread in the
//     scenarios that make it longest (the most definitions, a 64 MiB OCR
//     output, the watch's look over 100 sends), as time beyond the calls it
//     cannot avoid;
//   - the edit check's stamp of a 1 KB, 1 MB and 64 MiB file against a bare
//     ReadFile of it;
//   - with the trace off, the trace lines that reached a viewer and the
//     calls that would send one (0 is right), and the cost of a trace point.
//
//   bench [--quick]     (--quick: a shorter run with fewer repetitions)
//
// Everything it writes (host location values, the trace switch, saved
// definitions, VEVAZAZ.INI, temporary files) is removed or put back.
#include "frame/platform.h"

#include <cmath>
#include <optional>

#include "catalog/app_locator.h"
#include "catalog/registry_helpers.h"
#include "devkit/host_location.h"
#include "devkit/host_names.h"
#include "devkit/import_patch.h"
#include "devkit/module_export.h"
#include "devkit/tool_cli.h"
#include "devkit/paths.h"
#include "devkit/scoped_registry.h"
#include "devkit/scratch_files.h"
#include "devkit/timer_recorder.h"
#include "frame/link_frame.h"
#include "frame/trace.h"
#include "frame/unique_handle.h"
#include "hostsim/hostsim_api.h"
#include "icons/icon_text.h"
#include "send/file_time.h"
#include "tools/bench/bare_link.h"

namespace {

using devkit::kSavedDefinitionsKey;
using devkit::kWatchNotification;

constexpr char kTraceModuleKey[] = "SOFTWARE\\Brightmoor\\Docklyn\\LinkDebug\\Modules\\ocrrelay";
constexpr uint32_t kOwnIcon = 201;
// Three-character definition names: 255 of them (4 bytes each with the
// terminator, and the list's final zero) are the most that fit both modules'
// 1024-byte name lists.
constexpr int kMostDefinitions = 255;
constexpr int kDefinitionCounts[] = {0, 1, 10, 50, kMostDefinitions};

bool quick = false;

__attribute__((format(printf, 1, 2))) void Out(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  fputs(line, stdout);
}

using devkit::Export;

// ---------------------------------------------------------------------------
// Timing.

double Microseconds() {
  static const double frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1e6 / frequency;
}

struct Stat {
  double median = 0;
  double min = 0;
};

Stat Summarise(std::vector<double> samples) {
  Stat stat;
  if (samples.empty()) return stat;
  std::sort(samples.begin(), samples.end());
  size_t n = samples.size();
  stat.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  stat.min = samples.front();
  return stat;
}

struct Measured {
  int reps = 0;
  int batch = 1;
  Stat subject;
  Stat baseline;
};

using Step = std::function<void()>;
const Step kNothing = [] {};

// reps pairs of one subject sample and one baseline sample; which of the
// two goes first alternates.
void Alternate(int reps, const Step& subjectSample, const Step& baselineSample) {
  for (int rep = 0; rep < reps; ++rep) {
    if (rep % 2 == 0) {
      subjectSample();
      baselineSample();
    } else {
      baselineSample();
      subjectSample();
    }
  }
}

// Runs subject and baseline alternately (which goes first alternates too),
// each sample a batch of calls timed as one, per call. `after` runs
// untimed after each batch (clean-up of a send). The number of samples
// follows the time budget within [minReps, maxReps]; a batch lasts at
// least about 200 µs.
Measured Compare(const Step& subject, const Step& baseline, double budgetSeconds, int minReps,
                 int maxReps, const Step& afterSubject = kNothing,
                 const Step& afterBaseline = kNothing, bool batched = true) {
  if (quick) {
    budgetSeconds /= 5;
    maxReps = std::max(minReps, maxReps / 5);
  }
  auto once = [](const Step& step, const Step& after) {
    double start = Microseconds();
    step();
    double took = Microseconds() - start;
    after();
    return took;
  };
  for (int i = 0; i < 2; ++i) {
    once(subject, afterSubject);
    once(baseline, afterBaseline);
  }
  double a = once(subject, afterSubject);
  double b = once(baseline, afterBaseline);
  Measured result;
  if (batched) {
    double shorter = std::max(std::min(a, b), 0.05);
    result.batch = static_cast<int>(std::clamp(200.0 / shorter, 1.0, 20000.0));
  }
  double pair = (a + b) * result.batch;
  result.reps =
      static_cast<int>(std::clamp(budgetSeconds * 1e6 / std::max(pair, 1.0), double(minReps),
                                  double(maxReps)));
  std::vector<double> subjectSamples, baselineSamples;
  auto sample = [&](const Step& step, const Step& after, std::vector<double>& into) {
    double start = Microseconds();
    for (int i = 0; i < result.batch; ++i) step();
    into.push_back((Microseconds() - start) / result.batch);
    after();
  };
  Alternate(
      result.reps, [&] { sample(subject, afterSubject, subjectSamples); },
      [&] { sample(baseline, afterBaseline, baselineSamples); });
  result.subject = Summarise(subjectSamples);
  result.baseline = Summarise(baselineSamples);
  return result;
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

// A target is a bound on the median ratio.
std::string Verdict(double ratio, double limit) {
  if (limit <= 0) return "";
  char text[64];
  snprintf(text, sizeof(text), "<= %.2f %s", limit, ratio <= limit ? "met" : "MISSED");
  return text;
}

void Header() {
  Out("%-42s %5s %10s %10s %10s %10s %7s %7s  %s\n", "", "reps", "median", "min", "base med",
      "base min", "ratio", "r(min)", "target (median ratio)");
}

// One row under Header(): the figures, then the target and whether it is met.
void FiguresRow(const std::string& label, const Measured& m, const std::string& target) {
  Out("%-42s %5d %10.3f %10.3f %10.3f %10.3f %7.3f %7.3f  %s\n", label.c_str(), m.reps,
      m.subject.median, m.subject.min, m.baseline.median, m.baseline.min,
      Ratio(m.subject.median, m.baseline.median), Ratio(m.subject.min, m.baseline.min),
      target.c_str());
}

void Row(const std::string& label, const Measured& m, double limit = 0) {
  FiguresRow(label, m, Verdict(Ratio(m.subject.median, m.baseline.median), limit));
}

// A row whose target is a bound on the time beyond the baseline (the calls
// the step cannot avoid): the difference of the medians, in milliseconds.
void ExcessRow(const std::string& label, const Measured& m, double limitMs) {
  double excessMs = (m.subject.median - m.baseline.median) / 1000;
  char target[96];
  snprintf(target, sizeof(target), "%.2f ms beyond; <= %.0f ms %s", excessMs, limitMs,
           excessMs <= limitMs ? "met" : "MISSED");
  FiguresRow(label, m, target);
}

// For a step that needs its own untimed preparation each time (files to
// look at, processes that ended): `prepare` runs, then `step` is timed once;
// subject and baseline alternate, which goes first alternating too.
Measured ComparePrepared(const Step& prepareSubject, const Step& subject,
                         const Step& prepareBaseline, const Step& baseline, int reps) {
  if (quick) reps = std::max(3, reps / 3);
  auto once = [](const Step& prepare, const Step& step, std::vector<double>& into) {
    prepare();
    double start = Microseconds();
    step();
    into.push_back(Microseconds() - start);
  };
  std::vector<double> subjectSamples, baselineSamples, warmUp;
  once(prepareSubject, subject, warmUp);
  once(prepareBaseline, baseline, warmUp);
  Alternate(
      reps, [&] { once(prepareSubject, subject, subjectSamples); },
      [&] { once(prepareBaseline, baseline, baselineSamples); });
  Measured result;
  result.reps = reps;
  result.subject = Summarise(subjectSamples);
  result.baseline = Summarise(baselineSamples);
  return result;
}

// The host's thread may be held this long by one call beyond the system
// calls the call cannot avoid: one frame of the desktop.
constexpr double kLongestCallMs = 16;

// Least-squares slope of y over x.
double Slope(const std::vector<double>& x, const std::vector<double>& y) {
  double n = static_cast<double>(x.size()), sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    sxy += x[i] * y[i];
  }
  double d = n * sxx - sx * sx;
  return d != 0 ? (n * sxy - sx * sy) / d : 0;
}

// ---------------------------------------------------------------------------
// What the modules see around them.

int WINAPI QuietMessageBox(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

// A window of the trace viewer's class that counts the records it is sent.
class CountingViewer {
 public:
  CountingViewer() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Proc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kTraceWindowClass;
    RegisterClassA(&windowClass);
    window_ = CreateWindowExA(0, kTraceWindowClass, "bench viewer", WS_OVERLAPPED, 0, 0, 0, 0,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  ~CountingViewer() {
    if (window_ != nullptr) DestroyWindow(window_);
    UnregisterClassA(kTraceWindowClass, GetModuleHandleA(nullptr));
  }
  bool valid() const { return window_ != nullptr; }
  static inline int lines = 0;  // records of kind "line"

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM word, LPARAM data) {
    if (message == WM_COPYDATA) {
      if (word == kTraceKindLine) ++lines;
      return TRUE;
    }
    return DefWindowProcA(window, message, word, data);
  }
  HWND window_ = nullptr;
};

// The module's own calls that would send a trace line.
int sendCalls = 0;
using SendMessageTimeoutAFn = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM, UINT, UINT,
                                               PDWORD_PTR);
SendMessageTimeoutAFn originalSendMessageTimeout = nullptr;
LRESULT WINAPI CountingSendMessageTimeout(HWND window, UINT message, WPARAM word, LPARAM data,
                                          UINT flags, UINT timeout, PDWORD_PTR result) {
  if (message == WM_COPYDATA) ++sendCalls;
  return originalSendMessageTimeout(window, message, word, data, flags, timeout, result);
}

// Saved definitions for ocrrelay: subkeys of kSavedDefinitionsKey.
std::string DefinitionName(int n) {
  char name[8];
  snprintf(name, sizeof(name), "%03d", n);
  return name;
}

void WriteRegistryDefinition(int n) {
  std::string path = std::string(kSavedDefinitionsKey) + "\\" + DefinitionName(n);
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  char noun[32];
  snprintf(noun, sizeof(noun), "Bench link %03d", n);
  char icon[16];
  snprintf(icon, sizeof(icon), "%u", kOwnIcon);
  const std::pair<const char*, const char*> values[] = {
      {"noun", noun}, {"exe_name", "notepad.exe"}, {"dir_type", "1"}, {"icon", icon}};
  for (const auto& [name, value] : values) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>(strlen(value) + 1));
  }
  RegCloseKey(key);
}

// VEVAZAZ.INI for profrelay with the first `count` links, written whole.
void WriteProfileDefinitions(const std::string& path, int count) {
  std::string text = "[IniTextLink]\r\n";
  char line[160];
  for (int n = 0; n < count; ++n) {
    snprintf(line, sizeof(line), "%03d=1\r\n", n);
    text.append(line);
  }
  for (int n = 0; n < count; ++n) {
    snprintf(line, sizeof(line),
             "[%03d]\r\nnoun=Bench link %03d\r\nexe_name=notepad.exe\r\ndir_type=1\r\n"
             "icon=%u\r\n",
             n, n, kOwnIcon);
    text.append(line);
  }
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfileFile);
  if (FILE* file = fopen(path.c_str(), "wb")) {
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
  }
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfileFile);
}

struct Module {
  const char* fileName;
  bare::Flavour flavour;
  UniqueModule handle;
  DocklinkInitializeFn initialize = nullptr;
  DocklinkUninitializeFn uninitialize = nullptr;
  DocklinkGetCapsFn getCaps = nullptr;
  DocklinkSendFn send = nullptr;
  DocklinkGetFn get = nullptr;

  bool Load(const std::string& directory) {
    handle.reset(LoadLibraryA((directory + "\\" + fileName).c_str()));
    if (!handle) return false;
    initialize = Export<DocklinkInitializeFn>(handle.get(), "DOCKLINK_Initialize");
    uninitialize = Export<DocklinkUninitializeFn>(handle.get(), "DOCKLINK_Uninitialize");
    getCaps = Export<DocklinkGetCapsFn>(handle.get(), "DOCKLINK_GetCaps");
    send = Export<DocklinkSendFn>(handle.get(), "DOCKLINK_Send");
    get = Export<DocklinkGetFn>(handle.get(), "DOCKLINK_Get");
    return initialize && uninitialize && getCaps && send && get;
  }
  bare::Setup BareSetup() const { return bare::Setup{flavour, handle.get(), kTraceModuleKey}; }
};

uint32_t HostServiceCalls() {
  HostSimStats stats{};
  HostSim_GetStats(&stats);
  return stats.serviceCalls;
}

// The host's log is cleared between samples, so it never fills.
const Step kClearHostLog = [] { HostSim_ClearServiceCalls(); };

// The byte positions of the host calls logged since the last clear.
std::string HostCallSequence() {
  std::string sequence;
  for (uint32_t i = 0; i < HostSim_GetServiceCallCount(); ++i) {
    HostSimServiceCall call{};
    if (!HostSim_GetServiceCall(i, &call)) continue;
    char word[16];
    snprintf(word, sizeof(word), "%s%u", sequence.empty() ? "" : " ", call.bytePosition);
    sequence.append(word);
  }
  return sequence;
}

bool showHostCalls = false;

// ---------------------------------------------------------------------------
// Start-up.

struct StartupFigures {
  std::vector<double> n, subject, baseline;
  std::optional<Measured> most;  // N = kMostDefinitions
};

// Start-up of `module` with `count` definitions in place, against the bare
// link; checks first that both give the same services and host calls.
void MeasureStartup(Module& module, int count, StartupFigures& figures) {
  HostSim_Reset();
  uint32_t before = HostServiceCalls();
  int result = module.initialize();
  uint32_t services = HostSim_GetServiceCount();
  module.uninitialize();
  uint32_t moduleCalls = HostServiceCalls() - before;
  std::string moduleSequence = HostCallSequence();
  HostSim_ClearServiceCalls();
  before = HostServiceCalls();
  int bareResult = bare::Initialize(module.BareSetup());
  uint32_t bareServices = HostSim_GetServiceCount();
  bare::Uninitialize();
  uint32_t bareCalls = HostServiceCalls() - before;
  if (showHostCalls && count <= 1) {
    printf("host calls of %s, N=%d:\n  module   %s\n  baseline %s\n", module.fileName, count,
           moduleSequence.c_str(), HostCallSequence().c_str());
  }
  if (result != kLinkOk && count == 0) {
    Out("  N=0   the module does not start without a definition (DOCKLINK_Initialize = %d)\n",
        result);
    return;
  }
  if (result != kLinkOk || bareResult != kLinkOk || services != bareServices) {
    Out("  N=%-3d start-up failed (module %d with %u services, baseline %d with %u)\n", count,
        result, services, bareResult, bareServices);
    return;
  }
  if (moduleCalls != bareCalls) {
    Out("  N=%-3d (the module's host calls differ from the baseline's; see --host-calls)\n",
        count);
  }
  double budget = count >= 50 ? 15.0 : 3.0;
  Measured m = Compare([&] { module.initialize(); module.uninitialize(); },
                       [&] { bare::Initialize(module.BareSetup()); bare::Uninitialize(); },
                       budget, count >= 50 ? 11 : 30, 300, kClearHostLog, kClearHostLog, false);
  char label[96];
  snprintf(label, sizeof(label), "  N=%-3d services %-3u host calls %u/%u", count, services,
           moduleCalls, bareCalls);
  double limit = count == 0 ? 1.30 : count >= 10 ? 1.15 : 0;
  Row(label, m, limit);
  if (count == kMostDefinitions) figures.most = m;
  figures.n.push_back(count);
  figures.subject.push_back(m.subject.median);
  figures.baseline.push_back(m.baseline.median);
}

void ReportSlope(const StartupFigures& figures) {
  if (figures.n.size() < 2) return;
  double a = Slope(figures.n, figures.subject);
  double b = Slope(figures.n, figures.baseline);
  Out("  per definition (least-squares slope of the medians over N): module %.1f us, "
      "baseline %.1f us, ratio %.3f\n",
      a, b, Ratio(a, b));
}

std::optional<Measured> StartupSection(Module& module,
                                       const std::function<void(int)>& writeDefinitions) {
  Out("\n%s start-up: DOCKLINK_Initialize + DOCKLINK_Uninitialize, us per start-up\n"
      "(host calls: the module's / the baseline's, which makes the same ones)\n",
      module.fileName);
  Header();
  StartupFigures figures;
  for (int count : kDefinitionCounts) {
    writeDefinitions(count);
    MeasureStartup(module, count, figures);
  }
  ReportSlope(figures);
  return figures.most;
}

// The host's handle of the first benchmark definition's service (not the
// Any Word Processor service beside it); 0 when there is none.
uint32_t BenchService() {
  for (uint32_t i = 0; i < HostSim_GetServiceCount(); ++i) {
    HostSimService service{};
    if (HostSim_GetService(i, &service) && strncmp(service.displayName, "Bench link", 10) == 0) {
      return service.handle;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Requests of a running link.

uint32_t WINAPI EmptyGetCaps(uint32_t, uint32_t, uint32_t) { return 0; }
DocklinkGetCapsFn volatile emptyGetCaps = EmptyGetCaps;

constexpr uint32_t kRequestNamingNothing = 1;

void RequestSection(Module& module) {
  HostSim_Reset();
  if (module.initialize() != kLinkOk) {
    Out("%s: start-up failed\n", module.fileName);
    return;
  }
  uint32_t handle = BenchService();
  Out("\n%s requests of a service with icon %u, us per call\n", module.fileName, kOwnIcon);
  Header();
  uint32_t out = 0;
  uintptr_t outWord = reinterpret_cast<uintptr_t>(&out);
  Row("  GetCaps(flag word) vs empty call",
      Compare([&] { module.getCaps(handle, kRequestNamingNothing, outWord); },
              [&] { emptyGetCaps(handle, kRequestNamingNothing, outWord); }, 1.0, 100, 400,
              kClearHostLog, kNothing));
  for (uint32_t request : {kIconRequestSmall, kIconRequestLarge}) {
    int width = IconRequestWidth(request);
    char label[64];
    snprintf(label, sizeof(label), "  GetCaps(%u) icon vs LoadImageA %d", request, width);
    Row(label,
        Compare(
            [&] {
              out = 0;
              module.getCaps(handle, request, outWord);
              DestroyIcon(reinterpret_cast<HICON>(static_cast<uintptr_t>(out)));
            },
            [&] {
              DestroyIcon(static_cast<HICON>(LoadImageA(module.handle.get(), MAKEINTRESOURCEA(kOwnIcon),
                                                        IMAGE_ICON, width, width,
                                                        LR_DEFAULTCOLOR)));
            },
            2.0, 100, 400, kClearHostLog, kNothing),
        1.05);
  }
  module.uninitialize();
}

// ---------------------------------------------------------------------------
// The edit check's stamp of a file: time, size and content hash from one
// open, the same source as both modules', built into this program, against
// the reads it cannot do without (a bare ReadFile of the whole file, which
// the cache holds).

struct StampFile {
  const char* label;
  size_t size;
  double limit;  // of the median ratio; 0: none
};
constexpr StampFile kStampFiles[] = {
    {"1 KB", 1u << 10, 0}, {"1 MB", 1u << 20, 1.20}, {"64 MiB", 64u << 20, 1.30}};

// Text of the given size, lines of varied words, as OCR output looks.
std::string OcrLikeText(size_t size) {
  static const char* const kWords[] = {"scanned ", "page ", "of ", "the ", "invoice ",
                                       "Docklyn ", "1997 ", "total\r\n"};
  std::string text;
  text.reserve(size);
  uint32_t state = 12345;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    text += kWords[(state >> 16) % std::size(kWords)];
  }
  text.resize(size);
  return text;
}

void StampSection() {
  devkit::ScratchDirectory directory;
  Out("\nthe edit check's stamp of a file (time, size and content hash; both modules) vs a "
      "bare\nReadFile of the whole file from the cache, us per stamp\n");
  Header();
  for (const StampFile& file : kStampFiles) {
    const std::string path = directory.WriteFile(file.label, OcrLikeText(file.size));
    if (path.empty() || !bare::ReadWholeFile(path.c_str())) {
      Out("  %s: the file could not be written\n", file.label);
      continue;
    }
    char label[64];
    snprintf(label, sizeof(label), "  stamp of %s vs ReadFile", file.label);
    bool large = file.size >= (16u << 20);
    Row(label,
        Compare([&] { TakeFileStamp(path.c_str()); }, [&] { bare::ReadWholeFile(path.c_str()); },
                large ? 4.0 : 2.0, large ? 15 : 50, 400),
        file.limit);
  }
}

// ---------------------------------------------------------------------------
// Sends: the module's DOCKLINK_Send and the watch's looks (the notification
// its timer asks for) against the bare link's calls for the same. The word
// processor's start is simulated; its end is HostSim_EndProcess.

class SendBench {
 public:
  SendBench(Module& module, const std::string& settingsKey) : module_(module) {
    HostSim_Reset();
    HostSim_SetSettingString(settingsKey.c_str(), "OCRVendor", "HostSim OCR");
    HostSim_SetSettingString(settingsKey.c_str(), "DocumentFormat", "ASCII Text");
    ready_ = module.initialize() == kLinkOk;
    HostSim_SetProcessMode(kHostSimProcessSimulated);
    handle_ = BenchService();
    ready_ = ready_ && handle_ != 0 && bare::Initialize(module.BareSetup()) == kLinkOk;
  }
  ~SendBench() {
    bare::Uninitialize();
    module_.uninitialize();
    // A file left behind by a send that failed half-way.
    for (uint32_t i = 0; i < HostSim_GetOcrCallCount(); ++i) {
      HostSimOcrCall call{};
      if (HostSim_GetOcrCall(i, &call)) DeleteFileA(call.targetPath);
    }
    HostSim_Reset();
  }
  SendBench(const SendBench&) = delete;
  SendBench& operator=(const SendBench&) = delete;

  bool ready() const { return ready_; }
  int failures() const { return failures_; }

  // A page whose OCR gives `text`.
  ItemRef AddPage(const std::string& text) {
    HostSimImage page{300, 1, "Bench page", text.c_str()};
    ItemRef item = EmptyItemRef;
    HostSim_AddImage(&page, &item);
    return item;
  }

  // The module's send; its word processor's process word.
  uint32_t ModuleSend(ItemRef item) {
    ItemRef items[1] = {item};
    uint32_t itemsWord = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(items));
    if (module_.send(handle_, itemsWord, 1, 0, 0, 0, 0) != 0) {
      ++failures_;
      return 0;
    }
    HostSimProcess process{};
    HostSim_GetProcess(HostSim_GetProcessCount() - 1, &process);
    return process.processWord;
  }
  // The watch's look: what the module's timer asks the host for.
  void ModuleLook() { module_.get(handle_, kWatchNotification, 0, 0, 0); }

  struct BareSent {
    uint32_t process = 0;
    char path[MAX_PATH] = {};
  };
  BareSent BareSend(ItemRef item) {
    BareSent sent;
    if (bare::Send(item, "HostSim OCR", "ASCII Text", &sent.process, sent.path) != 0) {
      ++failures_;
    }
    return sent;
  }

 private:
  Module& module_;
  uint32_t handle_ = 0;
  bool ready_ = false;
  int failures_ = 0;
};

// A whole send of one page. After each send (untimed) the process ends
// and the watch deletes the file, as after the user closed the program.
void SendSection(Module& module, const std::string& settingsKey) {
  SendBench bench(module, settingsKey);
  if (!bench.ready()) {
    Out("%s: start-up failed\n", module.fileName);
    return;
  }
  ItemRef page = bench.AddPage("A scanned page, recognised.\n");
  uint32_t process = 0;
  SendBench::BareSent bare;
  Out("\n%s whole send of one page (simulated word processor), us per send\n", module.fileName);
  Header();
  Measured m = Compare([&] { process = bench.ModuleSend(page); },
                       [&] { bare = bench.BareSend(page); }, 3.0, 30, 300,
                       [&] {
                         HostSim_EndProcess(process);
                         bench.ModuleLook();
                         HostSim_ClearServiceCalls();
                       },
                       [&] {
                         HostSim_EndProcess(bare.process);
                         bare::FinishSend(bare.process, bare.path);
                         HostSim_ClearServiceCalls();
                       },
                       false);
  Row("  DOCKLINK_Send vs its calls", m, 1.15);
  if (bench.failures() != 0) Out("  (%d sends failed)\n", bench.failures());
}

// The longest single calls a module makes on the host's thread, in the
// scenarios that make them longest, each as time beyond the calls it cannot
// avoid: a start-up with the most definitions (measured above), a send
// whose OCR output is 64 MiB and the look that finishes its file, and the
// watch's look over 100 sends whose word processors run, or have all ended.
constexpr size_t kLargeOutput = 64u << 20;
constexpr int kTrackedSends = 100;

void LongestCallsSection(Module& module, const std::string& settingsKey,
                         const std::optional<Measured>& mostDefinitions) {
  Out("\n%s longest single calls on the host's thread, us per call, against the calls\n"
      "each cannot avoid\n",
      module.fileName);
  Header();
  if (mostDefinitions) {
    char label[64];
    snprintf(label, sizeof(label), "  start-up N=%d (both calls)", kMostDefinitions);
    ExcessRow(label, *mostDefinitions, kLongestCallMs);
  }
  SendBench bench(module, settingsKey);
  if (!bench.ready()) {
    Out("%s: start-up failed\n", module.fileName);
    return;
  }
  {
    const ItemRef large = bench.AddPage(OcrLikeText(kLargeOutput));
    uint32_t process = 0;
    SendBench::BareSent bare;
    auto moduleLook = [&] {
      HostSim_EndProcess(process);
      bench.ModuleLook();
      HostSim_ClearServiceCalls();
    };
    auto bareLook = [&] {
      HostSim_EndProcess(bare.process);
      bare::LookEnded(bare.process, bare.path);
      HostSim_ClearServiceCalls();
    };
    ExcessRow("  DOCKLINK_Send, 64 MiB output",
              Compare([&] { process = bench.ModuleSend(large); },
                      [&] { bare = bench.BareSend(large); }, 6.0, 9, 60, moduleLook, bareLook,
                      false),
              kLongestCallMs);
    ExcessRow("  look finishing its file",
              ComparePrepared([&] { process = bench.ModuleSend(large); HostSim_EndProcess(process); },
                              [&] { bench.ModuleLook(); },
                              [&] { bare = bench.BareSend(large); HostSim_EndProcess(bare.process); },
                              [&] { bare::LookEnded(bare.process, bare.path); }, 15),
              kLongestCallMs);
  }
  // 100 sends outstanding. Each preparation first finishes what the last
  // measurement left running, then sends anew.
  const ItemRef page = bench.AddPage("A scanned page, recognised.\n");
  std::vector<uint32_t> processes;
  std::vector<SendBench::BareSent> bareSends;
  auto endModuleSends = [&] {
    for (uint32_t process : processes) HostSim_EndProcess(process);
  };
  auto endBareSends = [&] {
    for (const auto& sent : bareSends) HostSim_EndProcess(sent.process);
  };
  auto finishBareSends = [&] {
    for (const auto& sent : bareSends) bare::LookEnded(sent.process, sent.path);
    bareSends.clear();
  };
  auto moduleSends = [&] {
    endModuleSends();
    bench.ModuleLook();
    HostSim_ClearServiceCalls();
    processes.clear();
    for (int i = 0; i < kTrackedSends; ++i) processes.push_back(bench.ModuleSend(page));
  };
  auto bareSendsAnew = [&] {
    endBareSends();
    finishBareSends();
    HostSim_ClearServiceCalls();
    bareSends.clear();
    for (int i = 0; i < kTrackedSends; ++i) bareSends.push_back(bench.BareSend(page));
  };
  char label[64];
  snprintf(label, sizeof(label), "  look over %d sends, all running", kTrackedSends);
  ExcessRow(label,
            ComparePrepared(moduleSends, [&] { bench.ModuleLook(); }, bareSendsAnew,
                            [&] {
                              for (const auto& sent : bareSends) bare::LookRunning(sent.process);
                            },
                            11),
            kLongestCallMs);
  snprintf(label, sizeof(label), "  look over %d sends, all ended", kTrackedSends);
  ExcessRow(label,
            ComparePrepared([&] { moduleSends(); endModuleSends(); }, [&] { bench.ModuleLook(); },
                            [&] { bareSendsAnew(); endBareSends(); }, finishBareSends, 11),
            kLongestCallMs);
  // Whatever the last preparation left is finished before the link goes.
  endModuleSends();
  bench.ModuleLook();
  // The bare sends were finished by the last timed step.
  if (bench.failures() != 0) Out("  (%d sends failed)\n", bench.failures());
}

// ---------------------------------------------------------------------------
// The trace, switched off.

void WINAPIV EmptyTracePoint(const char*, ...) {}
void(WINAPIV* volatile emptyTracePoint)(const char*, ...) = EmptyTracePoint;

void TraceSection(Module& module, devkit::ScopedRegistryValue& traceSwitch, int countedLines,
                  int countedSends, const std::function<void(int)>& writeDefinitions) {
  Out("\n%s trace, switched off\n", module.fileName);
  Out("  trace lines over every measurement above: %d received by a viewer, %d sent  "
      "(must be 0: %s)\n",
      countedLines, countedSends, countedLines == 0 && countedSends == 0 ? "met" : "MISSED");
  // The counters themselves, with the trace on for one start-up.
  writeDefinitions(10);
  traceSwitch.SetDword(1);
  int linesBefore = CountingViewer::lines;
  HostSim_Reset();
  if (module.initialize() == kLinkOk) module.uninitialize();
  traceSwitch.SetDword(0);
  Out("  (check of the counters: with the trace on, one start-up with N=10 sends %d lines)\n",
      CountingViewer::lines - linesBefore);
  // A trace point as the modules write one, built from the same frame
  // source into this program; its channel is never opened here.
  const char* name = "000";
  Header();
  Row("  trace point (off) vs empty call",
      Compare([&] { TraceLine("Service: %s: ", name); },
              [&] { emptyTracePoint("Service: %s: ", name); }, 1.0, 100, 400));
}

constexpr char kBenchUsage[] =
    "usage: bench [--quick] [--host-calls]\n"
    "  Times both link modules' calls through hostsim against baselines of the\n"
    "  bare calls their work cannot avoid (./scripts/bench runs it pinned).\n"
    "  --quick       a shorter run\n"
    "  --host-calls  list the host calls of one start-up of each module and its\n"
    "                baseline\n"
    "  --version     print the version\n"
    "exit codes: 0 measured, 1 the benchmark could not set up, 2 bad usage\n";

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  CLI::App app("bench");
  app.add_flag("--quick", quick);
  app.add_flag("--host-calls", showHostCalls);
  const devkit::CommandLineOutcome parsed =
      devkit::ParseToolCommandLine(app, devkit::ArgumentsOf(argc, argv), "bench", kBenchUsage);
  if (!parsed.proceed) return parsed.exitCode;
  std::string directory = devkit::ExeDirectory();
  if (devkit::KeyExists(HKEY_LOCAL_MACHINE, kSavedDefinitionsKey)) {
    printf("HKLM\\%s exists: the benchmark writes its own definitions there and will not\n"
           "touch saved ones. Remove the key (a run that was cut short leaves it) and run\n"
           "again. Nothing measured.\n",
           kSavedDefinitionsKey);
    return 1;
  }
  devkit::HostLocationValues hostLocation;
  devkit::ScopedRegistryValue traceSwitch(HKEY_LOCAL_MACHINE, kTraceModuleKey,
                                           kTraceSendMessagesValue);
  if (!hostLocation.Set(directory) ||
      !traceSwitch.SetDword(0)) {
    printf("cannot write the host's registry values\n");
    return 1;
  }

  Out("Benchmark of the link modules through hostsim%s\n", quick ? " (quick run)" : "");
  Out("Times in microseconds are this machine's; the ratios (module / baseline, both measured\n"
      "alternately in this process and run) are what to compare. Each row: median and minimum\n"
      "over its repetitions; a batch of calls is timed as one where a call is short.\n");

  Module ocrrelay{"ocrrelay.dll", bare::Flavour::kOcrRelay, {}};
  Module profrelay{"profrelay.dll", bare::Flavour::kProfRelay, {}};
  if (!ocrrelay.Load(directory) || !profrelay.Load(directory)) {
    printf("cannot load the modules from %s\n", directory.c_str());
    return 1;
  }

  {
    devkit::ScopedImportPatch boxes(ocrrelay.handle.get(), "user32.dll", "MessageBoxA",
                                     reinterpret_cast<void*>(&QuietMessageBox));
    devkit::TimerRecorder timers(ocrrelay.handle.get());
    CountingViewer viewer;
    devkit::ScopedImportPatch sends(ocrrelay.handle.get(), "user32.dll", "SendMessageTimeoutA",
                                     reinterpret_cast<void*>(&CountingSendMessageTimeout));
    originalSendMessageTimeout = reinterpret_cast<SendMessageTimeoutAFn>(sends.original());
    devkit::ScratchKey definitions(HKEY_LOCAL_MACHINE, kSavedDefinitionsKey);
    int written = 0;
    auto writeDefinitions = [&written](int count) {
      for (; written > count; --written) {
        devkit::DeleteKeyTree(HKEY_LOCAL_MACHINE, std::string(kSavedDefinitionsKey) + "\\" +
                                                      DefinitionName(written - 1));
      }
      for (; written < count; ++written) WriteRegistryDefinition(written);
    };
    std::optional<Measured> most = StartupSection(ocrrelay, writeDefinitions);
    writeDefinitions(1);
    RequestSection(ocrrelay);
    SendSection(ocrrelay, DefinitionName(0));
    LongestCallsSection(ocrrelay, DefinitionName(0), most);
    TraceSection(ocrrelay, traceSwitch, CountingViewer::lines, sendCalls, writeDefinitions);
  }

  {
    devkit::ScopedImportPatch boxes(profrelay.handle.get(), "user32.dll", "MessageBoxA",
                                     reinterpret_cast<void*>(&QuietMessageBox));
    devkit::TimerRecorder timers(profrelay.handle.get());
    devkit::ScopedWindowsProfileFile profile(kHostProfileFile);
    std::optional<Measured> most = StartupSection(profrelay, [&profile](int count) {
      WriteProfileDefinitions(profile.path(), count);
    });
    WriteProfileDefinitions(profile.path(), 1);
    RequestSection(profrelay);
    SendSection(profrelay, DefinitionName(0));
    LongestCallsSection(profrelay, DefinitionName(0), most);
    devkit::ScopedImportPatch sends(profrelay.handle.get(), "user32.dll", "SendMessageTimeoutA",
                                     reinterpret_cast<void*>(&CountingSendMessageTimeout));
    Out("\n%s trace: %s\n", profrelay.fileName,
        sends.active() ? "it imports SendMessageTimeoutA (see above for ocrrelay's counts)"
                       : "none (the module imports no call that sends a trace line)");
  }
  StampSection();
  HostSim_Reset();
  ocrrelay.handle.reset();
  profrelay.handle.reset();
  return 0;
}

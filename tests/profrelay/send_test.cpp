// profrelay.dll's send and its process watch, driven as the host drives
// them: items go to a service through DOCKLINK_Send, the watch timer's ticks
// are fired by hand through the timer recorder, and notifications arrive
// through DOCKLINK_Get. The word processors are hostsim's simulated
// processes, ended when a test says so; the temporary directory is the one
// the TEMP variable names (a scratch directory unless a test sets another).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devkit/paths.h"
#include "devkit/scratch_files.h"
#include "devkit/timer_recorder.h"
#include "frame/dialog_ids.h"
#include "hostsim/hostsim_api.h"
#include "tests/kit/caller.h"
#include "tests/kit/case_tables.h"
#include "tests/kit/hosted_link.h"
#include "tests/kit/import_hook.h"

namespace {

using devkit::kAnyWordProcessor;
using devkit::kAsciiText;
using devkit::kDeleteCommand;
using devkit::kHostSimPackage;
using devkit::kLinkListSection;
using devkit::kRtf;
using devkit::kSendCompletedFlag;
using devkit::kWatchNotification;
using testkit::Caller;
using testkit::CallerTrace;
using testkit::NameOfCase;
using testkit::PrintTo;
using testkit::ServiceCalls;
using testkit::ServiceCallsAt;
using testkit::WithCases;

constexpr char kOtherPackage[] = "Other OCR";
// The Any Word Processor's program; hostsim only simulates it, so it need
// not exist (and, not existing, it is never quoted).
constexpr char kWriter[] = "c:\\apps\\writer.exe";
// A defined link whose program is found on Wine's search path.
constexpr char kNotepadSection[] = "DLSendNotepad";
constexpr char kNotepadName[] = "Notepad Link";
constexpr char kNotepad[] = "notepad.exe";
constexpr UINT kWatchInterval = 55000;
// A notification code that is neither the watch's nor the delete command.
constexpr uint32_t kOtherNotification = 77;
constexpr char kCannotLaunch[] = "Cannot launch application";
constexpr char kLinkProblem[] = "Link Problem";
constexpr char kTransferred[] =
    "Docklyn transferred your document to the linked application.\n\n"
    "1) Click anywhere on the launched application and finish working with your document.\n"
    "2) Click this OK button only when you are done with the launched application.";

using devkit::PathExists;
using devkit::FileContents;

// The DOC files of a directory, by name.
std::vector<std::string> DocFiles(const std::string& dir) {
  return devkit::NamesMatching(dir + "\\DOC*");
}

// What a word processor that saves does to the file's stamp: its last
// write moves an hour ahead, so whole seconds differ for certain.
bool SaveInto(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER later{{now.dwLowDateTime, now.dwHighDateTime}};
  later.QuadPart += 3600ull * 10000000ull;
  FILETIME stamp{later.LowPart, later.HighPart};
  BOOL ok = SetFileTime(file, nullptr, nullptr, &stamp);
  CloseHandle(file);
  return ok != FALSE;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The Windows directory's TEMP subdirectory, moved aside for the test's
// lifetime so the test starts from a directory of its own (or none); what
// the test left there goes, and the original comes back.
class ScopedWindowsTemp {
 public:
  ScopedWindowsTemp() {
    char windows[MAX_PATH] = {};
    UINT length = GetWindowsDirectoryA(windows, sizeof(windows));
    if (length == 0 || length >= sizeof(windows)) return;
    path_ = std::string(windows, length) + "\\TEMP";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path_.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FindClose(search);
    // Put back under its own spelling.
    original_ = std::string(windows, length) + "\\" + found.cFileName;
    aside_ = path_ + "." + devkit::UniqueName("dltest-");
    if (!MoveFileA(path_.c_str(), aside_.c_str())) path_.clear();
  }
  ~ScopedWindowsTemp() {
    if (path_.empty()) return;
    for (const std::string& name : DocFiles(path_)) DeleteFileA((path_ + "\\" + name).c_str());
    RemoveDirectoryA(path_.c_str());
    if (!original_.empty()) MoveFileA(aside_.c_str(), original_.c_str());
  }
  ScopedWindowsTemp(const ScopedWindowsTemp&) = delete;
  ScopedWindowsTemp& operator=(const ScopedWindowsTemp&) = delete;

  bool valid() const { return !path_.empty() && !PathExists(path_); }
  // Without a trailing backslash.
  const std::string& path() const { return path_; }
  bool Create() const { return CreateDirectoryA(path_.c_str(), nullptr) != FALSE; }

 private:
  std::string path_;
  std::string original_;
  std::string aside_;
};

// A hidden window that counts the WM_APP messages dispatched to it; what it
// was posted and nobody dispatched is dropped when it goes.
class CountingWindow {
 public:
  CountingWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Proc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kClassName;
    RegisterClassA(&windowClass);
    window_ = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    dispatched_ = 0;
  }
  ~CountingWindow() {
    Drain();
    DestroyWindow(window_);
  }
  CountingWindow(const CountingWindow&) = delete;
  CountingWindow& operator=(const CountingWindow&) = delete;

  HWND window() const { return window_; }
  bool Post() const { return PostMessageA(window_, WM_APP, 0, 0) != FALSE; }
  static int dispatched() { return dispatched_; }
  // Removes the window's waiting WM_APP messages without dispatching them;
  // how many there were.
  int Drain() const {
    int waiting = 0;
    MSG message;
    while (PeekMessageA(&message, window_, WM_APP, WM_APP, PM_REMOVE)) ++waiting;
    return waiting;
  }

 private:
  static constexpr char kClassName[] = "DLSendCountingWindow";
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
      ++dispatched_;
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
  static inline int dispatched_ = 0;
  HWND window_ = nullptr;
};

class ProfRelaySend : public testkit::ProfRelayTest {
 protected:
  void SetUp() override {
    ProfRelayTest::SetUp();
    if (HasFatalFailure()) return;
    HostSim_SetProcessMode(kHostSimProcessSimulated);
    HostSim_SetOcrPackages(testkit::NameList{kHostSimPackage, kOtherPackage}.data());
    HostSim_SetDocumentFormats(kHostSimPackage, testkit::NameList{kAsciiText, kRtf}.data());
    HostSim_SetDocumentFormats(kOtherPackage, testkit::NameList{kAsciiText, kRtf}.data());
    ASSERT_TRUE(temp_.Set(scratch_.path()));
    // Any Word Processor comes only with a listed section; this one gives no
    // service of its own (it has neither noun nor program).
    AddLink("DLSendPlaceholder", nullptr, nullptr);
    AnyWordProcessor(kWriter, kHostSimPackage, kAsciiText);
    timers_ = std::make_unique<devkit::TimerRecorder>(link_.module());
    ASSERT_TRUE(timers_->active());
  }
  void TearDown() override {
    if (link_.initialized()) Uninitialize();
    HostSimProcessStats stats{};
    HostSim_GetProcessStats(&stats);
    EXPECT_EQ(stats.released, 0u) << "profrelay releases no process word";
    EXPECT_EQ(stats.badReleases, 0u);
    timers_.reset();
    ProfRelayTest::TearDown();
  }

  // The Any Word Processor's settings, read when the link starts.
  void AnyWordProcessor(const char* program, const char* package, const char* format) {
    SetSetting(kLinkListSection, "WordProcessor", program);
    SetSetting(kLinkListSection, "OCRVendor", package);
    SetSetting(kLinkListSection, "DocumentFormat", format);
  }
  // A defined link to notepad.exe, with its settings.
  void AddNotepadLink(const char* package = kHostSimPackage, const char* format = kAsciiText,
                      const char* section = kNotepadSection, const char* name = kNotepadName,
                      std::initializer_list<testkit::ProfileEntry> more = {}) {
    AddLink(section, name, kNotepad, more);
    SetSetting(section, "OCRVendor", package);
    SetSetting(section, "DocumentFormat", format);
  }
  void Start(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    ASSERT_EQ(Initialize(), 0);
    any_ = ServiceNamed(kAnyWordProcessor);
    ASSERT_NE(any_, 0u);
  }
  uint32_t SendPage(uint32_t service) { return Send(service, {Image()}); }

  std::string TempPath(const std::string& name) const { return scratch_.path() + "\\" + name; }
  HostSimOcrCall LastOcr(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    HostSimOcrCall call{};
    uint32_t count = HostSim_GetOcrCallCount();
    EXPECT_GT(count, 0u);
    if (count > 0) HostSim_GetOcrCall(count - 1, &call);
    return call;
  }
  HostSimProcess LastProcess(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    HostSimProcess process{};
    uint32_t count = HostSim_GetProcessCount();
    EXPECT_GT(count, 0u);
    if (count > 0) HostSim_GetProcess(count - 1, &process);
    return process;
  }
  // How often the link called the host service at this byte position.
  size_t CallsOf(uint32_t position) { return ServiceCallsAt(position).size(); }
  // The one watch timer that was set; 0 when there is not exactly one.
  UINT_PTR WatchTimer(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    const auto& set = timers_->timers();
    EXPECT_EQ(set.size(), 1u);
    return set.size() == 1 ? set[0].id : 0;
  }
  bool WatchRuns() { return !timers_->Live().empty(); }
  void Poll(uint32_t service = 0) { Notify(service ? service : any_, kWatchNotification); }

  devkit::ScopedEnvironmentVariable temp_{"TEMP"};
  devkit::ScopedEnvironmentVariable tmp_{"TMP"};
  std::unique_ptr<devkit::TimerRecorder> timers_;
  uint32_t any_ = 0;
};

struct ServiceSendCase {
  const char* name;
  bool definedLink;  // else the Any Word Processor
  const char* package;
  const char* format;
  const char* program;  // as the command line starts
  const char* firstFile;
  const char* secondFile;
};

const ServiceSendCase kServiceSendCases[] = {
    {"Any Word Processor, second package, RTF", false, kOtherPackage, kRtf, kWriter,
     "DOC0001.rtf", "DOC0002.rtf"},
    {"defined link found on the search path", true, kHostSimPackage, kAsciiText, kNotepad,
     "DOC0001.Tex", "DOC0002.Tex"},
};

using ServiceSend = WithCases<ProfRelaySend, ServiceSendCase>;

TEST_P(ServiceSend, StartsTheWordProcessorOnItsOcrFile) {
  const ServiceSendCase& c = GetParam();
  if (c.definedLink) {
    AddNotepadLink(c.package, c.format);
  } else {
    AnyWordProcessor(kWriter, c.package, c.format);
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  const uint32_t service = c.definedLink ? ServiceNamed(kNotepadName) : any_;
  ASSERT_NE(service, 0u);
  const std::string path = TempPath(c.firstFile);

  EXPECT_EQ(Flags(service) & kSendCompletedFlag, 0u);
  EXPECT_EQ(SendPage(service), 0u);
  EXPECT_TRUE(Boxes().empty());
  ASSERT_EQ(HostSim_GetOcrCallCount(), 1u);
  HostSimOcrCall ocr = LastOcr();
  EXPECT_STREQ(ocr.ocrPackage, c.package);
  EXPECT_STREQ(ocr.documentFormat, c.format);
  EXPECT_EQ(ocr.targetPath, path);
  EXPECT_EQ(ocr.itemCount, 1u);
  EXPECT_TRUE(PathExists(path));
  ASSERT_EQ(HostSim_GetProcessCount(), 1u);
  HostSimProcess process = LastProcess();
  EXPECT_EQ(process.commandLine, std::string(c.program) + " " + path);
  EXPECT_EQ(process.mode, 5u);
  EXPECT_EQ(process.word, 0u);
  EXPECT_NE(Flags(service) & kSendCompletedFlag, 0u);

  ASSERT_EQ(timers_->timers().size(), 1u);
  const devkit::RecordedTimer timer = timers_->timers()[0];
  EXPECT_EQ(timer.window, nullptr);
  EXPECT_EQ(timer.interval, kWatchInterval);
  EXPECT_NE(timer.callback, nullptr);
  EXPECT_TRUE(timer.live);

  // A second send while the first word processor runs: its own file, and
  // the running timer serves it too.
  EXPECT_EQ(SendPage(service), 0u);
  EXPECT_EQ(LastOcr().targetPath, TempPath(c.secondFile));
  EXPECT_EQ(timers_->timers().size(), 1u);
  EXPECT_TRUE(PathExists(path));
}

INSTANTIATE_TEST_SUITE_P(ProfRelaySend, ServiceSend, ::testing::ValuesIn(kServiceSendCases),
                         NameOfCase());

// Where the file goes: TEMP as it is when it starts with a drive, the
// system's temporary path when it does not, and the Windows directory's
// TEMP when it is missing or empty.
enum Temp { kDrivePath, kDrivePathWithBackslash, kNoDrive, kMissing, kEmpty, kMissingNoDir };

struct TempVariableCase {
  const char* name;
  Temp temp;
};

const TempVariableCase kTempVariableCases[] = {
    {"drive path", kDrivePath},
    {"drive path ending in a backslash", kDrivePathWithBackslash},
    {"no colon as its second character", kNoDrive},
    {"missing", kMissing},
    {"empty", kEmpty},
    {"missing, Windows TEMP created", kMissingNoDir},
};

// TMP names a directory of its own; the Windows directory's TEMP is set
// aside until the case has ended.
class TempVariable : public ProfRelaySend, public ::testing::WithParamInterface<TempVariableCase> {
 protected:
  devkit::ScratchDirectory systemTemp_;
  std::optional<ScopedWindowsTemp> windowsTemp_;
};

TEST_P(TempVariable, NamesTheTemporaryDirectory) {
  const TempVariableCase& c = GetParam();
  ASSERT_TRUE(systemTemp_.valid());
  ASSERT_TRUE(tmp_.Set(systemTemp_.path()));
  std::string dir;
  switch (c.temp) {
    case kDrivePath:
      dir = scratch_.path();
      ASSERT_TRUE(temp_.Set(dir));
      break;
    case kDrivePathWithBackslash:
      dir = scratch_.path();
      ASSERT_TRUE(temp_.Set(dir + "\\"));
      break;
    case kNoDrive:
      dir = systemTemp_.path();
      ASSERT_TRUE(temp_.Set("DLTEST-NO-DRIVE\\temp"));
      break;
    case kMissing:
    case kEmpty:
    case kMissingNoDir:
      windowsTemp_.emplace();
      ASSERT_TRUE(windowsTemp_->valid());
      dir = windowsTemp_->path();
      if (c.temp != kMissingNoDir) {
        ASSERT_TRUE(windowsTemp_->Create());
      }
      ASSERT_TRUE(c.temp == kEmpty ? temp_.SetEmpty() : temp_.Remove());
      break;
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string path = dir + "\\DOC0001.Tex";

  EXPECT_EQ(SendPage(any_), 0u);
  EXPECT_EQ(LastOcr().targetPath, path);
  EXPECT_TRUE(PathExists(path));
  EXPECT_EQ(LastProcess().commandLine, std::string(kWriter) + " " + path);
  if (c.temp != kDrivePath && c.temp != kDrivePathWithBackslash) {
    EXPECT_TRUE(DocFiles(scratch_.path()).empty());
  }
  // Shut-down finishes the record: the unmodified file goes.
  Uninitialize();
  EXPECT_FALSE(PathExists(path));
}

INSTANTIATE_TEST_SUITE_P(ProfRelaySend, TempVariable,
                         ::testing::ValuesIn(kTempVariableCases), NameOfCase());

// A TEMP of a drive and a relative path ("C:docs") names a directory below
// that drive's current directory. The file goes there, and the OCR, the
// word processor and the watch are given its full path, which still names
// the file once the current directory has moved on.
TEST_F(ProfRelaySend, DriveRelativeTemporaryDirectoryIsMadeFull) {
  const std::string drive = scratch_.path().substr(0, 2);
  ASSERT_EQ(drive[1], ':');
  const std::string dir = scratch_.AddDirectory("relative");
  {
    devkit::ScopedCurrentDirectory current(scratch_.path());
    ASSERT_TRUE(current.valid());
    ASSERT_TRUE(temp_.Set(drive + "relative"));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(SendPage(any_), 0u);
  }
  const std::string path = dir + "\\DOC0001.Tex";
  EXPECT_EQ(LastOcr().targetPath, path);
  EXPECT_TRUE(PathExists(path));
  EXPECT_EQ(LastProcess().commandLine, std::string(kWriter) + " " + path);

  ASSERT_TRUE(HostSim_EndProcess(LastProcess().processWord));
  Poll();
  EXPECT_FALSE(PathExists(path));
}

// A full path of up to 259 characters works whatever its length (the file
// calls are not held to 128); one that would be longer is refused before
// anything is made.
struct LongTemporaryDirectoryCase {
  const char* name;
  size_t dirLength;  // the TEMP value; the file path is 12 characters longer
  uint32_t result;
};

const LongTemporaryDirectoryCase kLongTemporaryDirectoryCases[] = {
    {"150 characters", 150, 0},
    {"247 characters", 247, 0},  // the file path has 259 characters
    {"248 characters", 248, 2},
    {"300 characters", 300, 2},  // not even a directory the system can make
};

using LongTemporaryDirectory = WithCases<ProfRelaySend, LongTemporaryDirectoryCase>;

TEST_P(LongTemporaryDirectory, WorksUntilTheFilePathIsTooLong) {
  const LongTemporaryDirectoryCase& c = GetParam();
  const size_t base = scratch_.path().size() + 1;
  ASSERT_LT(base, c.dirLength);
  const std::string dir = scratch_.Path(std::string(c.dirLength - base, 'd'));
  ASSERT_EQ(dir.size(), c.dirLength);
  if (c.dirLength < MAX_PATH) {
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  }
  ASSERT_TRUE(temp_.Set(dir));
  ASSERT_NO_FATAL_FAILURE(Start());

  EXPECT_EQ(SendPage(any_), c.result);
  EXPECT_TRUE(Boxes().empty());
  if (c.result == 0) {
    const std::string path = dir + "\\DOC0001.Tex";
    EXPECT_EQ(LastOcr().targetPath, path);
    EXPECT_TRUE(PathExists(path));
    EXPECT_EQ(LastProcess().commandLine, std::string(kWriter) + " " + path);
  } else {
    EXPECT_EQ(HostSim_GetOcrCallCount(), 0u);
    EXPECT_EQ(HostSim_GetProcessCount(), 0u);
    EXPECT_TRUE(timers_->timers().empty());
  }
  if (c.dirLength < MAX_PATH) {
    EXPECT_EQ(DocFiles(dir).size(), c.result == 0 ? 1u : 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(ProfRelaySend, LongTemporaryDirectory,
                         ::testing::ValuesIn(kLongTemporaryDirectoryCases), NameOfCase());

struct ExtensionCase {
  const char* name;
  const char* format;
  const char* fileName;
};

const ExtensionCase kExtensionCases[] = {
    {"rtf", kRtf, "DOC0001.rtf"},
    {"ascii text", kAsciiText, "DOC0001.Tex"},
    {"only separators", ".,;-=()[]{} ", "DOC0001.tmp"},
    {"empty", "", "DOC0001.tmp"},
};

using Extension = WithCases<ProfRelaySend, ExtensionCase>;

TEST_P(Extension, IsTheFormatsLastTokenCutToThreeCharacters) {
  const ExtensionCase& c = GetParam();
  // The only format the host offers, so the service takes it whatever
  // the settings file holds.
  HostSim_SetDocumentFormats(kHostSimPackage, testkit::NameList{c.format}.data());
  AnyWordProcessor(kWriter, kHostSimPackage, c.format);
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(SendPage(any_), 0u);
  HostSimOcrCall ocr = LastOcr();
  EXPECT_STREQ(ocr.documentFormat, c.format);
  EXPECT_EQ(ocr.targetPath, TempPath(c.fileName));
}

INSTANTIATE_TEST_SUITE_P(ProfRelaySend, Extension, ::testing::ValuesIn(kExtensionCases),
                         NameOfCase());

TEST_F(ProfRelaySend, NumberSkipsFilesOfTheSameExtensionOnly) {
  for (const char* name : {"DOC0001.Tex", "DOC0002.Tex", "DOC0003.Tex", "DOC0004.rtf"}) {
    ASSERT_FALSE(scratch_.WriteFile(name, "old").empty());
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(SendPage(any_), 0u);
  EXPECT_EQ(LastOcr().targetPath, TempPath("DOC0004.Tex"));
  for (const char* name : {"DOC0001.Tex", "DOC0002.Tex", "DOC0003.Tex", "DOC0004.rtf"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FileContents(TempPath(name)), "old");
  }
}

TEST_F(ProfRelaySend, NoFreeNumberFailsWithoutTouchingAFile) {
  for (int n = 1; n <= 9999; ++n) {
    char name[16];
    snprintf(name, sizeof(name), "DOC%04d.Tex", n);
    HANDLE file = CreateFileA(TempPath(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
    CloseHandle(file);
  }
  ASSERT_FALSE(scratch_.WriteFile("DOC9999.Tex", "old").empty());
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(SendPage(any_), 2u);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(HostSim_GetOcrCallCount(), 0u);
  EXPECT_EQ(FileContents(TempPath("DOC9999.Tex")), "old");
  EXPECT_EQ(DocFiles(scratch_.path()).size(), 9999u);
  EXPECT_TRUE(timers_->timers().empty());
}

// Every failure: result 2, nothing left in the temporary directory, no
// record to watch and no timer.
enum Fault {
  kPageCancelled,
  kPageNotShown,
  kOcrFails,
  kOcrWritesNothing,
  kStartFails,
  kTempDirMissing,
};

struct FailedDocFileSendCase {
  const char* name;
  Fault fault;
  uint32_t setupRuns;
  uint32_t ocrCalls;
  uint32_t starts;  // tried, failed or not
  bool cannotLaunchBox;
};

const FailedDocFileSendCase kFailedDocFileSendCases[] = {
    {"setup page needed and cancelled", kPageCancelled, 1, 0, 0, false},
    {"setup page needed, host does not show it", kPageNotShown, 1, 0, 0, false},
    {"OCR fails", kOcrFails, 0, 1, 0, false},
    {"OCR succeeds without a file", kOcrWritesNothing, 0, 1, 0, false},
    {"word processor does not start", kStartFails, 0, 1, 1, true},
    {"temporary directory does not exist", kTempDirMissing, 0, 0, 0, false},
};

using FailedDocFileSend = WithCases<ProfRelaySend, FailedDocFileSendCase>;

TEST_P(FailedDocFileSend, LeavesNothingBehind) {
  const FailedDocFileSendCase& c = GetParam();
  switch (c.fault) {
    case kPageCancelled:
      AnyWordProcessor("", kHostSimPackage, kAsciiText);
      HostSim_SetSetupPageDefaultCommand(IDCANCEL);
      break;
    case kPageNotShown:
      AnyWordProcessor("", kHostSimPackage, kAsciiText);
      HostSim_SetRunServiceSetup(kHostSimRunSetupAnswerOnly, 0);
      break;
    case kOcrFails:
      HostSim_SetOcrFails(1);
      break;
    case kOcrWritesNothing:  // the OCR's file is redirected once the link has started
      break;
    case kStartFails:
      HostSim_SetProcessMode(kHostSimProcessFailStart);
      break;
    case kTempDirMissing:
      ASSERT_TRUE(temp_.Set(scratch_.Path("no such dir")));
      break;
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  HostSim_ClearServiceCalls();
  // An OCR that reports success without making the file: hostsim's OCR
  // writes what it makes for a DOC file into another file instead.
  const std::string ocrElsewhere = scratch_.Path("recognised elsewhere.txt");
  using CreateFileHook = testkit::ImportHook<HANDLE(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES,
                                                    DWORD, DWORD, HANDLE)>;
  std::optional<CreateFileHook> ocrRedirect;
  if (c.fault == kOcrWritesNothing) {
    ocrRedirect.emplace(GetModuleHandleA("ZEZIROD3.DLL"), "kernel32.dll", "CreateFileA",
                        [&ocrElsewhere](CreateFileHook::Function original, LPCSTR path,
                                        DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                        DWORD disposition, DWORD flags, HANDLE templateFile) {
                          if (path != nullptr && strstr(path, "\\DOC") != nullptr) {
                            path = ocrElsewhere.c_str();
                          }
                          return original(path, access, share, security, disposition, flags,
                                          templateFile);
                        });
    ASSERT_TRUE(ocrRedirect->active());
  }

  EXPECT_EQ(SendPage(any_), 2u);
  ocrRedirect.reset();
  EXPECT_EQ(CallsOf(kHostRunServiceSetupAt), c.setupRuns);
  EXPECT_EQ(HostSim_GetOcrCallCount(), c.ocrCalls);
  EXPECT_EQ(HostSim_GetProcessCount(), c.starts);
  if (c.fault == kOcrWritesNothing) {
    EXPECT_TRUE(PathExists(ocrElsewhere));
  }
  if (c.cannotLaunchBox) {
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, kCannotLaunch);
    EXPECT_EQ(Boxes()[0].caption, kLinkProblem);
    EXPECT_EQ(Boxes()[0].owner, nullptr);
    EXPECT_EQ(Boxes()[0].style, static_cast<UINT>(MB_TASKMODAL | MB_ICONEXCLAMATION | MB_OK));
  } else {
    EXPECT_TRUE(Boxes().empty());
  }
  EXPECT_TRUE(DocFiles(scratch_.path()).empty());
  EXPECT_EQ(Flags(any_) & kSendCompletedFlag, 0u);
  EXPECT_TRUE(timers_->timers().empty());
  // No record: a poll has no process to ask about.
  HostSim_ClearServiceCalls();
  Poll();
  EXPECT_EQ(CallsOf(kHostIsProcessRunningAt), 0u);
}

INSTANTIATE_TEST_SUITE_P(ProfRelaySend, FailedDocFileSend,
                         ::testing::ValuesIn(kFailedDocFileSendCases), NameOfCase());

// The setup page's script: the program field gets a text, the page is
// confirmed, and then a message is posted that waits in the queue once the
// page's own loop has ended.
struct TypedPageInput {
  const char* typed;
  const CountingWindow* window;
};
void WINAPI TypeProgramAndConfirm(HWND page, uint32_t, void* data) {
  auto* input = static_cast<TypedPageInput*>(data);
  SetDlgItemTextA(page, IDC_WORD_PROCESSOR, input->typed);
  SendMessageA(page, WM_COMMAND, IDOK, 0);
  input->window->Post();
}

// A service without a word processor has its setup page run first, and the
// send goes on with what the page left. Messages that wait in the queue
// after the page are dispatched before the send returns; a send without the
// page leaves the queue alone.
struct MissingWordProcessorCase {
  const char* name;
  const char* stored;       // the word processor before the send
  const char* typed;        // what the page's program field is given; null: no page
  const char* commandStart; // the command line up to the file
};

const MissingWordProcessorCase kMissingWordProcessorCases[] = {
    {"page leaves a program", "", "c:\\apps\\typed.exe", "c:\\apps\\typed.exe "},
    {"page leaves the program empty", "", "", " "},
    {"program stored, no page", kWriter, nullptr, "c:\\apps\\writer.exe "},
};

using MissingWordProcessor = WithCases<ProfRelaySend, MissingWordProcessorCase>;

TEST_P(MissingWordProcessor, RunsTheSetupPageFirst) {
  const MissingWordProcessorCase& c = GetParam();
  CountingWindow window;
  ASSERT_NE(window.window(), nullptr);
  TypedPageInput input{c.typed, &window};
  HostSim_SetSetupPageScript(TypeProgramAndConfirm, &input);
  AnyWordProcessor(c.stored, kHostSimPackage, kAsciiText);
  ASSERT_NO_FATAL_FAILURE(Start());
  if (c.typed == nullptr) {
    ASSERT_TRUE(window.Post());
  }
  HostSim_ClearServiceCalls();

  EXPECT_EQ(SendPage(any_), 0u);
  HostSimSetupPageStats page{};
  HostSim_GetSetupPageStats(&page);
  EXPECT_EQ(page.pagesShown, c.typed ? 1u : 0u);
  EXPECT_EQ(CallsOf(kHostRunServiceSetupAt), c.typed ? 1u : 0u);
  for (const HostSimServiceCall& call : ServiceCallsAt(kHostRunServiceSetupAt)) {
    EXPECT_EQ(call.words[0], any_);
  }
  EXPECT_EQ(LastProcess().commandLine, c.commandStart + TempPath("DOC0001.Tex"));
  if (c.typed != nullptr) {
    EXPECT_EQ(CountingWindow::dispatched(), 1);
    EXPECT_EQ(window.Drain(), 0);
  } else {
    EXPECT_EQ(CountingWindow::dispatched(), 0);
    EXPECT_EQ(window.Drain(), 1);
  }
  HostSim_SetSetupPageScript(nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(ProfRelaySend, MissingWordProcessor,
                         ::testing::ValuesIn(kMissingWordProcessorCases), NameOfCase());

// A message whose handling posts the next one keeps the queue from ever
// being empty: the send still returns, after a bounded number of them.
int endlessHandled = 0;

LRESULT CALLBACK RepostEachMessage(HWND window, UINT message, WPARAM word, LPARAM data) {
  if (message != WM_APP) return DefWindowProcA(window, message, word, data);
  ++endlessHandled;
  PostMessageA(window, WM_APP, 0, 0);
  return 0;
}

TEST_F(ProfRelaySend, EndlessMessagesAfterTheSetupPageDoNotHoldTheSend) {
  int& handled = endlessHandled;
  handled = 0;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = RepostEachMessage;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "DLSendEndlessWindow";
  RegisterClassA(&windowClass);
  HWND endless = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(endless, nullptr);
  struct EndlessPageScript {
    static void WINAPI Run(HWND page, uint32_t, void* window) {
      SetDlgItemTextA(page, IDC_WORD_PROCESSOR, "c:\\apps\\typed.exe");
      SendMessageA(page, WM_COMMAND, IDOK, 0);
      PostMessageA(static_cast<HWND>(window), WM_APP, 0, 0);
    }
  };
  HostSim_SetSetupPageScript(EndlessPageScript::Run, endless);
  AnyWordProcessor("", kHostSimPackage, kAsciiText);
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(SendPage(any_), 0u);
  EXPECT_GT(handled, 0);
  EXPECT_LE(handled, 10000);
  HostSim_SetSetupPageScript(nullptr, nullptr);
  DestroyWindow(endless);
  MSG message;
  while (PeekMessageA(&message, nullptr, WM_APP, WM_APP, PM_REMOVE)) {
  }
  UnregisterClassA(windowClass.lpszClassName, GetModuleHandleA(nullptr));
}

// A word processor that has ended before the send asks: the user is told to
// finish in it first, the send counts as done, and the next poll finishes
// its record.
struct WordProcessorEndedAtOnceCase {
  const char* name;
  bool definedLink;
  bool saved;
};

const WordProcessorEndedAtOnceCase kWordProcessorEndedAtOnceCases[] = {
    {"Any Word Processor, file not saved", false, false},
    {"defined link, file saved into", true, true},
};

using WordProcessorEndedAtOnce = WithCases<ProfRelaySend, WordProcessorEndedAtOnceCase>;

TEST_P(WordProcessorEndedAtOnce, IsToldAndFinishedByTheNextPoll) {
  const WordProcessorEndedAtOnceCase& c = GetParam();
  if (c.definedLink) AddNotepadLink();
  ASSERT_NO_FATAL_FAILURE(Start());
  const uint32_t service = c.definedLink ? ServiceNamed(kNotepadName) : any_;
  ASSERT_NE(service, 0u);
  HostSim_SetProcessRunningAnswer(0, 0);
  const std::string path = TempPath("DOC0001.Tex");

  EXPECT_EQ(SendPage(service), 0u);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, kTransferred);
  EXPECT_EQ(Boxes()[0].caption, c.definedLink ? kNotepadName : kAnyWordProcessor);
  EXPECT_EQ(Boxes()[0].owner, nullptr);
  EXPECT_EQ(Boxes()[0].style, static_cast<UINT>(MB_TASKMODAL | MB_ICONINFORMATION));
  EXPECT_NE(Flags(service) & kSendCompletedFlag, 0u);
  EXPECT_TRUE(PathExists(path));
  EXPECT_TRUE(WatchRuns());

  if (c.saved) {
    ASSERT_TRUE(SaveInto(path));
  }
  Poll();
  EXPECT_EQ(PathExists(path), c.saved);
}

INSTANTIATE_TEST_SUITE_P(ProfRelaySend, WordProcessorEndedAtOnce,
                         ::testing::ValuesIn(kWordProcessorEndedAtOnceCases), NameOfCase());

// One word processor's whole watch: ticks ask the host to notify the head
// service, each kWatchNotification polls, and the timer stops one poll after
// the last record went.
TEST_F(ProfRelaySend, WatchTimerPollsUntilTheLastRecordIsFinished) {
  AddNotepadLink();
  ASSERT_NO_FATAL_FAILURE(Start());
  const uint32_t link = ServiceNamed(kNotepadName);
  ASSERT_NE(link, 0u);
  ASSERT_EQ(SendPage(link), 0u);
  const std::string path = TempPath("DOC0001.Tex");
  const uint32_t process = LastProcess().processWord;
  const UINT_PTR timer = WatchTimer();
  ASSERT_NE(timer, 0u);

  // A tick: the head service is asked about (the Any Word Processor's), and
  // the notification it brings polls the running word processor.
  HostSim_ClearServiceCalls();
  uint32_t notifies = HostSim_GetNotifyCallCount();
  ASSERT_TRUE(timers_->Fire(timer));
  ASSERT_EQ(HostSim_GetNotifyCallCount(), notifies + 1);
  HostSimNotifyCall call{};
  HostSim_GetNotifyCall(notifies, &call);
  EXPECT_EQ(call.serviceHandle, any_);
  EXPECT_EQ(call.word, 0u);
  EXPECT_EQ(call.delivered, 1u);
  EXPECT_EQ(CallsOf(kHostIsProcessRunningAt), 1u);
  EXPECT_TRUE(PathExists(path));
  EXPECT_TRUE(WatchRuns());

  // Other codes poll nothing and, while a record exists, leave the timer.
  HostSim_ClearServiceCalls();
  Notify(link, kOtherNotification);
  EXPECT_EQ(CallsOf(kHostIsProcessRunningAt), 0u);
  EXPECT_TRUE(WatchRuns());
  ASSERT_TRUE(HostSim_EndProcess(process));
  Notify(any_, kOtherNotification);
  EXPECT_TRUE(PathExists(path));
  EXPECT_TRUE(WatchRuns());

  // The poll after the end finishes the record; the timer runs on until a
  // poll finds no record at all.
  ASSERT_TRUE(timers_->Fire(timer));
  EXPECT_FALSE(PathExists(path));
  EXPECT_TRUE(WatchRuns());
  EXPECT_TRUE(timers_->kills().empty());
  ASSERT_TRUE(timers_->Fire(timer));
  ASSERT_EQ(timers_->kills().size(), 1u);
  EXPECT_EQ(timers_->kills()[0].window, nullptr);
  EXPECT_EQ(timers_->kills()[0].id, timer);
  EXPECT_FALSE(WatchRuns());

  // The next send starts a new timer.
  ASSERT_EQ(SendPage(link), 0u);
  ASSERT_EQ(timers_->timers().size(), 2u);
  EXPECT_TRUE(timers_->timers()[1].live);
  EXPECT_EQ(timers_->timers()[1].window, nullptr);
  EXPECT_EQ(timers_->timers()[1].interval, kWatchInterval);
}

// A record is finished by the first poll after its process ended: its file
// goes unless it was saved into; a file the user removed is no reason to
// keep the record.
enum Meanwhile { kNothing, kSaved, kRemoved };

struct EndedWordProcessorCase {
  const char* name;
  Meanwhile meanwhile;
  bool kept;
};

const EndedWordProcessorCase kEndedWordProcessorCases[] = {
    {"left as it was", kNothing, false},
    {"saved into", kSaved, true},
    {"removed", kRemoved, false},
};

using EndedWordProcessor = WithCases<ProfRelaySend, EndedWordProcessorCase>;

TEST_P(EndedWordProcessor, FileGoesUnlessSavedInto) {
  const EndedWordProcessorCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(SendPage(any_), 0u);
  const std::string path = TempPath("DOC0001.Tex");
  const uint32_t process = LastProcess().processWord;
  if (c.meanwhile == kSaved) {
    ASSERT_TRUE(SaveInto(path));
  }
  if (c.meanwhile == kRemoved) {
    ASSERT_TRUE(DeleteFileA(path.c_str()));
  }
  Poll();
  EXPECT_EQ(PathExists(path), c.meanwhile != kRemoved);

  ASSERT_TRUE(HostSim_EndProcess(process));
  Poll();
  EXPECT_EQ(PathExists(path), c.kept);
  EXPECT_TRUE(WatchRuns());
  Poll();
  EXPECT_FALSE(WatchRuns());
}

INSTANTIATE_TEST_SUITE_P(ProfRelaySend, EndedWordProcessor,
                         ::testing::ValuesIn(kEndedWordProcessorCases), NameOfCase());

// A record that gets no host memory for its path cannot delete the file
// later: the file goes at once, and the record still waits for its process.
TEST_F(ProfRelaySend, RecordWithoutHostMemoryDeletesItsFileAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Start());
  HostSimMemoryStats before{};
  HostSim_GetMemoryStats(&before);
  HostSim_FailAllocations(1, 1);
  EXPECT_EQ(SendPage(any_), 0u);
  HostSimMemoryStats after{};
  HostSim_GetMemoryStats(&after);
  EXPECT_EQ(after.failedAllocations, before.failedAllocations + 1);
  EXPECT_FALSE(PathExists(TempPath("DOC0001.Tex")));
  EXPECT_TRUE(WatchRuns());

  Poll();
  EXPECT_TRUE(WatchRuns());
  ASSERT_TRUE(HostSim_EndProcess(LastProcess().processWord));
  Poll();
  Poll();
  EXPECT_FALSE(WatchRuns());
  HostSim_GetMemoryStats(&after);
  EXPECT_EQ(after.badFrees, 0u);
}

// Each service polls its own records: ending one word processor finishes
// only its own file, whichever service started it.
struct RecordsCase {
  const char* name;
  bool endDefinedLinks;
};

const RecordsCase kRecordsCases[] = {
    {"the defined link's word processor ends", true},
    {"the Any Word Processor's word processor ends", false},
};

using Records = WithCases<ProfRelaySend, RecordsCase>;

TEST_P(Records, ArePerService) {
  const RecordsCase& c = GetParam();
  AddNotepadLink();
  ASSERT_NO_FATAL_FAILURE(Start());
  const uint32_t link = ServiceNamed(kNotepadName);
  ASSERT_NE(link, 0u);
  ASSERT_EQ(SendPage(any_), 0u);
  const uint32_t anyProcess = LastProcess().processWord;
  ASSERT_EQ(SendPage(link), 0u);
  const uint32_t linkProcess = LastProcess().processWord;
  ASSERT_NE(anyProcess, linkProcess);
  const std::string anyFile = TempPath("DOC0001.Tex");
  const std::string linkFile = TempPath("DOC0002.Tex");

  ASSERT_TRUE(HostSim_EndProcess(c.endDefinedLinks ? linkProcess : anyProcess));
  Poll(link);
  EXPECT_EQ(PathExists(anyFile), c.endDefinedLinks);
  EXPECT_EQ(PathExists(linkFile), !c.endDefinedLinks);
  Poll(link);
  EXPECT_TRUE(WatchRuns());
}

INSTANTIATE_TEST_SUITE_P(ProfRelaySend, Records, ::testing::ValuesIn(kRecordsCases), NameOfCase());

// Deleting a user-made link finishes its records at once, running or not;
// the watch stops when no other service has a record.
struct DeletedLinkCase {
  const char* name;
  bool otherRecord;  // the Any Word Processor also has a file watched
};

const DeletedLinkCase kDeletedLinkCases[] = {
    {"only the deleted link watched", false},
    {"another service still watched", true},
};

using DeletedLink = WithCases<ProfRelaySend, DeletedLinkCase>;

TEST_P(DeletedLink, RunningWordProcessorLosesItsFileAtOnce) {
  const DeletedLinkCase& c = GetParam();
  AddNotepadLink(kHostSimPackage, kRtf, "DLSendSnapLink", "My SnapLink",
                 {{"CreatedBySnapLink", "1"}});
  ASSERT_NO_FATAL_FAILURE(Start());
  const uint32_t link = ServiceNamed("My SnapLink");
  ASSERT_NE(link, 0u);
  ASSERT_EQ(SendPage(link), 0u);
  const std::string linkFile = TempPath("DOC0001.rtf");
  const std::string anyFile = TempPath("DOC0001.Tex");
  if (c.otherRecord) {
    ASSERT_EQ(SendPage(any_), 0u);
  }
  ASSERT_TRUE(WatchRuns());

  link_.boxes().Answer(IDYES);
  Notify(link, kDeleteCommand);
  EXPECT_EQ(ServiceNamed("My SnapLink"), 0u);
  EXPECT_FALSE(PathExists(linkFile));
  EXPECT_EQ(PathExists(anyFile), c.otherRecord);
  EXPECT_EQ(WatchRuns(), c.otherRecord);
}

INSTANTIATE_TEST_SUITE_P(ProfRelaySend, DeletedLink, ::testing::ValuesIn(kDeletedLinkCases),
                         NameOfCase());

// Shut-down finishes every record without asking the processes: unmodified
// files go, saved ones stay, and the timer is killed.
TEST_F(ProfRelaySend, ShutDownFinishesEveryRecord) {
  AddNotepadLink();
  ASSERT_NO_FATAL_FAILURE(Start());
  const uint32_t link = ServiceNamed(kNotepadName);
  ASSERT_EQ(SendPage(any_), 0u);
  ASSERT_EQ(SendPage(any_), 0u);
  ASSERT_EQ(SendPage(link), 0u);
  const UINT_PTR timer = WatchTimer();
  const std::string kept = TempPath("DOC0002.Tex");
  ASSERT_TRUE(SaveInto(kept));
  HostSim_ClearServiceCalls();

  Uninitialize();  // also: no service and no memory block left in the host
  EXPECT_FALSE(PathExists(TempPath("DOC0001.Tex")));
  EXPECT_TRUE(PathExists(kept));
  EXPECT_FALSE(PathExists(TempPath("DOC0003.Tex")));
  EXPECT_EQ(CallsOf(kHostIsProcessRunningAt), 0u);
  ASSERT_EQ(timers_->kills().size(), 1u);
  EXPECT_EQ(timers_->kills()[0].window, nullptr);
  EXPECT_EQ(timers_->kills()[0].id, timer);
  EXPECT_FALSE(WatchRuns());
}

// "<program> <file>": a program that exists and holds a blank is quoted,
// and so is a file path with a blank.
enum Kind { kProgramExists, kProgramMissing, kTempWithBlank };

struct BlanksCase {
  const char* name;
  Kind kind;
};

const BlanksCase kBlanksCases[] = {
    {"existing program with a blank", kProgramExists},
    {"missing program with a blank", kProgramMissing},
    {"temporary directory with a blank", kTempWithBlank},
};

using Blanks = WithCases<ProfRelaySend, BlanksCase>;

TEST_P(Blanks, InTheProgramOrTheFileAreQuoted) {
  const BlanksCase& c = GetParam();
  std::string program = kWriter;
  std::string programPart = kWriter;
  std::string dir = scratch_.path();
  if (c.kind == kProgramExists) {
    program = scratch_.Copy("with blank\\writer.exe", devkit::BinPath("fixture_wordproc.exe"));
    ASSERT_FALSE(program.empty());
    programPart = Quoted(program);
  } else if (c.kind == kProgramMissing) {
    program = scratch_.Path("no such dir\\writer.exe");
    programPart = program;
  } else {
    dir = scratch_.AddDirectory("temp dir");
    ASSERT_TRUE(temp_.Set(dir));
  }
  AnyWordProcessor(program.c_str(), kHostSimPackage, kAsciiText);
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string path = dir + "\\DOC0001.Tex";
  const std::string filePart = c.kind == kTempWithBlank ? Quoted(path) : path;

  EXPECT_EQ(SendPage(any_), 0u);
  EXPECT_EQ(LastOcr().targetPath, path);
  EXPECT_EQ(LastProcess().commandLine, programPart + " " + filePart);
}

INSTANTIATE_TEST_SUITE_P(ProfRelaySend, Blanks, ::testing::ValuesIn(kBlanksCases), NameOfCase());

// While a send is under way from the start of its word processor on, a
// tick asks for no notification and a kWatchNotification polls nothing. The
// test calls back from inside the send twice: from hostsim's process start
// and from the ended-at-once box. An earlier record whose process has ended
// shows whether a poll ran: it would lose its file.
struct InSendProbe {
  std::function<void()> run;
  bool ran = false;
  void RunOnce() {
    if (ran) return;
    ran = true;
    run();
  }
};

void WINAPI ProbeInsideHost(uint32_t, void* data) { static_cast<InSendProbe*>(data)->RunOnce(); }

enum Where { kProcessStart, kEndedAtOnceBox };

struct DuringASendCase {
  const char* name;
  Where where;
};

const DuringASendCase kDuringASendCases[] = {
    {"while the word processor starts", kProcessStart},
    {"while the ended-at-once box is up", kEndedAtOnceBox},
};

using DuringASend = WithCases<ProfRelaySend, DuringASendCase>;

TEST_P(DuringASend, TicksAndNotificationsDoNotPoll) {
  const DuringASendCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(SendPage(any_), 0u);
  const std::string earlier = TempPath("DOC0001.Tex");
  ASSERT_TRUE(HostSim_EndProcess(LastProcess().processWord));
  const UINT_PTR timer = WatchTimer();

  uint32_t tickNotifies = 0;
  bool earlierKept = false;
  InSendProbe inSend;
  inSend.run = [&] {
    uint32_t before = HostSim_GetNotifyCallCount();
    timers_->Fire(timer);
    tickNotifies = HostSim_GetNotifyCallCount() - before;
    Poll();
    earlierKept = PathExists(earlier);
  };
  using BoxHook = testkit::ImportHook<int(HWND, LPCSTR, LPCSTR, UINT)>;
  std::optional<BoxHook> boxHook;
  if (c.where == kProcessStart) {
    HostSim_SetCallback(kHostSimInStartProcess, ProbeInsideHost, &inSend);
  } else {
    HostSim_SetProcessRunningAnswer(0, 0);
    boxHook.emplace(
        link_.module(), "user32.dll", "MessageBoxA",
        [&inSend](BoxHook::Function recorded, HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
          inSend.RunOnce();
          return recorded(owner, text, caption, style);
        });
    ASSERT_TRUE(boxHook->active());
  }

  EXPECT_EQ(SendPage(any_), 0u);
  boxHook.reset();
  HostSim_SetCallback(kHostSimInStartProcess, nullptr, nullptr);
  EXPECT_TRUE(inSend.ran);
  EXPECT_EQ(tickNotifies, 0u);
  EXPECT_TRUE(earlierKept);
  EXPECT_TRUE(WatchRuns());
  // Once the send is over, the same notification polls.
  Poll();
  EXPECT_FALSE(PathExists(earlier));
}

INSTANTIATE_TEST_SUITE_P(ProfRelaySend, DuringASend, ::testing::ValuesIn(kDuringASendCases),
                         NameOfCase());

}  // namespace

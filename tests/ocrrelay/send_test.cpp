// ocrrelay.dll's send as the host sets it off: the Any Word Processor
// service of a link without saved definitions gets items through
// DOCKLINK_Send. The temporary directory is a scratch directory of the test
// (TMP), processes are hostsim's simulated ones, the tracker's timer is
// recorded, and every box is recorded instead of shown.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "devkit/scratch_files.h"
#include "devkit/timer_recorder.h"
#include "hostsim/hostsim_api.h"
#include "tests/kit/caller.h"
#include "tests/kit/case_tables.h"
#include "tests/kit/hosted_link.h"
#include "tests/kit/import_hook.h"
#include "tests/ocrrelay/trace_viewer.h"

namespace {

constexpr char kWordProcessor[] = "c:\\apps\\writer.exe";
constexpr char kCannotLaunch[] = "Cannot launch application";
constexpr char kNotBlackAndWhite[] =
    "At least one of the image types is not supported.\nOCR requires a black & white (1 bit) "
    "document.";

using devkit::kAnyWordProcessorKey;
using devkit::kAsciiText;
using devkit::kHostSimPackage;
using devkit::kMakersPackage;
using devkit::kRtf;
using devkit::kSendCompletedFlag;
using devkit::kWatchNotification;
using devkit::PathExists;
using testkit::Caller;
using testkit::CallerTrace;
using testkit::NameOfCase;
using testkit::PrintTo;
using testkit::WithCases;

// The OCR files in a directory, by name.
std::vector<std::string> OcrFiles(const std::string& dir) {
  return devkit::NamesMatching(dir + "\\OCR*");
}

// The Any Word Processor service's host settings, read when it is created.
void Settings(const char* wordProcessor, const char* package, const char* format) {
  HostSim_SetSettingString(kAnyWordProcessorKey, "WordProcessor", wordProcessor);
  HostSim_SetSettingString(kAnyWordProcessorKey, "OCRVendor", package);
  HostSim_SetSettingString(kAnyWordProcessorKey, "DocumentFormat", format);
}

class OcrRelaySend : public testkit::OcrRelayTest {
 protected:
  void SetUp() override {
    OcrRelayTest::SetUp();
    if (HasFatalFailure()) return;
    HostSim_SetProcessMode(kHostSimProcessSimulated);
    ASSERT_TRUE(temp_.Set(scratch_.path()));
    ASSERT_TRUE(viewer_.valid());
    Settings(kWordProcessor, kHostSimPackage, kAsciiText);
  }
  void TearDown() override {
    if (link_.initialized()) Uninitialize();
    timers_.reset();
    OcrRelayTest::TearDown();
  }

  void Start(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    ASSERT_EQ(link_.Initialize(), 0);
    ASSERT_EQ(HostSim_GetServiceCount(), 1u);
    service_ = Services().at(0).handle;
    timers_ = std::make_unique<devkit::TimerRecorder>(link_.module());
    ASSERT_TRUE(timers_->active());
    viewer_.Clear();
  }
  ItemRef Image(uint32_t dpi, uint32_t bpp = 1, const char* text = "page text",
                Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    HostSimImage image{dpi, bpp, "Scan", text};
    ItemRef item{};
    EXPECT_TRUE(HostSim_AddImage(&image, &item));
    return item;
  }
  uint32_t Send(const std::vector<ItemRef>& items) { return HostedLinkTest::Send(service_, items); }
  uint32_t Flags() { return HostedLinkTest::Flags(service_); }
  void Sweep() { Notify(service_, kWatchNotification); }
  std::string TempPath(const std::string& name) { return scratch_.path() + "\\" + name; }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : link_.boxes().boxes()) texts.push_back(box.text);
    return texts;
  }

  // TMP, which GetTempPathA reads first, names the test's own directory.
  devkit::ScopedEnvironmentVariable temp_{"TMP"};
  ocrtest::TraceViewer viewer_{"ocrrelay"};
  std::unique_ptr<devkit::TimerRecorder> timers_;
  uint32_t service_ = 0;
};

struct OcrFileFormatCase {
  const char* name;
  const char* format;
  const char* fileName;
};

const OcrFileFormatCase kOcrFileFormatCases[] = {
    {"ascii text", kAsciiText, "OCR0001.Tex"},
    {"rtf", kRtf, "OCR0001.rtf"},
};

using OcrFileFormat = WithCases<OcrRelaySend, OcrFileFormatCase>;

TEST_P(OcrFileFormat, IsStartedInTheWordProcessorAndSweptAfterwards) {
  const OcrFileFormatCase& c = GetParam();
  Settings(kWordProcessor, kHostSimPackage, c.format);
  Start();
  const std::string path = TempPath(c.fileName);

  EXPECT_EQ(Flags() & kSendCompletedFlag, 0u);
  EXPECT_EQ(Send({Image(300)}), 0u);
  EXPECT_TRUE(link_.boxes().boxes().empty());

  ASSERT_EQ(HostSim_GetOcrCallCount(), 1u);
  HostSimOcrCall ocr{};
  HostSim_GetOcrCall(0, &ocr);
  EXPECT_STREQ(ocr.ocrPackage, kHostSimPackage);
  EXPECT_STREQ(ocr.documentFormat, c.format);
  EXPECT_EQ(ocr.targetPath, path);
  EXPECT_TRUE(PathExists(path));

  ASSERT_EQ(HostSim_GetProcessCount(), 1u);
  HostSimProcess process{};
  HostSim_GetProcess(0, &process);
  EXPECT_EQ(process.commandLine, std::string(kWordProcessor) + " " + path);
  EXPECT_EQ(process.mode, 5u);
  EXPECT_EQ(process.word, 0u);

  char setting[64];
  snprintf(setting, sizeof(setting), "Setting Process 0x%08X for tempfiles:\n",
           static_cast<unsigned>(process.processWord));
  const int given = viewer_.Find(setting);
  EXPECT_GE(given, 0) << viewer_.Joined();
  EXPECT_GT(viewer_.Find("\t\"" + path + "\"\n", given), given);
  EXPECT_EQ(viewer_.lines().back(), "Send succeeded.\n");
  ASSERT_EQ(timers_->Live().size(), 1u);
  EXPECT_EQ(timers_->Live()[0].interval, 5000u);
  EXPECT_NE(Flags() & kSendCompletedFlag, 0u);

  Sweep();  // the word processor still runs: the file stays
  EXPECT_TRUE(PathExists(path));
  ASSERT_TRUE(HostSim_EndProcess(process.processWord));
  Sweep();
  EXPECT_FALSE(PathExists(path));
  HostSimProcessStats stats{};
  HostSim_GetProcessStats(&stats);
  EXPECT_EQ(stats.released, 1u);
}

INSTANTIATE_TEST_SUITE_P(OcrRelaySend, OcrFileFormat, ::testing::ValuesIn(kOcrFileFormatCases),
                         NameOfCase());

TEST_F(OcrRelaySend, TracesEveryStepOfASuccessfulSend) {
  Start();
  HostSim_SetProcessRunningAnswer(0, 0);  // the program has already ended
  EXPECT_EQ(Send({Image(150), Image(400)}), 0u);
  const std::string path = TempPath("OCR0001.Tex");
  const std::vector<std::string> expected = {
      "OCR Vendor: \"HostSim OCR\"\n",
      "OCR Format: \"ASCII Text\"\n",
      "OCR Target: \"" + path + "\"\n",
      "Tracking tempfile \"" + path + "\" ",
      "\n",
      "Starting: \"" + std::string(kWordProcessor) + " " + path + "\".\n",
      "Failed to locate process.\n",
  };
  int at = 0;
  for (const auto& line : expected) {
    SCOPED_TRACE(line);
    at = viewer_.Find(line, at);
    ASSERT_GE(at, 0) << viewer_.Joined();
  }
  EXPECT_EQ(viewer_.lines().back(), "Send succeeded.\n");
  Sweep();  // ended before the send asked: the next sweep finishes the file
  EXPECT_FALSE(PathExists(path));
}

// Every failure ends with result 2, "Send failed.", no OCR file left and the
// send-completed flag still clear.
enum Setup { kLowResolution, kNoImageInfo, kMakersPackageColour, kOcrFails, kStartFails, kLongTemp };

struct FailedOcrFileSendCase {
  const char* name;
  Setup setup;
  const char* box;        // null: no box; "" any box
  const char* traceLine;  // the reason's line, null: none
  bool tracked;           // the file was registered: the send finishes its record itself
  uint32_t ocrCalls;
  uint32_t starts;
};

const FailedOcrFileSendCase kFailedOcrFileSendCases[] = {
    {"resolution below 150", kLowResolution, "", nullptr, false, 0, 0},
    {"no image information", kNoImageInfo, "", nullptr, false, 0, 0},
    {"maker's package, 8-bit image", kMakersPackageColour, kNotBlackAndWhite, nullptr, false, 0,
     0},
    {"OCR fails", kOcrFails, nullptr, "OCR failed or was cancelled.\n", false, 1, 0},
    {"word processor does not start", kStartFails, kCannotLaunch, "Failed to create process.\n",
     true, 1, 1},
    {"temporary path too long", kLongTemp, nullptr, "Failed to generate OCR file name.\n", false,
     0, 0},
};

using FailedOcrFileSend = WithCases<OcrRelaySend, FailedOcrFileSendCase>;

TEST_P(FailedOcrFileSend, LeavesNothingBehind) {
  const FailedOcrFileSendCase& c = GetParam();
  if (c.setup == kMakersPackageColour) {
    HostSim_SetOcrPackages(testkit::NameList{kMakersPackage}.data());
    HostSim_SetDocumentFormats(kMakersPackage, testkit::NameList{kAsciiText}.data());
    Settings(kWordProcessor, kMakersPackage, kAsciiText);
  }
  if (c.setup == kLongTemp) {
    ASSERT_TRUE(temp_.Set("c:\\" + std::string(250, 'd')));
  }
  Start();
  ItemRef item = Image(c.setup == kLowResolution ? 149 : 300, c.setup == kMakersPackageColour ? 8 : 1);
  if (c.setup == kNoImageInfo) HostSim_SetImageInfoFails(item, 1);
  if (c.setup == kOcrFails) HostSim_SetOcrFails(1);
  if (c.setup == kStartFails) HostSim_SetProcessMode(kHostSimProcessFailStart);

  EXPECT_EQ(Send({item}), 2u);
  EXPECT_EQ(HostSim_GetOcrCallCount(), c.ocrCalls);
  EXPECT_EQ(HostSim_GetProcessCount(), c.starts);
  std::vector<std::string> boxes = BoxTexts();
  if (c.box == nullptr) {
    EXPECT_TRUE(boxes.empty());
  } else {
    ASSERT_EQ(boxes.size(), 1u);
    if (*c.box) {
      EXPECT_EQ(boxes[0], c.box);
    }
    EXPECT_EQ(link_.boxes().boxes()[0].caption, "Any Word Processor Link Problem");
  }
  ASSERT_FALSE(viewer_.lines().empty());
  EXPECT_EQ(viewer_.lines().back(), "Send failed.\n");
  const int last = static_cast<int>(viewer_.lines().size()) - 1;
  if (c.tracked) {
    // No later send's process is given to the failed send's record.
    EXPECT_EQ(viewer_.Find("Deleting tempfile \"" + TempPath("OCR0001.Tex") + "\"\n"), last - 1)
        << viewer_.Joined();
  }
  if (c.traceLine) {
    EXPECT_EQ(viewer_.Find(c.traceLine), last - (c.tracked ? 2 : 1)) << viewer_.Joined();
  }
  EXPECT_TRUE(OcrFiles(scratch_.path()).empty());
  EXPECT_EQ(Flags() & kSendCompletedFlag, 0u);
  EXPECT_TRUE(timers_->timers().empty());
}

INSTANTIATE_TEST_SUITE_P(OcrRelaySend, FailedOcrFileSend,
                         ::testing::ValuesIn(kFailedOcrFileSendCases), NameOfCase());

// A temporary directory longer than the 128 characters an open-file record
// of the system holds still gets its file.
TEST_F(OcrRelaySend, LongTemporaryDirectoriesGetTheirFile) {
  std::string dir = scratch_.path() + "\\";
  dir += std::string(240 - dir.size(), 'd');
  ASSERT_EQ(dir.size(), 240u);
  ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  ASSERT_TRUE(temp_.Set(dir));
  Start();
  EXPECT_EQ(Send({Image(300)}), 0u);
  const std::string file = dir + "\\OCR0001.Tex";  // 252 characters
  HostSimOcrCall ocr{};
  ASSERT_TRUE(HostSim_GetOcrCall(0, &ocr));
  EXPECT_EQ(ocr.targetPath, file);
  EXPECT_TRUE(PathExists(file));
}

struct PageDepthCase {
  const char* name;
  const char* package;
  uint32_t bitsPerPixel;
  uint32_t result;
};

const PageDepthCase kPageDepthCases[] = {
    {"package of the maker, 1 bit", kMakersPackage, 1, 0},
    {"name of the maker in small letters, 24 bits", "brightmoor ocr", 24, 0},  // matched with case
    {"other package, 24 bits", "Other OCR", 24, 0},
};

using PageDepth = WithCases<OcrRelaySend, PageDepthCase>;

TEST_P(PageDepth, NeedsBlackAndWhiteOnlyForTheMakersPackage) {
  const PageDepthCase& c = GetParam();
  HostSim_SetOcrPackages(testkit::NameList{c.package}.data());
  HostSim_SetDocumentFormats(c.package, testkit::NameList{kAsciiText}.data());
  Settings(kWordProcessor, c.package, kAsciiText);
  Start();
  EXPECT_EQ(Send({Image(300, c.bitsPerPixel)}), c.result);
  EXPECT_EQ(BoxTexts().size(), c.result == 0 ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(OcrRelaySend, PageDepth, ::testing::ValuesIn(kPageDepthCases),
                         NameOfCase());

// The setup page runs when the word processor is empty or no OCR package
// can be chosen; a page that is not shown or is cancelled ends the send
// without a word.
struct MissingSettingCase {
  const char* name;
  const char* wordProcessor;
  const char* package;  // the only package the host lists
  uint32_t runMode;
  int runResult;
  uint32_t pageCommand;
  uint32_t pagesShown;
  uint32_t result;
};

const MissingSettingCase kMissingSettingCases[] = {
    {"no word processor, page not shown", "", kHostSimPackage, kHostSimRunSetupAnswerOnly, 0,
     IDOK, 0, 2},
    {"no word processor, page cancelled", "", kHostSimPackage, kHostSimRunSetupShow, 0,
     IDCANCEL, 1, 2},
    {"no package, page cancelled", kWordProcessor, "", kHostSimRunSetupShow, 0, IDCANCEL, 1, 2},
    {"no word processor, page confirmed", "", kHostSimPackage, kHostSimRunSetupShow, 0, IDOK,
     1, 0},
    {"settings complete", kWordProcessor, kHostSimPackage, kHostSimRunSetupShow, 0, IDOK, 0, 0},
};

using MissingSetting = WithCases<OcrRelaySend, MissingSettingCase>;

TEST_P(MissingSetting, RunsTheSetupPageFirst) {
  const MissingSettingCase& c = GetParam();
  HostSim_SetOcrPackages(testkit::NameList{c.package}.data());
  HostSim_SetDocumentFormats(c.package, testkit::NameList{kAsciiText}.data());
  Settings(c.wordProcessor, "Gone OCR", kAsciiText);
  HostSim_SetRunServiceSetup(c.runMode, c.runResult);
  HostSim_SetSetupPageDefaultCommand(c.pageCommand);
  Start();

  EXPECT_EQ(Send({Image(300)}), c.result);
  HostSimSetupPageStats stats{};
  HostSim_GetSetupPageStats(&stats);
  EXPECT_EQ(stats.pagesShown, c.pagesShown);
  EXPECT_TRUE(link_.boxes().boxes().empty());
  EXPECT_EQ(HostSim_GetOcrCallCount(), c.result == 0 ? 1u : 0u);
  if (c.result != 0) {
    EXPECT_TRUE(OcrFiles(scratch_.path()).empty());
  }
  if (c.result == 0 && c.wordProcessor[0] == '\0') {
    // The send goes on with what the page left: an empty program text.
    HostSimProcess process{};
    ASSERT_TRUE(HostSim_GetProcess(0, &process));
    std::string expected = " ";
    expected += TempPath("OCR0001.Tex");
    EXPECT_EQ(process.commandLine, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(OcrRelaySend, MissingSetting, ::testing::ValuesIn(kMissingSettingCases),
                         NameOfCase());

TEST_F(OcrRelaySend, NameCounterSkipsExistingOcrFilesOfTheSameExtension) {
  for (const char* name : {"OCR0001.Tex", "OCR0002.Tex", "OCR0003.Tex", "OCR0004.rtf"}) {
    ASSERT_FALSE(scratch_.WriteFile(name, "old").empty());
  }
  Start();
  EXPECT_EQ(Send({Image(300)}), 0u);
  HostSimOcrCall ocr{};
  ASSERT_TRUE(HostSim_GetOcrCall(0, &ocr));
  EXPECT_EQ(ocr.targetPath, TempPath("OCR0004.Tex"));
  EXPECT_TRUE(PathExists(TempPath("OCR0004.rtf")));
}

TEST_F(OcrRelaySend, EmptySendRecognisesNothingAndStillStarts) {
  Start();
  EXPECT_EQ(Send({}), 0u);
  HostSimOcrCall ocr{};
  ASSERT_TRUE(HostSim_GetOcrCall(0, &ocr));
  EXPECT_EQ(ocr.itemCount, 0u);
}

}  // namespace

namespace {

// A trace viewer that has stopped taking messages: ocrrelay's start-up and a
// send still finish, and the channel is closed after the first wait.
class OcrRelayHungViewer : public testkit::OcrRelayTest {
 protected:
  void SetUp() override {
    OcrRelayTest::SetUp();
    if (HasFatalFailure()) return;
    HostSim_SetProcessMode(kHostSimProcessSimulated);
    ASSERT_TRUE(temp_.Set(scratch_.path()));
    ASSERT_TRUE(traceSwitch_.SetDword("SendMessages", 1));
    ASSERT_NE(viewer_.window(), nullptr);
    Settings(kWordProcessor, kHostSimPackage, kAsciiText);
  }

  devkit::ScopedEnvironmentVariable temp_{"TMP"};
  tracetest::ScopedModuleKey traceSwitch_{"ocrrelay"};
  tracetest::HungViewer viewer_;
};

TEST_F(OcrRelayHungViewer, StartUpAndASendFinishWithTheTraceClosed) {
  int waits = 0;
  {
    using SendTimeoutHook =
        testkit::ImportHook<LRESULT(HWND, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR)>;
    SendTimeoutHook counted(link_.module(), "user32.dll", "SendMessageTimeoutA",
                            [&waits](SendTimeoutHook::Function original, HWND window, UINT message,
                                     WPARAM word, LPARAM data, UINT flags, UINT timeout,
                                     PDWORD_PTR result) {
                              ++waits;
                              return original(window, message, word, data, flags, timeout, result);
                            });
    ASSERT_TRUE(counted.active());
    ASSERT_EQ(link_.Initialize(), 0);
    HostSimService service{};
    ASSERT_TRUE(HostSim_GetService(0, &service));
    HostSimImage image{300, 1, "Scan", "page text"};
    ItemRef item{};
    ASSERT_TRUE(HostSim_AddImage(&image, &item));
    EXPECT_EQ(link_.Send(service.handle, &item, 1), 0u);
    EXPECT_EQ(link_.Uninitialize(), 0);
  }  // the hook goes before the module
  // The opening record waited once; no line of the start-up, the send or
  // the shut-down waited after it.
  EXPECT_EQ(waits, 1);
  EXPECT_LE(viewer_.Finish(), 1);
}

}  // namespace

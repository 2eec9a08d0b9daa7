// The host service wrappers, called from this executable, which plays the
// link module: it runs the handshake with hostsim through the frame, so every
// wrapper reaches hostsim's table and its call log.
#include "frame/host_services.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "devkit/paths.h"
#include "devkit/scoped_registry.h"
#include "frame/link_frame.h"
#include "hostsim/hostsim_api.h"
#include "tests/kit/caller.h"
#include "tests/kit/idle_handlers.h"
#include "tests/kit/link_fixtures.h"
#include "tests/kit/message_box_recorder.h"

namespace {

using testkit::Caller;
using testkit::CallerTrace;

// The two modules' frames, with the idle handlers.
const LinkFrameOptions kFrames[] = {
    {kOcrRelayInterfaceVersion, kOcrRelayTableCapacity, testkit::kIdleHandlers},
    {kProfRelayInterfaceVersion, kProfRelayTableCapacity, testkit::kIdleHandlers},
};

// The argument words as the host receives them: an ItemRef is three words,
// a pointer its address.
void AppendWords(std::vector<uint32_t>& words, const ItemRef& item) {
  words.push_back(item.word0);
  words.push_back(item.word1);
  words.push_back(item.word2);
}
template <typename T>
void AppendWords(std::vector<uint32_t>& words, const T& value) {
  if constexpr (std::is_pointer_v<T>) {
    words.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value)));
  } else {
    words.push_back(static_cast<uint32_t>(value));
  }
}

template <typename T>
uint32_t ResultWord(const T& value) {
  if constexpr (std::is_same_v<T, ItemRef>) {
    return value.word0;
  } else if constexpr (std::is_pointer_v<T>) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
  } else {
    return static_cast<uint32_t>(value);
  }
}

// A wrapper's result (as a word; the first word of an ItemRef, 0 for none)
// and the argument words it was given.
struct WrapperOutcome {
  uint32_t result;
  std::vector<uint32_t> words;
};

template <typename Result, typename... Params, typename... Args>
WrapperOutcome Run(Result (*wrapper)(Params...), Args&&... args) {
  std::tuple<Params...> typed{std::forward<Args>(args)...};
  WrapperOutcome outcome{0, {}};
  std::apply([&](const auto&... param) { (AppendWords(outcome.words, param), ...); }, typed);
  if constexpr (std::is_void_v<Result>) {
    std::apply(wrapper, typed);
  } else {
    outcome.result = ResultWord(std::apply(wrapper, typed));
  }
  return outcome;
}

// Real, distinct arguments: buffers the host may write, items it knows.
struct Scratch {
  ItemRef image{};
  ItemRef items[1]{};
  ImageInfo info{};
  char buffer[kPathBufferSize] = {};
  uint32_t bufferSize = kPathBufferSize;
  char* field = nullptr;
  void* block = nullptr;
  uint32_t process = 0;
  int number = 0;
  HWND dialog = nullptr;
  std::string ocrTarget;
  const char* list[3] = {"First", "Second", nullptr};
  alignas(8) unsigned char service[16] = {};
};

constexpr uint32_t kUnknownService = 0x777;
constexpr uint32_t kUnknownProcess = 0x4242;

struct WrapperCase {
  const char* name;
  uint32_t byte;
  uint32_t missing;  // the result word when the host lacks the entry
  bool alternateBracket;
  std::function<WrapperOutcome(Scratch&)> call;
};

LinkService* FakeService(Scratch& s) { return reinterpret_cast<LinkService*>(s.service); }

const WrapperCase kWrappers[] = {
    {"HostCheckVersion", 60, 0, false, [](Scratch&) { return Run(HostCheckVersion, 10240u); }},
    {"HostCreateService", 64, 0, false,
     [](Scratch& s) { return Run(HostCreateService, FakeService(s)); }},
    {"HostDestroyService", 68, 0, false,
     [](Scratch&) { return Run(HostDestroyService, kUnknownService); }},
    {"HostGetMainWindow", 72, 0, false, [](Scratch&) { return Run(HostGetMainWindow); }},
    {"HostHasFeature", 80, 0, false, [](Scratch&) { return Run(HostHasFeature, 2u); }},
    {"HostIsStack", 84, 2, false, [](Scratch& s) { return Run(HostIsStack, s.image); }},
    {"HostGetPageCount", 88, static_cast<uint32_t>(-1), false,
     [](Scratch& s) { return Run(HostGetPageCount, s.image); }},
    {"HostGetPage", 92, kNoItemWord, false,
     [](Scratch& s) { return Run(HostGetPage, s.image, 5u); }},
    {"HostReleaseItem", 96, 0, false, [](Scratch& s) { return Run(HostReleaseItem, s.image); }},
    {"HostGetImageInfo", 108, 0, false,
     [](Scratch& s) { return Run(HostGetImageInfo, s.image, &s.info); }},
    {"HostRunServiceSetup", 164, 0, false,
     [](Scratch&) { return Run(HostRunServiceSetup, kUnknownService); }},
    {"HostGetSettingsFile", 172, 0, false, [](Scratch&) { return Run(HostGetSettingsFile); }},
    {"HostMemAlloc", 196, 0, false, [](Scratch&) { return Run(HostMemAlloc, 24u); }},
    {"HostMemRealloc", 200, 0, false,
     [](Scratch& s) { return Run(HostMemRealloc, &s.field, 32u); }},
    {"HostMemFree", 204, 0, false, [](Scratch& s) { return Run(HostMemFree, s.block); }},
    {"HostFillComboBox", 208, 0, false,
     [](Scratch& s) {
       return Run(HostFillComboBox, s.dialog, 1001u, static_cast<const char* const*>(s.list),
                  "Second");
     }},
    {"HostGetComboBoxText", 212, 0, false,
     [](Scratch& s) { return Run(HostGetComboBoxText, s.dialog, 1002u, s.buffer, 260u); }},
    {"HostActivateService", 220, 0, false,
     [](Scratch&) { return Run(HostActivateService, kUnknownService, 1u); }},
    {"HostGetItemName", 300, 1, false,
     [](Scratch& s) { return Run(HostGetItemName, s.image, 0u, 2u, s.buffer, 260u); }},
    {"HostGetServiceMenu", 328, 0, false,
     [](Scratch&) { return Run(HostGetServiceMenu, kUnknownService); }},
    {"HostNotifyService", 352, 0, true,
     [](Scratch&) { return Run(HostNotifyService, kUnknownService, 0u); }},
    {"HostIsServiceNameFree", 360, 0, false,
     [](Scratch&) { return Run(HostIsServiceNameFree, 4u, "Wrapper Test Link"); }},
    {"HostListOcrPackages", 384, 0, false, [](Scratch&) { return Run(HostListOcrPackages); }},
    {"HostListDocumentFormats", 388, 0, false,
     [](Scratch&) { return Run(HostListDocumentFormats, "HostSim OCR"); }},
    {"HostRunOcr", 396, 0, false,
     [](Scratch& s) {
       return Run(HostRunOcr, "HostSim OCR", static_cast<ItemRef*>(s.items), 1u,
                  s.ocrTarget.c_str(), "ASCII Text");
     }},
    {"HostStartProcess", 408, 0, false,
     [](Scratch& s) { return Run(HostStartProcess, "wordpad.exe x.txt", 5u, &s.process, 0u); }},
    {"HostReleaseProcess", 412, 0, false,
     [](Scratch&) { return Run(HostReleaseProcess, kUnknownProcess); }},
    {"HostIsProcessRunning", 416, 0, false,
     [](Scratch&) { return Run(HostIsProcessRunning, kUnknownProcess, 0u); }},
    {"HostRegQueryString", 420, 0, false,
     [](Scratch& s) {
       return Run(HostRegQueryString, HKEY_LOCAL_MACHINE, "Software\\Brightmoor\\NoSuchKey",
                  "NoSuchValue", s.buffer, 260u);
     }},
    {"HostOcrSettingsDialog", 428, 0, false,
     [](Scratch& s) { return Run(HostOcrSettingsDialog, "HostSim OCR", 0u, s.dialog, 0u); }},
    {"HostReadSettingString", 476, 0, false,
     [](Scratch& s) {
       return Run(HostReadSettingString, "Wrapper Link", "OCRVendor", "fallback", s.buffer,
                  &s.bufferSize);
     }},
    {"HostReadSettingInt", 480, 0, false,
     [](Scratch& s) {
       return Run(HostReadSettingInt, "Wrapper Link", "DisplayIcon", -7, &s.number);
     }},
    {"HostWriteSettingString", 484, 0, false,
     [](Scratch&) { return Run(HostWriteSettingString, "Wrapper Link", "WordProcessor", "pad"); }},
    {"HostWriteSettingInt", 488, 0, false,
     [](Scratch&) { return Run(HostWriteSettingInt, "Wrapper Link", "DisplayIcon", 12); }},
};

constexpr char kMissingCaption[] = "Docklyn application link error";

std::string MissingText() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string name = path;
  name = name.substr(name.find_last_of('\\') + 1);
  return "Link module " + name +
         " attempted to call service not available in this version of Docklyn";
}

std::vector<HostSimServiceCall> ServiceLog() {
  std::vector<HostSimServiceCall> log(HostSim_GetServiceCallCount());
  for (uint32_t i = 0; i < log.size(); ++i) HostSim_GetServiceCall(i, &log[i]);
  return log;
}

HostSimStats Stats() {
  HostSimStats stats{};
  HostSim_GetStats(&stats);
  return stats;
}

class Wrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    HostSim_Reset();
    HostSim_SetProcessMode(kHostSimProcessSimulated);
    link_frame::RecordModuleInstance(GetModuleHandleA(nullptr));
    ASSERT_TRUE(boxes_.active());
    ASSERT_TRUE(hostLocation_.Set());
  }
  void TearDown() override {
    if (link_frame::IsReady()) link_frame::Uninitialize();
    HostSim_Reset();
    if (!scratch_.ocrTarget.empty()) DeleteFileA(scratch_.ocrTarget.c_str());
  }

  void StartLink(uint32_t tableSize, const LinkFrameOptions& frame = kFrames[0],
                 Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    HostSim_SetTableSize(tableSize);
    ASSERT_EQ(link_frame::Initialize(frame), kLinkOk);
    PrepareScratch();
    HostSim_ClearServiceCalls();
    boxes_.Clear();
  }

  void PrepareScratch(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    HostSimImage image{300, 1, "page one", "hello"};
    ASSERT_TRUE(HostSim_AddImage(&image, &scratch_.image));
    scratch_.items[0] = scratch_.image;
    scratch_.dialog = HostSim_GetMainWindow();
    scratch_.ocrTarget = devkit::BinPath("wrappers_test_ocr.txt");
    if (host_services::HasEntry(kHostMemAllocAt)) scratch_.block = HostMemAlloc(16);
  }

  // One call of a wrapper whose entry is missing: the box, the missing value,
  // and the host not entered at all.
  void ExpectMissing(const WrapperCase& c) {
    SCOPED_TRACE(c.name);
    HostSimStats before = Stats();
    HostSim_ClearServiceCalls();
    boxes_.Clear();
    WrapperOutcome outcome = c.call(scratch_);
    EXPECT_EQ(outcome.result, c.missing);
    EXPECT_EQ(HostSim_GetServiceCallCount(), 0u);
    HostSimStats after = Stats();
    EXPECT_EQ(after.enterCalls, before.enterCalls);
    EXPECT_EQ(after.enterAltCalls, before.enterAltCalls);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    const testkit::RecordedBox& box = boxes_.boxes()[0];
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.text, MissingText());
    EXPECT_EQ(box.caption, kMissingCaption);
    EXPECT_EQ(box.style, static_cast<UINT>(MB_TASKMODAL | MB_ICONERROR));
  }

  // One call of a wrapper whose entry is there: exactly one service call with
  // the wrapper's words, inside the right bracket, and no box.
  void ExpectCalled(const WrapperCase& c) {
    SCOPED_TRACE(c.name);
    HostSimStats before = Stats();
    HostSim_ClearServiceCalls();
    boxes_.Clear();
    WrapperOutcome outcome = c.call(scratch_);
    std::vector<HostSimServiceCall> log = ServiceLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].bytePosition, c.byte);
    ASSERT_EQ(log[0].wordCount, outcome.words.size());
    EXPECT_EQ(std::vector<uint32_t>(log[0].words, log[0].words + log[0].wordCount),
              outcome.words);
    EXPECT_EQ(log[0].bracket, c.alternateBracket ? kHostSimEnterLeaveAlt : kHostSimEnterLeave);
    HostSimStats after = Stats();
    uint32_t expectedMain = c.alternateBracket ? 0 : 1;
    EXPECT_EQ(after.enterCalls - before.enterCalls, expectedMain);
    EXPECT_EQ(after.leaveCalls - before.leaveCalls, expectedMain);
    EXPECT_EQ(after.enterAltCalls - before.enterAltCalls, 1 - expectedMain);
    EXPECT_EQ(after.leaveAltCalls - before.leaveAltCalls, 1 - expectedMain);
    EXPECT_EQ(after.badLeaveCalls, 0u);
    EXPECT_EQ(after.unbracketedServiceCalls, 0u);
    EXPECT_TRUE(boxes_.boxes().empty());
  }

  testkit::MessageBoxRecorder boxes_{GetModuleHandleA(nullptr)};
  testkit::HostLocation hostLocation_;
  Scratch scratch_;
};

TEST_F(Wrappers, ShortTableReportsEveryEntryFromByte228AndCallsTheRest) {
  StartLink(kMinHostTableSize);
  for (const WrapperCase& c : kWrappers) {
    if (c.byte >= kMinHostTableSize) {
      ExpectMissing(c);
    } else {
      ExpectCalled(c);
    }
  }
}

TEST_F(Wrappers, FullTablePassesEveryArgumentOnInOrderInsideItsBracket) {
  for (const LinkFrameOptions& frame : kFrames) {
    SCOPED_TRACE(frame.tableCapacity);
    StartLink(600, frame);
    for (const WrapperCase& c : kWrappers) ExpectCalled(c);
    link_frame::Uninitialize();
  }
}

TEST_F(Wrappers, NotReadyLinkReportsEveryEntry) {
  StartLink(kOcrRelayTableCapacity);
  link_frame::Uninitialize();
  for (const WrapperCase& c : kWrappers) ExpectMissing(c);
}

// An entry is there only when the size word covers all four of its bytes.
TEST_F(Wrappers, OcrPackagesNeedTheirWholeEntryInTheTable) {
  static const struct {
    uint32_t tableSize;
    bool present;
  } cases[] = {{384, false}, {385, false}, {387, false}, {388, true}, {389, true}};
  const WrapperCase& listPackages = *std::find_if(
      std::begin(kWrappers), std::end(kWrappers),
      [](const WrapperCase& c) { return c.byte == kHostListOcrPackagesAt; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tableSize);
    StartLink(c.tableSize);
    if (c.present) {
      ExpectCalled(listPackages);
    } else {
      ExpectMissing(listPackages);
    }
    link_frame::Uninitialize();
  }
}

TEST_F(Wrappers, MissingServiceIsReportedAtEveryCall) {
  StartLink(kMinHostTableSize);
  for (int call = 1; call <= 3; ++call) {
    EXPECT_EQ(HostListOcrPackages(), nullptr);
    EXPECT_EQ(boxes_.boxes().size(), static_cast<size_t>(call));
  }
  EXPECT_EQ(HostSim_GetServiceCallCount(), 0u);
}

TEST_F(Wrappers, MissingMemFreeFreesNothing) {
  StartLink(kOcrRelayTableCapacity);
  void* block = HostMemAlloc(32);
  ASSERT_NE(block, nullptr);
  HostSimMemoryStats before{};
  HostSim_GetMemoryStats(&before);
  link_frame::Uninitialize();
  boxes_.Clear();
  HostMemFree(block);
  HostSimMemoryStats after{};
  HostSim_GetMemoryStats(&after);
  EXPECT_EQ(after.frees, before.frees);
  EXPECT_EQ(boxes_.boxes().size(), 1u);
}

TEST_F(Wrappers, GetPageCopiesTheWholeItemRefOut) {
  StartLink(kOcrRelayTableCapacity);
  ItemRef pages[2] = {scratch_.image, {}};
  HostSimImage second{200, 1, "page two", "world"};
  ASSERT_TRUE(HostSim_AddImage(&second, &pages[1]));
  ItemRef stack{};
  ASSERT_TRUE(HostSim_AddStack("stack", pages, 2, &stack));

  ItemRef page = HostGetPage(stack, 1);
  EXPECT_NE(page.word0, kNoItemWord);
  ImageInfo info{};
  ASSERT_NE(HostGetImageInfo(page, &info), 0);
  EXPECT_EQ(info.resolutionDpi, 200u);
  HostReleaseItem(page);
  HostSimItemStats items{};
  HostSim_GetItemStats(&items);
  EXPECT_EQ(items.outstandingPageReferences, 0u);
  EXPECT_EQ(items.badReleases, 0u);

  link_frame::Uninitialize();
  ItemRef missing = HostGetPage(stack, 0);
  EXPECT_EQ(missing.word0, EmptyItemRef.word0);
  EXPECT_EQ(missing.word1, EmptyItemRef.word1);
  EXPECT_EQ(missing.word2, EmptyItemRef.word2);
}

}  // namespace

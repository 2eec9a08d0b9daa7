// Guards the service list's holding of records through a shut-down
// (services/service_list.h, services/record_use.h) in both built modules,
// with the frame's entry scope that frees the host link library last.
//
// The host shuts the link down from inside one of its own calls: while the
// link waits in a host service (the OCR, the start of a word processor, the
// question whether a process runs, a setup page) or in one of its own boxes.
// The shut-down must do at once what the host sees (its result, no service
// left, no memory block of the host's left), and everything else must wait
// for the call to return: the records still at work live on until then, no
// host service is called after the shut-down, no timer is left, no file is
// left behind, and the host link library is freed only when the outermost
// call has returned. The module's heap is guarded (tests/kit/guarded_heap.h):
// a touch of a freed record stops the test at once.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "devkit/timer_recorder.h"
#include "frame/dialog_ids.h"
#include "hostsim/hostsim_api.h"
#include "tests/kit/both_links.h"
#include "tests/kit/caller.h"
#include "tests/kit/case_tables.h"
#include "tests/kit/import_hook.h"

namespace {

using namespace bothlinks;
using testkit::Caller;
using testkit::CallerTrace;
using testkit::PrintTo;

// A guard that breaks fails its case within seconds instead of hanging.
[[maybe_unused]] const bool kWatched = testkit::WatchEveryCase(30);

using devkit::kMakersPackage;

// The module's frees of the host link library.
class HostLibraryFrees {
 public:
  explicit HostLibraryFrees(HMODULE module)
      : hostLibrary_(GetModuleHandleA("ZEZIROD3.DLL")),
        hook_(module, "kernel32.dll", "FreeLibrary", [this](Hook::Function original, HMODULE m) {
          if (m == hostLibrary_) ++count_;
          return original(m);
        }) {}
  bool active() const { return hook_.active() && hostLibrary_ != nullptr; }
  int count() const { return count_; }

 private:
  using Hook = testkit::ImportHook<BOOL(HMODULE)>;
  HMODULE hostLibrary_;
  int count_ = 0;
  Hook hook_;
};

// What the host saw of a shut-down it asked for from inside a call.
struct InnerShutDown {
  bool ran = false;
  int result = -1;
  int freesInside = -1;
  uint32_t servicesAfter = 99;
  size_t boxesBefore = 0;  // the boxes the module had shown until then
};

using BoxHook = testkit::ImportHook<int(HWND, LPCSTR, LPCSTR, UINT)>;

// Where the host shuts the link down.
enum class Inside {
  kRunOcr,
  kStartProcess,
  kRunServiceSetup,
  kSendsSetupPage,
  kSendsProcessQuestion,
  kCannotLaunchBox,
  kResolutionBox,        // ocrrelay's
  kBlackAndWhiteBox,     // ocrrelay's
  kTransferBox,          // profrelay's
};

struct SendCase {
  const char* name;
  Inside inside;
  bool ocrrelay;
  bool profrelay;
};

const SendCase kSendCases[] = {
    {"in the OCR", Inside::kRunOcr, true, true},
    {"in the start of the word processor", Inside::kStartProcess, true, true},
    {"in the host's setup page call", Inside::kRunServiceSetup, true, true},
    {"on the setup page the send runs", Inside::kSendsSetupPage, true, true},
    {"in the question whether the new process runs", Inside::kSendsProcessQuestion, true, true},
    {"in the box that the program cannot be started", Inside::kCannotLaunchBox, true, true},
    {"in the resolution warning", Inside::kResolutionBox, true, false},
    {"in the black and white warning", Inside::kBlackAndWhiteBox, true, false},
    {"in the box that the document was transferred", Inside::kTransferBox, false, true},
};

template <class Link>
constexpr bool kIsOcrRelay = std::is_same_v<Link, OcrRelayNotesLink>;

template <class Link>
class ShutDownInside : public Link {
 protected:
  // The callable that shuts the link down, recording what the host saw.
  std::function<void()> ShutDown(InnerShutDown& seen, const HostLibraryFrees& frees) {
    return [this, &seen, &frees] {
      if (seen.ran) return;
      seen.ran = true;
      seen.boxesBefore = this->link_.boxes().boxes().size();
      seen.result = this->link_.Uninitialize();
      seen.freesInside = frees.count();
      seen.servicesAfter = HostSim_GetServiceCount();
    };
  }

  // Each box of the module shuts the link down before it is recorded.
  BoxHook ShutDownInEveryBox(const std::function<void()>& shutDown) {
    return BoxHook(this->link_.module(), "user32.dll", "MessageBoxA",
                   [&shutDown](BoxHook::Function recorded, HWND owner, LPCSTR text, LPCSTR caption,
                               UINT style) {
                     shutDown();
                     return recorded(owner, text, caption, style);
                   });
  }

  // Everything the shut-down must have done once the outermost call
  // returned, and the next start.
  // boxUp: the shut-down came while one of the module's boxes was up.
  void ExpectShutDownFinished(const InnerShutDown& seen, const HostLibraryFrees& frees,
                              const devkit::TimerRecorder& timers, bool boxUp,
                              Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    EXPECT_TRUE(seen.ran);
    EXPECT_EQ(seen.result, 0);
    // No box after the shut-down: none about a host service the link could
    // no longer call, none of a link that is gone.
    EXPECT_EQ(this->link_.boxes().boxes().size(), seen.boxesBefore + (boxUp ? 1 : 0));
    // No service left once the shut-down returned, but the library whose
    // code is on the stack stays until the outermost call returns.
    EXPECT_EQ(seen.servicesAfter, 0u);
    EXPECT_EQ(seen.freesInside, 0);
    EXPECT_EQ(frees.count(), 1);
    HostSimStats stats{};
    HostSim_GetStats(&stats);
    EXPECT_EQ(stats.endedSessionCalls, 0u);
    EXPECT_EQ(stats.badLeaveCalls, 0u);
    HostSimLeftovers left{};
    ASSERT_TRUE(HostSim_GetLeftovers(&left));
    EXPECT_EQ(left.services, 0u);
    EXPECT_EQ(left.memoryBlocks, 0u);
    EXPECT_EQ(left.pageReferences, 0u);
    EXPECT_TRUE(timers.Live().empty());
    for (const std::string& file : OcrTargets()) EXPECT_FALSE(PathExists(file)) << file;
    ExpectNoBadReleasesOrFrees();

    // The next start works, and so does a send.
    ASSERT_NO_FATAL_FAILURE(this->Start());
    ItemRef item = NewImage();
    EXPECT_EQ(this->link_.Send(this->service_, &item, 1), 0u);
  }
};

// Arranges that the send reaches the point where the host shuts it down.
void ArrangeSend(Inside inside, HostSimImage& image, std::function<void()>& shutDown,
                 testkit::PageScript& page) {
  switch (inside) {
    case Inside::kRunOcr:
      CallBackInside(kHostSimInRunOcr, shutDown);
      break;
    case Inside::kStartProcess:
      CallBackInside(kHostSimInStartProcess, shutDown);
      break;
    case Inside::kRunServiceSetup:
      // A link without an OCR package of the host's needs its setup page.
      HostSim_SetOcrPackages(testkit::NameList{""}.data());
      CallBackInside(kHostSimInRunServiceSetup, shutDown);
      break;
    case Inside::kSendsSetupPage:
      HostSim_SetOcrPackages(testkit::NameList{""}.data());
      HostSim_SetSetupPageScript(testkit::RunPageScript, &page);
      break;
    case Inside::kSendsProcessQuestion:
      CallBackInside(kHostSimInIsProcessRunning, shutDown);
      break;
    case Inside::kCannotLaunchBox:
      HostSim_SetProcessMode(kHostSimProcessFailStart);
      break;
    case Inside::kResolutionBox:
      image.resolutionDpi = 100;
      break;
    case Inside::kBlackAndWhiteBox:
      image.bitsPerPixel = 8;
      break;
    case Inside::kTransferBox:
      // The program hands the file to a running copy and ends at once.
      HostSim_SetProcessRunningAnswer(0, 0);
      break;
  }
}

// The host as it was before the arrangement, for the send after the restart.
void UndoArrangement() {
  HostSim_SetProcessMode(kHostSimProcessSimulated);
  HostSim_SetProcessRunningAnswer(0, -1);
  HostSim_SetOcrPackages(testkit::NameList{kHostSimPackage}.data());
  HostSim_SetSettingString("Notes", "OCRVendor", kHostSimPackage);
  HostSim_SetSetupPageScript(nullptr, nullptr);
}

// The cases of kSendCases that the module has.
template <class Link>
std::vector<SendCase> SendCasesOf() {
  std::vector<SendCase> cases;
  for (const SendCase& c : kSendCases) {
    if (kIsOcrRelay<Link> ? c.ocrrelay : c.profrelay) cases.push_back(c);
  }
  return cases;
}

template <class Link>
class ShutDownInASend : public ShutDownInside<Link>,
                        public ::testing::WithParamInterface<SendCase> {
 protected:
  void EndsItWithItsFileWhereItRegainsControl();
};

template <class Link>
void ShutDownInASend<Link>::EndsItWithItsFileWhereItRegainsControl() {
  const SendCase& c = this->GetParam();
  if (c.inside == Inside::kBlackAndWhiteBox) {
    // The maker's own package, read at the start.
    HostSim_SetOcrPackages(testkit::NameList{kMakersPackage}.data());
    HostSim_SetDocumentFormats(kMakersPackage, testkit::NameList{kAsciiText}.data());
    HostSim_SetSettingString("Notes", "OCRVendor", kMakersPackage);
    this->link_.Uninitialize();
    ASSERT_NO_FATAL_FAILURE(this->Start());
  }
  devkit::TimerRecorder timers(this->link_.module());
  HostLibraryFrees frees(this->link_.module());
  ASSERT_TRUE(timers.active());
  ASSERT_TRUE(frees.active());
  InnerShutDown seen;
  std::function<void()> shutDown = this->ShutDown(seen, frees);
  testkit::PageScript page = [&](HWND) { shutDown(); };
  BoxHook boxes = this->ShutDownInEveryBox(shutDown);
  ASSERT_TRUE(boxes.active());

  HostSimImage image{300, 1, "Scan", "page text"};
  ArrangeSend(c.inside, image, shutDown, page);
  ItemRef item{};
  ASSERT_TRUE(HostSim_AddImage(&image, &item));
  EXPECT_EQ(this->link_.Send(this->service_, &item, 1), 2u);
  UndoArrangement();
  const bool boxUp = c.inside == Inside::kCannotLaunchBox || c.inside == Inside::kResolutionBox ||
                     c.inside == Inside::kBlackAndWhiteBox || c.inside == Inside::kTransferBox;
  ASSERT_NO_FATAL_FAILURE(this->ExpectShutDownFinished(seen, frees, timers, boxUp));
}

BOTH_LINKS_TEST_P(ShutDown, ShutDownInASend, EndsItWithItsFileWhereItRegainsControl, SendCasesOf,
                  testkit::NameOfCase());

// The work of a notification and of a page: a sweep or poll that asks the
// host whether a process runs, the delete question, the setup page that the
// host opened through DOCKLINK_Setup.
enum class Work { kSweepQuestion, kDeleteQuestion, kSetupPage };

struct WorkCase {
  const char* name;
  Work work;
};

const WorkCase kWorkCases[] = {
    {"a sweep asks whether a process runs", Work::kSweepQuestion},
    {"the delete question is up", Work::kDeleteQuestion},
    {"the setup page is open", Work::kSetupPage},
};

template <class Link>
std::vector<WorkCase> EveryWorkCase() {
  return {std::begin(kWorkCases), std::end(kWorkCases)};
}

template <class Link>
class ShutDownInTheWork : public ShutDownInside<Link>,
                          public ::testing::WithParamInterface<WorkCase> {
 protected:
  void OfAPollTheDeleteQuestionOrThePageStopsWhereItRegainsControl();
};

template <class Link>
void ShutDownInTheWork<Link>::OfAPollTheDeleteQuestionOrThePageStopsWhereItRegainsControl() {
  const WorkCase& c = this->GetParam();
  // Two word processors at work, whose files the shut-down finishes.
  ItemRef first = NewImage();
  ItemRef second = NewImage();
  ASSERT_EQ(this->link_.Send(this->service_, &first, 1), 0u);
  ASSERT_EQ(this->link_.Send(this->service_, &second, 1), 0u);
  const uint32_t releasedBefore = ReleasedProcesses();

  devkit::TimerRecorder timers(this->link_.module());
  HostLibraryFrees frees(this->link_.module());
  ASSERT_TRUE(frees.active());
  InnerShutDown seen;
  std::function<void()> shutDown = this->ShutDown(seen, frees);
  BoxHook boxes = this->ShutDownInEveryBox(shutDown);
  // The user unticks the icon box, then the host shuts the link down;
  // its frame then confirms the page.
  testkit::PageScript page = [&](HWND window) {
    CheckDlgButton(window, IDC_DISPLAY_ICON, BST_UNCHECKED);
    shutDown();
  };
  switch (c.work) {
    case Work::kSweepQuestion:
      // Both have ended: without the shut-down the sweep would give
      // their process words back and finish their files.
      for (uint32_t i = 0; i < 2; ++i) ASSERT_TRUE(HostSim_EndProcess(ProcessAt(i).processWord));
      CallBackInside(kHostSimInIsProcessRunning, shutDown);
      this->link_.Notify(this->service_, kWatchNotification);
      EXPECT_EQ(ReleasedProcesses(), releasedBefore);
      break;
    case Work::kDeleteQuestion:
      this->link_.boxes().Answer(IDYES);
      this->link_.Notify(this->service_, kDeleteCommand);
      // The answer came after the shut-down: nothing is deleted.
      EXPECT_FALSE(this->DefinitionGone());
      break;
    case Work::kSetupPage:
      HostSim_SetSetupPageScript(testkit::RunPageScript, &page);
      this->Setup(this->service_);
      HostSim_SetSetupPageScript(nullptr, nullptr);
      // The page's values went nowhere.
      EXPECT_FALSE(this->DisplayIconSaved());
      break;
  }
  ASSERT_NO_FATAL_FAILURE(
      this->ExpectShutDownFinished(seen, frees, timers, c.work == Work::kDeleteQuestion));
}

BOTH_LINKS_TEST_P(ShutDown, ShutDownInTheWork,
                  OfAPollTheDeleteQuestionOrThePageStopsWhereItRegainsControl, EveryWorkCase,
                  testkit::NameOfCase());

}  // namespace

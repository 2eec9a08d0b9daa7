// Guards the service list's holding of records (services/service_list.h,
// services/record_use.h) in both built modules.
//
// The host may dispatch messages while a send waits in one of its services,
// and so call the link back before the service returns. hostsim plays such
// a host: a call-back set for a point runs once, inside the service. Each
// case checks that no file is lost or shared between two sends, that every
// process word is released at most once, and that nothing of a deleted
// service is touched after it was freed (hostsim poisons freed blocks and
// counts bad frees and reallocations).
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/dialog_ids.h"
#include "hostsim/hostsim_api.h"
#include "tests/kit/both_links.h"
#include "tests/kit/caller.h"
#include "tests/kit/case_tables.h"
#include "tests/kit/case_watchdog.h"
#include "tests/kit/import_hook.h"

namespace {

// A guard that breaks fails its case within seconds instead of hanging.
[[maybe_unused]] const bool kWatched = testkit::WatchEveryCase(30);

using namespace bothlinks;
using testkit::Caller;
using testkit::CallerTrace;
using testkit::PrintTo;

// From inside the OCR the host shows the service's setup page, where the
// user picks the second package and confirms: the record's package and
// format are set anew while the host still works with the texts it was
// given.
constexpr char kSecondPackage[] = "Second OCR";

void OfferTwoPackages() {
  HostSim_SetOcrPackages(testkit::NameList{kHostSimPackage, kSecondPackage}.data());
  HostSim_SetDocumentFormats(kSecondPackage, testkit::NameList{kAsciiText}.data());
}

void WINAPI PickSecondPackage(HWND page, uint32_t, void*) {
  HWND combo = GetDlgItem(page, IDC_OCR_PACKAGE);
  SendMessageA(combo, CB_SETCURSEL, 1, 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_OCR_PACKAGE, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
}

void ExpectOcrWithTheFirstPackage(testkit::LoadedLink& link, uint32_t service,
                                  Caller caller = Caller::current()) {
  CallerTrace trace(caller);
  OfferTwoPackages();
  HostSim_SetSetupPageScript(PickSecondPackage, nullptr);
  ItemRef item = NewImage();
  std::function<void()> setup = [&] { link.Setup(service, HostSim_GetMainWindow()); };
  CallBackInside(kHostSimInRunOcr, setup);
  EXPECT_EQ(link.Send(service, &item, 1), 0u);
  ASSERT_EQ(HostSim_GetOcrCallCount(), 1u);
  HostSimOcrCall call{};
  HostSim_GetOcrCall(0, &call);
  EXPECT_STREQ(call.ocrPackage, kHostSimPackage);
  EXPECT_STREQ(call.documentFormat, kAsciiText);
  HostSimSetupPageStats page{};
  HostSim_GetSetupPageStats(&page);
  EXPECT_EQ(page.pagesShown, 1u);
}

// While the delete question is up the host delivers the delete command for
// the same service again: no second question, the service goes once.
void ExpectOneDeletionFromTwoCommands(testkit::LoadedLink& link, uint32_t service,
                                      Caller caller = Caller::current()) {
  CallerTrace trace(caller);
  int questions = 0;
  using BoxHook = testkit::ImportHook<int(HWND, LPCSTR, LPCSTR, UINT)>;
  BoxHook nested(link.module(), "user32.dll", "MessageBoxA",
                 [&](BoxHook::Function recorded, HWND owner, LPCSTR text, LPCSTR caption,
                     UINT style) {
                   if (++questions == 1) link.Notify(service, kDeleteCommand);
                   return recorded(owner, text, caption, style);
                 });
  ASSERT_TRUE(nested.active());
  link.boxes().Answer(IDYES);
  link.boxes().Answer(IDYES);
  link.Notify(service, kDeleteCommand);
  EXPECT_EQ(questions, 1);
  HostSimService left{};
  EXPECT_FALSE(HostSim_FindService(service, &left));
}

// --- ocrrelay ---------------------------------------------------------------

// --- both modules -----------------------------------------------------------

template <class Link>
class BothRaces : public Link {};
TYPED_TEST_SUITE(BothRaces, BothLinks, LinkNames);

TYPED_TEST(BothRaces, ANotificationWhileTheWordProcessorStartsLeavesItsFile) {
  ItemRef item = NewImage();
  std::function<void()> watch = [&] { this->link_.Notify(this->service_, kWatchNotification); };
  CallBackInside(kHostSimInStartProcess, watch);
  ASSERT_EQ(this->link_.Send(this->service_, &item, 1), 0u);
  const std::string file = OcrTargets().at(0);
  EXPECT_TRUE(PathExists(file));

  // The record kept its file and got its process: it goes once the process has ended.
  this->link_.Notify(this->service_, kWatchNotification);
  EXPECT_TRUE(PathExists(file));
  ASSERT_TRUE(HostSim_EndProcess(ProcessAt(0).processWord));
  this->link_.Notify(this->service_, kWatchNotification);
  EXPECT_FALSE(PathExists(file));
  EXPECT_EQ(ReleasedProcesses(), TypeParam::kReleasesProcesses ? 1u : 0u);
}

TYPED_TEST(BothRaces, TwoSendsInFlightGetTwoFiles) {
  ItemRef first = NewImage();
  ItemRef second = NewImage();
  uint32_t inner = 99;
  std::function<void()> secondSend = [&] { inner = this->link_.Send(this->service_, &second, 1); };
  CallBackInside(kHostSimInRunOcr, secondSend);
  ASSERT_EQ(this->link_.Send(this->service_, &first, 1), 0u);
  ASSERT_EQ(inner, 0u);

  std::vector<std::string> targets = OcrTargets();
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_NE(targets[0], targets[1]);
  // Each word processor got the file of its own send (the inner send's
  // OCR and start come first).
  ASSERT_EQ(HostSim_GetProcessCount(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_NE(std::string(ProcessAt(i).commandLine).find(targets[i]), std::string::npos);
  }
}

struct DeletionCase {
  const char* name;
  uint32_t point;
  uint32_t result;  // the send's
  uint32_t starts;  // word processors started
};

const DeletionCase kDeletionCases[] = {
    {"while the setup page is shown", kHostSimInRunServiceSetup, 2, 0},
    {"while the OCR runs", kHostSimInRunOcr, 2, 0},
    {"while the word processor starts", kHostSimInStartProcess, 0, 1},
};

template <class Link>
std::vector<DeletionCase> EveryDeletionCase() {
  return {std::begin(kDeletionCases), std::end(kDeletionCases)};
}

// The user deletes the service from inside a host service of its own send.
template <class Link>
class DeletionDuringItsOwnSend : public Link, public ::testing::WithParamInterface<DeletionCase> {
 protected:
  void WaitsForTheSend();
};

template <class Link>
void DeletionDuringItsOwnSend<Link>::WaitsForTheSend() {
  const DeletionCase& c = this->GetParam();
  if (c.point == kHostSimInRunServiceSetup) {
    // A link without an OCR package of the host's needs its setup page first.
    HostSim_SetOcrPackages(testkit::NameList{""}.data());
  }
  ItemRef item = NewImage();
  this->link_.boxes().Answer(IDYES);
  // The record, and its host service, outlive the delete command until
  // the send has returned.
  bool registeredAfterDelete = false;
  std::function<void()> remove = [&] {
    this->link_.Notify(this->service_, kDeleteCommand);
    HostSimService left{};
    registeredAfterDelete = HostSim_FindService(this->service_, &left) != 0;
  };
  CallBackInside(c.point, remove);
  EXPECT_EQ(this->link_.Send(this->service_, &item, 1), c.result);
  EXPECT_TRUE(registeredAfterDelete);
  EXPECT_EQ(HostSim_GetProcessCount(), c.starts);
  if (c.starts == 1) {
    EXPECT_NE(std::string(ProcessAt(0).commandLine).find("notepad.exe"), std::string::npos);
  }
  HostSimService gone{};
  EXPECT_FALSE(HostSim_FindService(this->service_, &gone));
  EXPECT_TRUE(this->DefinitionGone());
  if (c.result != 0) {
    for (const std::string& file : OcrTargets()) EXPECT_FALSE(PathExists(file)) << file;
  }
  ExpectNoBadReleasesOrFrees();
}

BOTH_LINKS_TEST_P(Races, DeletionDuringItsOwnSend, WaitsForTheSend, EveryDeletionCase,
                  testkit::NameOfCase());

TYPED_TEST(BothRaces, ASecondDeleteCommandDuringTheQuestionDeletesNothingMore) {
  ExpectOneDeletionFromTwoCommands(this->link_, this->service_);
}

// The host shows a service's page through DOCKLINK_Setup, and the user
// deletes the link while the page is open: the page works on its record to
// the end, and the record goes when the page has closed.
TYPED_TEST(BothRaces, DeletingTheServiceFromItsOpenSetupPageWaitsForThePage) {
  bool registeredAfterDelete = false;
  testkit::PageScript page = [&](HWND window) {
    this->link_.boxes().Answer(IDYES);
    this->link_.Notify(this->service_, kDeleteCommand);
    HostSimService left{};
    registeredAfterDelete = HostSim_FindService(this->service_, &left) != 0;
    CheckDlgButton(window, IDC_DISPLAY_ICON, BST_UNCHECKED);
  };
  HostSim_SetSetupPageScript(testkit::RunPageScript, &page);
  EXPECT_EQ(this->Setup(this->service_), static_cast<uint32_t>(IDOK));
  EXPECT_TRUE(registeredAfterDelete);
  HostSimService gone{};
  EXPECT_FALSE(HostSim_FindService(this->service_, &gone));
  EXPECT_TRUE(this->DefinitionGone());
  // The page was confirmed after the deletion: its values were saved.
  EXPECT_TRUE(this->DisplayIconSaved());
  ExpectNoBadReleasesOrFrees();
}

// --- ocrrelay ---------------------------------------------------------------

class OcrRelayRaces : public OcrRelayNotesLink {};

TEST_F(OcrRelayRaces, AFailedStartKeepsNoRecordForTheNextSendsProcess) {
  ItemRef item = NewImage();
  HostSim_SetProcessMode(kHostSimProcessFailStart);
  link_.boxes().Answer(IDOK);
  ASSERT_EQ(link_.Send(service_, &item, 1), 2u);
  HostSim_SetProcessMode(kHostSimProcessSimulated);
  ASSERT_EQ(link_.Send(service_, &item, 1), 0u);

  ASSERT_TRUE(HostSim_EndProcess(ProcessAt(1).processWord));
  link_.Notify(service_, kWatchNotification);
  link_.Notify(service_, kWatchNotification);
  EXPECT_EQ(ReleasedProcesses(), 1u);  // and no bad release (TearDown)
  for (const std::string& file : OcrTargets()) EXPECT_FALSE(PathExists(file)) << file;
}

TEST_F(OcrRelayRaces, ASweepCalledBackFromInsideASweepChangesNothingUnderIt) {
  ItemRef first = NewImage();
  ItemRef second = NewImage();
  ItemRef third = NewImage();
  ASSERT_EQ(link_.Send(service_, &first, 1), 0u);
  ASSERT_EQ(link_.Send(service_, &second, 1), 0u);
  for (uint32_t i = 0; i < 2; ++i) ASSERT_TRUE(HostSim_EndProcess(ProcessAt(i).processWord));

  // While the sweep asks about a process the host notifies again and runs a
  // third send: the inner sweep waits, and the new record survives.
  uint32_t inner = 99;
  std::function<void()> again = [&] {
    link_.Notify(service_, kWatchNotification);
    inner = link_.Send(service_, &third, 1);
  };
  CallBackInside(kHostSimInIsProcessRunning, again);
  link_.Notify(service_, kWatchNotification);
  ASSERT_EQ(inner, 0u);
  std::vector<std::string> files = OcrTargets();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_FALSE(PathExists(files[0]));
  EXPECT_FALSE(PathExists(files[1]));
  EXPECT_TRUE(PathExists(files[2]));  // its word processor still runs
  EXPECT_EQ(ReleasedProcesses(), 2u);

  ASSERT_TRUE(HostSim_EndProcess(ProcessAt(2).processWord));
  link_.Notify(service_, kWatchNotification);
  EXPECT_FALSE(PathExists(files[2]));
  EXPECT_EQ(ReleasedProcesses(), 3u);
}

TEST_F(OcrRelayRaces, OcrKeepsItsTextsWhenTheSetupPageSetsThemAnew) {
  ExpectOcrWithTheFirstPackage(link_, service_);
  char package[64] = {};
  HostSim_GetSettingString("Notes", "OCRVendor", package, sizeof(package));
  EXPECT_STREQ(package, kSecondPackage);
}

// --- profrelay --------------------------------------------------------------

class ProfRelayRaces : public ProfRelayNotesLink {};

TEST_F(ProfRelayRaces, OcrKeepsItsTextsWhenTheSetupPageSetsThemAnew) {
  ExpectOcrWithTheFirstPackage(link_, service_);
  EXPECT_EQ(Setting("Notes", "OCRVendor").value_or(""), kSecondPackage);
}

TEST_F(ProfRelayRaces, DeletingTheServiceWhileItIsPolledWaitsForThePoll) {
  ItemRef first = NewImage();
  ItemRef second = NewImage();
  ASSERT_EQ(link_.Send(service_, &first, 1), 0u);
  ASSERT_EQ(link_.Send(service_, &second, 1), 0u);
  ASSERT_TRUE(HostSim_EndProcess(ProcessAt(0).processWord));

  // While the poll asks about the first process, the host notifies again
  // (the inner poll waits) and the user deletes the link.
  link_.boxes().Answer(IDYES);
  uint32_t registeredAfterDelete = 0;
  std::function<void()> remove = [&] {
    link_.Notify(service_, kWatchNotification);
    link_.Notify(service_, kDeleteCommand);
    registeredAfterDelete = ServiceNamed("Notes");
  };
  CallBackInside(kHostSimInIsProcessRunning, remove);
  link_.Notify(service_, kWatchNotification);
  EXPECT_EQ(registeredAfterDelete, service_);
  EXPECT_EQ(ServiceNamed("Notes"), 0u);
  // Both files go with the link: the ended one by the poll, the other when
  // the link was destroyed after it.
  for (const std::string& file : OcrTargets()) EXPECT_FALSE(PathExists(file)) << file;
}

}  // namespace

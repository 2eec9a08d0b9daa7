// ocrrelay's setup page as the host shows it: bin/ocrrelay.dll initialised
// against hostsim, its page opened with DOCKLINK_Setup, and a script that
// plays the user inside the page's modal loop (no page ever waits). What
// the page did is read back from the controls, from the service's record,
// from the host's settings and from the host's log of service calls.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devkit/scoped_registry.h"
#include "devkit/scratch_files.h"
#include "frame/dialog_ids.h"
#include "hostsim/hostsim_api.h"
#include "ocrrelay/link_service.h"
#include "tests/kit/caller.h"
#include "tests/kit/case_tables.h"
#include "tests/kit/hosted_link.h"
#include "tests/kit/message_box_recorder.h"
#include "tests/kit/open_file_recorder.h"

namespace {

// The same word names the definition's key, under which Initialize saves it, and its section in
// the host's settings, which SettingsKey hands out.
constexpr char kDefinitionKey[] = "writer";
constexpr char kDefinitionName[] = "Writer Link";
using devkit::kAnyWordProcessor;
using devkit::kAnyWordProcessorKey;
using testkit::Caller;
using testkit::CallerTrace;
using testkit::NameOfCase;
using testkit::PrintTo;
using testkit::WithCases;
// Cases that never set the host's package list expect this name on the page, so it must stay the
// package that hostsim offers by default.
constexpr char kHostPackage[] = "HostSim OCR";
// The paths in these cases are all lower case, because the page's edit field has ES_LOWERCASE and
// its text is compared exactly.
constexpr char kStoredProgram[] = "c:\\old\\wp.exe";

std::vector<std::string> Entries(HWND page, int id) {
  HWND combo = GetDlgItem(page, id);
  std::vector<std::string> entries;
  // A page without this control gives a null combo, for which SendMessageA returns 0, so the
  // result is an empty list and not a failure of its own.
  LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // CB_GETLBTEXT is told no buffer size, so an entry used in these cases must stay under 512
    // characters including its terminator.
    char text[512] = {};
    SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    entries.push_back(text);
  }
  return entries;
}

// Selects an entry as the user would: the box changes, then tells its page.
void PickEntry(HWND page, int id, const char* text, Caller caller = Caller::current()) {
  CallerTrace trace(caller);
  HWND combo = GetDlgItem(page, id);
  // CB_SELECTSTRING looks for the first entry that begins with the text, ignoring case, and -1
  // makes it search from the top of the list. A short text such as "Text" would therefore also
  // pick "Text (*.txt)". The assertion leaves only this helper, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE.
  ASSERT_NE(SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(text)),
            CB_ERR)
      << text;
  // A selection made by message raises no CBN_SELCHANGE, so without this line the page would never
  // learn of the pick.
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// SendMessageA returns only when the page has dealt with the click, so a caller can check the
// outcome on its next line.
void Press(HWND page, int id) {
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

// Gives a path of exactly the asked length: for 119 it is 3 characters of head, 112 of filling and
// 4 of tail. The length must be at least 7, since a smaller one would wrap round in the unsigned
// subtraction.
std::string PathOfLength(size_t length) {
  const std::string head = "c:\\", tail = ".exe";
  return head + std::string(length - head.size() - tail.size(), 'p') + tail;
}

using testkit::NameList;

// Each test stores its settings, calls Initialize, and then drives the page through RunPage.
// Initialize fills in handle_ and record_, which the later steps rely on, so nothing may open a
// page before it.
class OcrRelaySetupPage : public testkit::OcrRelayTest {
 protected:
  void SetUp() override {
    OcrRelayTest::SetUp();
    // A fatal failure in the base class only returns from the base SetUp, so it has to be asked
    // for here before the module is used.
    if (HasFatalFailure()) return;
    openFile_ = std::make_unique<testkit::OpenFileRecorder>(link_.module());
    ASSERT_TRUE(openFile_->active());
  }
  void TearDown() override {
    // The script goes first, so that nothing the link does while it ends can reach a callable
    // whose test has already returned.
    HostSim_SetSetupPageScript(nullptr, nullptr);
    if (link_.initialized()) {
      // The blocks are counted only after the link has ended, because until then it may rightly
      // hold some of the host's memory.
      EXPECT_EQ(link_.Uninitialize(), 0);
      HostSimLeftovers left{};
      EXPECT_TRUE(HostSim_GetLeftovers(&left));
      EXPECT_EQ(left.memoryBlocks, 0u);
    }
    // The page never shows a box of its own.
    if (link_.module() != nullptr) {
      // After a failed start there may be no module, and then there are no boxes to ask about.
      EXPECT_TRUE(link_.boxes().boxes().empty());
    }
    // The recorder was built on the link's module, so it is given up before the base class tears
    // the link down.
    openFile_.reset();
    OcrRelayTest::TearDown();
  }

  // One saved definition whose program is found, or none: then the link
  // offers the Any Word Processor service.
  void Initialize(bool anyWordProcessor, Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    // The definition has to be saved before the link is initialised, as the services looked up
    // below are those the link offers after its start.
    if (!anyWordProcessor) {
      ASSERT_TRUE(definitions_.SetString("noun", kDefinitionName, kDefinitionKey));
      ASSERT_TRUE(definitions_.SetString("exe_name", "notepad.exe", kDefinitionKey));
    }
    ASSERT_EQ(link_.Initialize(), 0);
    const char* name = anyWordProcessor ? kAnyWordProcessor : kDefinitionName;
    // The service is found by the name the host displays, which yields both the handle that opens
    // its page and the record behind it.
    for (const HostSimService& s : Services()) {
      if (std::string(s.displayName) == name) {
        handle_ = s.handle;
        // This is the link's live record and not a copy, so a test can preset a field in it and
        // see what the page changes.
        record_ = static_cast<ocrrelay::LinkService*>(s.service);
      }
    }
    // Fails the test when no service has the expected name. Callers need ASSERT_NO_FATAL_FAILURE,
    // or they would go on with a null record.
    ASSERT_NE(record_, nullptr) << name;
  }
  static const char* SettingsKey(bool anyWordProcessor) {
    return anyWordProcessor ? kAnyWordProcessorKey : kDefinitionKey;
  }

  // Opens the page; the script plays the user and ends the page, or the
  // host's default command (IDOK) does. Returns how the page was closed.
  uint32_t RunPage(testkit::PageScript script) {
    // The host is given the address of this function's own parameter, which works because Setup
    // returns only after the page has closed.
    HostSim_SetSetupPageScript(testkit::RunPageScript, &script);
    uint32_t result = Setup(handle_);
    // The pointer would dangle once this function returns, so it is taken back here, and a later
    // page cannot run an old script.
    HostSim_SetSetupPageScript(nullptr, nullptr);
    return result;
  }

  // The names of the settings written since the log was cleared, in order.
  static std::vector<std::string> SettingWrites() {
    std::vector<std::string> names;
    for (const HostSimServiceCall& call : testkit::ServiceCalls()) {
      // Logged calls are told apart by the position of the service they used, and both kinds of
      // write, text and number, count.
      if (call.bytePosition == kHostWriteSettingStringAt ||
          call.bytePosition == kHostWriteSettingIntAt) {
        // The second word of either call is the address of the setting's name. It is copied into a
        // string here, so the result no longer depends on that address.
        names.push_back(reinterpret_cast<const char*>(static_cast<uintptr_t>(call.words[1])));
      }
    }
    return names;
  }

  // The text "<unset>" keeps a setting that was never written apart from one that holds an empty
  // string.
  static std::string StoredString(const char* key, const char* name) {
    char text[512] = {};
    if (!HostSim_GetSettingString(key, name, text, sizeof(text))) return "<unset>";
    return text;
  }

  std::unique_ptr<testkit::OpenFileRecorder> openFile_;
  uint32_t handle_ = 0;
  // Null until Initialize has found the service. The fixture only borrows the record and never
  // frees it.
  ocrrelay::LinkService* record_ = nullptr;
};

// ---------------------------------------------------------------------------
// Opening the page.

struct OpenCase {
  const char* name;
  bool anyWordProcessor;
  int displayIcon;
  // The state expected of the icon box for the stored displayIcon.
  UINT checked;
};

using PageOpening = WithCases<OcrRelaySetupPage, OpenCase>;

TEST_P(PageOpening, ShowsTheRecordsChoices) {
  const OpenCase& c = GetParam();
  const char* key = SettingsKey(c.anyWordProcessor);
  // The settings are stored before Initialize, so that the link finds them when it starts and the
  // page shows them from the record.
  HostSim_SetSettingInt(key, "DisplayIcon", c.displayIcon);
  HostSim_SetSettingString(key, "OCRVendor", kHostPackage);
  HostSim_SetSettingString(key, "DocumentFormat", "Rich Text Format (*.rtf)");
  // Stored for both kinds of service, although only the page of the Any Word Processor service has
  // a field to show it.
  HostSim_SetSettingString(key, "WordProcessor", kStoredProgram);
  ASSERT_NO_FATAL_FAILURE(Initialize(c.anyWordProcessor));
  // With this value preset, the kSetupOpened seen inside the script can only have been set by the
  // opening of this page.
  record_->setupResult = kSetupCancelled;  // left from an earlier page

  EXPECT_EQ(RunPage([&](HWND page) {
              EXPECT_EQ(IsDlgButtonChecked(page, IDC_DISPLAY_ICON), c.checked);
              EXPECT_EQ(testkit::SelectedComboEntry(page, IDC_OCR_PACKAGE), kHostPackage);
              EXPECT_EQ(testkit::SelectedComboEntry(page, IDC_DOCUMENT_FORMAT), "Rich Text Format (*.rtf)");
              if (c.anyWordProcessor) {
                EXPECT_EQ(testkit::WindowText(page, IDC_WORD_PROCESSOR), kStoredProgram);
              } else {
                // The definition's page has no program field at all, rather than an empty or
                // disabled one.
                EXPECT_EQ(GetDlgItem(page, IDC_WORD_PROCESSOR), nullptr);
              }
              EXPECT_EQ(record_->setupResult, kSetupOpened);
              SendMessageA(page, WM_COMMAND, IDCANCEL, 0);
            }),
            static_cast<uint32_t>(IDCANCEL));
  HostSimSetupPageStats stats{};
  HostSim_GetSetupPageStats(&stats);
  // 104 is the page with the program field and 103 the one without it.
  EXPECT_EQ(stats.lastTemplate, c.anyWordProcessor ? 104u : 103u);
}

// Both kinds of service are crossed with both icon settings, so a page that ignored the stored
// value would fail one case of each pair.
const OpenCase kOpenCases[] = {
    {"DefinitionIconHidden", false, 0, BST_UNCHECKED},
    {"DefinitionIconShown", false, 1, BST_CHECKED},
    {"AnyWordProcessorIconHidden", true, 0, BST_UNCHECKED},
    {"AnyWordProcessorIconShown", true, 1, BST_CHECKED},
};
INSTANTIATE_TEST_SUITE_P(OcrRelay, PageOpening, ::testing::ValuesIn(kOpenCases), NameOfCase());

// A stored package that is no longer installed gives way to the first one
// listed, with its best-scoring format, in the record too: also when the
// page is cancelled, though nothing is written then.
struct StaleCase {
  const char* name;
  // Sent to close the page, and also the result the page must then return.
  UINT command;
  const char* storedPackage;  // afterwards
  const char* storedFormat;
};

using StalePackage = WithCases<OcrRelaySetupPage, StaleCase>;

TEST_P(StalePackage, IsReplacedWhenThePageOpens) {
  const StaleCase& c = GetParam();
  NameList packages{"First OCR", "Second OCR"};
  // "ASCII Text" stands second on purpose: a page that simply took the first format would show
  // "Rich Text Format" and fail.
  NameList firstFormats{"Rich Text Format", "ASCII Text", "Text (*.txt)"};
  // The stored format still exists, but only under the second package. It must not be chosen,
  // since the page falls back to the first package and its formats.
  NameList secondFormats{"Gone Format"};
  HostSim_SetOcrPackages(packages.data());
  HostSim_SetDocumentFormats("First OCR", firstFormats.data());
  HostSim_SetDocumentFormats("Second OCR", secondFormats.data());
  HostSim_SetSettingString(kDefinitionKey, "OCRVendor", "Gone OCR");
  HostSim_SetSettingString(kDefinitionKey, "DocumentFormat", "Gone Format");
  ASSERT_NO_FATAL_FAILURE(Initialize(false));

  EXPECT_EQ(RunPage([&](HWND page) {
              EXPECT_EQ(Entries(page, IDC_OCR_PACKAGE),
                        (std::vector<std::string>{"First OCR", "Second OCR"}));
              EXPECT_EQ(testkit::SelectedComboEntry(page, IDC_OCR_PACKAGE), "First OCR");
              // Three entries are the first package's list alone, so nothing of the second package
              // is mixed in.
              EXPECT_EQ(Entries(page, IDC_DOCUMENT_FORMAT).size(), 3u);
              EXPECT_EQ(testkit::SelectedComboEntry(page, IDC_DOCUMENT_FORMAT), "ASCII Text");
              SendMessageA(page, WM_COMMAND, c.command, 0);
            }),
            c.command);
  // The record is checked after the page has closed, and the same values are expected for both
  // commands. Only the settings below differ between OK and Cancel.
  EXPECT_STREQ(record_->ocrPackage.c_str(), "First OCR");
  EXPECT_STREQ(record_->documentFormat.c_str(), "ASCII Text");
  EXPECT_EQ(StoredString(kDefinitionKey, "OCRVendor"), c.storedPackage);
  EXPECT_EQ(StoredString(kDefinitionKey, "DocumentFormat"), c.storedFormat);
}

// After Cancel the record says "First OCR" while the settings still say "Gone OCR". After OK both
// agree.
const StaleCase kStaleCases[] = {
    {"Cancelled", IDCANCEL, "Gone OCR", "Gone Format"},
    {"Confirmed", IDOK, "First OCR", "ASCII Text"},
};
INSTANTIATE_TEST_SUITE_P(OcrRelay, StalePackage, ::testing::ValuesIn(kStaleCases), NameOfCase());

// ---------------------------------------------------------------------------
// Picking another package.

struct PickCase {
  const char* name;
  // Held without the closing null pointer that the host's list needs, so that the same names can
  // serve as the expected entries.
  std::vector<const char*> betaFormats;
  const char* selected;
};

using PackagePick = WithCases<OcrRelaySetupPage, PickCase>;

TEST_P(PackagePick, RefillsTheFormatsAtOnce) {
  const PickCase& c = GetParam();
  NameList packages{"Alpha OCR", "Beta OCR"};
  NameList alphaFormats{"ASCII Text", "Rich Text Format (*.rtf)"};
  std::vector<const char*> beta = c.betaFormats;
  // The host reads the list up to a null pointer, so one is added to this copy and the case itself
  // stays unchanged.
  beta.push_back(nullptr);
  HostSim_SetOcrPackages(packages.data());
  HostSim_SetDocumentFormats("Alpha OCR", alphaFormats.data());
  HostSim_SetDocumentFormats("Beta OCR", beta.data());
  HostSim_SetSettingString(kDefinitionKey, "OCRVendor", "Alpha OCR");
  HostSim_SetSettingString(kDefinitionKey, "DocumentFormat", "Rich Text Format (*.rtf)");
  ASSERT_NO_FATAL_FAILURE(Initialize(false));

  // The entries are compared in order, so the box must keep the host's order. Sorted, "Word
  // Document" would no longer come first.
  std::vector<std::string> expected(c.betaFormats.begin(), c.betaFormats.end());
  RunPage([&](HWND page) {
    // The log is cleared inside the page, so that only what the pick and the closing do is counted
    // and not the page's opening.
    HostSim_ClearServiceCalls();
    // A failure here leaves just the script. The page is then still closed, by the host's default
    // command.
    ASSERT_NO_FATAL_FAILURE(PickEntry(page, IDC_OCR_PACKAGE, "Beta OCR"));
    EXPECT_EQ(Entries(page, IDC_DOCUMENT_FORMAT), expected);
    EXPECT_EQ(testkit::SelectedComboEntry(page, IDC_DOCUMENT_FORMAT), c.selected);
    // The record is read while the page is still open, because a pick takes effect at once and
    // does not wait for OK.
    EXPECT_STREQ(record_->ocrPackage.c_str(), "Beta OCR");
    EXPECT_STREQ(record_->documentFormat.c_str(), c.selected);
    SendMessageA(page, WM_COMMAND, IDCANCEL, 0);
  });
  // The pick stays in the record, and only there.
  EXPECT_TRUE(SettingWrites().empty());
  EXPECT_EQ(StoredString(kDefinitionKey, "OCRVendor"), "Alpha OCR");
}

// In the second case "Rich Text Format (*.rtf)" is missing from the new list, and "Text (*.txt)"
// wins although "Word Document" stands before it.
const PickCase kPickCases[] = {
    // The format of the same name is kept, wherever the new list has it.
    {"SameNameKept", {"Word Document", "Rich Text Format (*.rtf)", "Plain"},
     "Rich Text Format (*.rtf)"},
    // Otherwise the new package's best format is chosen.
    {"BestChosen", {"Word Document", "Text (*.txt)"}, "Text (*.txt)"},
};
INSTANTIATE_TEST_SUITE_P(OcrRelay, PackagePick, ::testing::ValuesIn(kPickCases), NameOfCase());

// ---------------------------------------------------------------------------
// Closing the page, on the page of a definition and of the Any Word
// Processor service.

struct CloseCase {
  const char* name;
  bool anyWordProcessor;
  // The exact order of the writes, compared as a whole, so an extra, missing or repeated write
  // fails the test.
  std::vector<std::string> writesOnOk;
};

using PageClosing = WithCases<OcrRelaySetupPage, CloseCase>;

TEST_P(PageClosing, CancelWritesNothingAndMarksThePageCancelled) {
  const CloseCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Initialize(c.anyWordProcessor));
  // Copied before the page opens, since the record's own text could change under a pointer that
  // was merely kept.
  std::string program = record_->wordProcessor.c_str();
  HostSim_ClearServiceCalls();
  // The count shows a setting that was newly created, while the log shows the rewriting of an
  // existing one, which would leave the count as it was.
  uint32_t settingsBefore = HostSim_GetSettingCount();

  EXPECT_EQ(RunPage([&](HWND page) {
              // CheckDlgButton alters the control without telling the page, so the change can
              // reach the record only if the page reads its controls on closing.
              CheckDlgButton(page, IDC_DISPLAY_ICON, BST_UNCHECKED);
              if (c.anyWordProcessor) {
                SetDlgItemTextA(page, IDC_WORD_PROCESSOR, "c:\\typed\\writer.exe");
              }
              SendMessageA(page, WM_COMMAND, IDCANCEL, 0);
            }),
            static_cast<uint32_t>(IDCANCEL));
  EXPECT_EQ(record_->setupResult, kSetupCancelled);
  EXPECT_TRUE(SettingWrites().empty());
  EXPECT_EQ(HostSim_GetSettingCount(), settingsBefore);
  // No DisplayIcon was stored, so 1 is the value the record started with, and the unticked box has
  // not touched it.
  EXPECT_EQ(record_->displayIcon, 1);
  EXPECT_EQ(record_->wordProcessor.c_str(), program);
}

TEST_P(PageClosing, OkTakesThePageOverAndWritesItsSettings) {
  const CloseCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Initialize(c.anyWordProcessor));
  std::string locatedProgram = record_->wordProcessor.c_str();
  // Preset to the opposite value, so that the kSetupOpened expected below must come from this
  // page.
  record_->setupResult = kSetupCancelled;
  HostSim_ClearServiceCalls();

  EXPECT_EQ(RunPage([&](HWND page) {
              HWND formats = GetDlgItem(page, IDC_DOCUMENT_FORMAT);
              // No CBN_SELCHANGE follows this selection, so on OK the page has to read the format
              // from the box itself.
              SendMessageA(formats, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("Rich Text Format (*.rtf)"));
              CheckDlgButton(page, IDC_DISPLAY_ICON, BST_UNCHECKED);
              if (c.anyWordProcessor) {
                SetDlgItemTextA(page, IDC_WORD_PROCESSOR, "c:\\tools\\writer.exe");
              }
              SendMessageA(page, WM_COMMAND, IDOK, 0);
            }),
            static_cast<uint32_t>(IDOK));

  EXPECT_EQ(SettingWrites(), c.writesOnOk);
  const char* key = SettingsKey(c.anyWordProcessor);
  EXPECT_EQ(StoredString(key, "OCRVendor"), kHostPackage);
  EXPECT_EQ(StoredString(key, "DocumentFormat"), "Rich Text Format (*.rtf)");
  // Starts at -1 so that a read which stored nothing is not mistaken for the expected 0.
  int displayIcon = -1;
  EXPECT_TRUE(HostSim_GetSettingInt(key, "DisplayIcon", &displayIcon));
  EXPECT_EQ(displayIcon, 0);
  // On a definition's page no WordProcessor setting may appear, not even an empty one.
  EXPECT_EQ(StoredString(key, "WordProcessor"),
            c.anyWordProcessor ? "c:\\tools\\writer.exe" : "<unset>");

  EXPECT_EQ(record_->setupResult, kSetupOpened);
  EXPECT_STREQ(record_->ocrPackage.c_str(), kHostPackage);
  EXPECT_STREQ(record_->documentFormat.c_str(), "Rich Text Format (*.rtf)");
  EXPECT_EQ(record_->displayIcon, 0);
  // A definition's located program is not the page's to change.
  EXPECT_EQ(record_->wordProcessor.c_str(),
            c.anyWordProcessor ? std::string("c:\\tools\\writer.exe") : locatedProgram);
}

// The program is written last, and only by the page that has a field for it.
const CloseCase kCloseCases[] = {
    {"Definition", false, {"OCRVendor", "DocumentFormat", "DisplayIcon"}},
    {"AnyWordProcessor", true, {"OCRVendor", "DocumentFormat", "DisplayIcon", "WordProcessor"}},
};
INSTANTIATE_TEST_SUITE_P(OcrRelay, PageClosing, ::testing::ValuesIn(kCloseCases), NameOfCase());

// ---------------------------------------------------------------------------
// Browse and OCR Settings.

struct BrowseCase {
  const char* name;
  size_t pathLength;  // 0: the user cancels
  bool taken;
};

using Browse = WithCases<OcrRelaySetupPage, BrowseCase>;

TEST_P(Browse, PutsAChosenPathThatFitsIntoTheEditFieldOnly) {
  const BrowseCase& c = GetParam();
  HostSim_SetSettingString(kAnyWordProcessorKey, "WordProcessor", kStoredProgram);
  ASSERT_NO_FATAL_FAILURE(Initialize(true));
  // For the cancelled case the path stays empty and is never compared, because taken is false
  // there.
  std::string path = c.pathLength != 0 ? PathOfLength(c.pathLength) : "";
  if (c.pathLength != 0) {
    openFile_->AnswerPath(path);
  } else {
    openFile_->AnswerCancel();
  }
  HostSim_ClearServiceCalls();

  // Kept outside the script to compare the dialog's owner after the page has closed. By then only
  // the handle's value is used, not the window.
  HWND pageWindow = nullptr;
  RunPage([&](HWND page) {
    pageWindow = page;
    Press(page, IDC_BROWSE);
    // A cancelled dialog and a path that is too long both leave the field as it was, with no
    // shortened path in it.
    EXPECT_EQ(testkit::WindowText(page, IDC_WORD_PROCESSOR), c.taken ? path : kStoredProgram);
    SendMessageA(page, WM_COMMAND, IDCANCEL, 0);
  });

  // An assertion rather than an expectation, because the next line reads the first element.
  ASSERT_EQ(openFile_->calls().size(), 1u);
  const testkit::RecordedOpenFile& request = openFile_->calls()[0];
  EXPECT_EQ(request.structSize, 76u);
  EXPECT_EQ(request.owner, pageWindow);
  EXPECT_EQ(request.filters, (std::vector<std::string>{"EXE Files (*.EXE)", "*.exe"}));
  EXPECT_EQ(request.initialFile, "*.exe");
  // The limit of 120 includes the terminator, so the longest path that can be taken has 119
  // characters.
  EXPECT_EQ(request.maxFile, 120u);
  EXPECT_EQ(request.title, "Browse");
  EXPECT_EQ(request.flags, static_cast<DWORD>(OFN_FILEMUSTEXIST));
  // The record and the settings change only on OK.
  EXPECT_STREQ(record_->wordProcessor.c_str(), kStoredProgram);
  EXPECT_TRUE(SettingWrites().empty());
}

// 119 characters and a terminator fill the 120 exactly, while 120 characters would need 121. These
// two cases hold the limit from both sides.
const BrowseCase kBrowseCases[] = {
    {"LongestPath", 119, true},
    {"OneCharacterTooLong", 120, false},
    {"Cancelled", 0, false},
};
INSTANTIATE_TEST_SUITE_P(OcrRelay, Browse, ::testing::ValuesIn(kBrowseCases), NameOfCase());

TEST_F(OcrRelaySetupPage, OcrSettingsOpensTheHostsDialogOfThePackage) {
  ASSERT_NO_FATAL_FAILURE(Initialize(false));
  HWND pageWindow = nullptr;
  RunPage([&](HWND page) {
    pageWindow = page;
    Press(page, IDC_OCR_SETTINGS);
    SendMessageA(page, WM_COMMAND, IDCANCEL, 0);
  });
  // One press opens one dialog. This is asserted because the call is then read by its index.
  ASSERT_EQ(HostSim_GetOcrSettingsDialogCount(), 1u);
  HostSimOcrSettingsCall call{};
  ASSERT_TRUE(HostSim_GetOcrSettingsDialogCall(0, &call));
  EXPECT_STREQ(call.ocrPackage, kHostPackage);
  EXPECT_EQ(call.word1, 0u);
  // The host's dialog must belong to the page, so that it is modal to the page and not to some
  // other window.
  EXPECT_EQ(call.owner, pageWindow);
  EXPECT_EQ(call.word3, 0u);
}

// ---------------------------------------------------------------------------
// What the handler answers for messages it does not handle.

TEST_F(OcrRelaySetupPage, HandlerAnswersOnlyForItsOwnMessagesAndCommands) {
  static const struct {
    const char* name;
    UINT message;
    WPARAM wParam;
    // 0 says that the handler leaves the message alone, and 1 that it has dealt with it.
    INT_PTR result;
  } cases[] = {
      {"Paint", WM_PAINT, 0, 0},
      {"Timer", WM_TIMER, 1, 0},
      {"Close", WM_CLOSE, 0, 0},
      {"Notify", WM_NOTIFY, IDC_OCR_PACKAGE, 0},
      {"SysCommand", WM_SYSCOMMAND, SC_CLOSE, 0},
      {"EditChanged", WM_COMMAND, MAKEWPARAM(IDC_WORD_PROCESSOR, EN_CHANGE), 0},
      {"FormatPicked", WM_COMMAND, MAKEWPARAM(IDC_DOCUMENT_FORMAT, CBN_SELCHANGE), 0},
      {"IconBoxClicked", WM_COMMAND, MAKEWPARAM(IDC_DISPLAY_ICON, BN_CLICKED), 0},
      {"Command3", WM_COMMAND, 3, 0},
      {"Command999", WM_COMMAND, 999, 0},
      {"Command0", WM_COMMAND, 0, 0},
      // Every notification of the package box is its own, even one that
      // changes nothing.
      {"PackageDropDown", WM_COMMAND, MAKEWPARAM(IDC_OCR_PACKAGE, CBN_DROPDOWN), 1},
  };
  ASSERT_NO_FATAL_FAILURE(Initialize(false));
  HostSimRequest request{};
  ASSERT_TRUE(HostSim_GetLastRequest(&request));
  // The handler is taken from the request the link made to the host and is called directly, since
  // its answer could not be seen through the dialog window.
  LinkSetupHandlerFn handler = request.callbacks.setupPage;
  ASSERT_NE(handler, nullptr);

  // Counts the cases really tried. If the page never opened, the script would not run and the test
  // would otherwise pass without checking anything.
  size_t asked = 0;
  RunPage([&](HWND page) {
    for (const auto& c : cases) {
      ++asked;
      SCOPED_TRACE(c.name);
      // Taken anew for each case, so that a call to the host is blamed on the message that caused
      // it.
      uint32_t callsBefore = HostSim_GetServiceCallCount();
      EXPECT_EQ(handler(handle_, record_, page, c.message, c.wParam), c.result);
      // None of them reaches the host.
      EXPECT_EQ(HostSim_GetServiceCallCount(), callsBefore);
      // The package box's notification counts as handled, yet it must leave the record's package
      // alone when the selection is the same.
      EXPECT_STREQ(record_->ocrPackage.c_str(), kHostPackage);
    }
    SendMessageA(page, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(asked, std::size(cases));
}

}  // namespace

// profrelay.dll as the host drives it: its link sections in VEVAZAZ.INI, its
// settings in the host's settings file, started against hostsim, asked for
// capabilities, its setup page played by a script, told of SnapLinks and
// asked to delete one, and shut down. Each case of a table starts with a
// fresh module, a reset host and no profile files at all.
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "frame/dialog_ids.h"
#include "tests/kit/caller.h"
#include "tests/kit/case_tables.h"
#include "tests/kit/hosted_link.h"

namespace {

using devkit::kAnyWordProcessor;
using devkit::kDeleteCommand;
using devkit::kHostProfile;
using devkit::kIconShownFlag;
using devkit::kLinkListSection;
using devkit::kSetupTemplateRequest;
using devkit::kWatchNotification;
using testkit::Caller;
using testkit::CallerTrace;
using testkit::NameOfCase;
using testkit::PrintTo;
using testkit::ProfileEntry;
using testkit::ServiceCalls;
using testkit::ServiceCallsAt;
using testkit::WithCases;

// The flag word of a service with its default icon and no send yet.
constexpr uint32_t kDefaultIconFlags = 0xD905;

constexpr char kNameInUse[] =
    "Cannot create a link because specified link name is already in use: ";
using devkit::kHostSimPackage;
using devkit::kRtf;

// One link section of VEVAZAZ.INI; a null noun or exe name is not written.
struct Link {
  const char* section;
  const char* noun;
  const char* exeName;
};

const Link kA{"secA", "A Writer", "notepad.exe"};
const Link kB{"secB", "B Writer", "notepad.exe"};
const Link kC{"secC", "C Writer", "notepad.exe"};

void SelectEntry(HWND page, int id, const char* text, Caller caller = Caller::current()) {
  CallerTrace trace(caller);
  ASSERT_NE(SendMessageA(GetDlgItem(page, id), CB_SELECTSTRING, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(text)),
            CB_ERR)
      << text;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

class ProfRelayLifecycle : public testkit::ProfRelayTest {
 protected:
  // VEVAZAZ.INI with exactly these bytes (the profile functions cannot write
  // an empty section).
  void WriteHostProfileFile(const std::string& text, Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
    ASSERT_TRUE(devkit::ReplaceFileContents(hostProfile_.path(), text));
  }

  void Add(const Link& link, std::initializer_list<ProfileEntry> more = {}) {
    AddLink(link.section, link.noun, link.exeName, more);
  }

  // Section secA, "A Writer", whose program wp.exe the locator finds in a
  // directory named by a setting of VEVAZAZ.INI; returns the program's path.
  std::string AddLocatedLink(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    std::string program = scratch_.WriteFile("wp\\wp.exe", "");
    EXPECT_FALSE(program.empty());
    AddLink(kA.section, kA.noun, "wp.exe",
            {{"dir_type", "2"}, {"ini_section", "WpDirs"}, {"ini_dir_key", kA.section}});
    SetHostProfile("WpDirs", kA.section, scratch_.Path("wp"));
    return program;
  }

  std::string BoxTexts() {
    std::string texts;
    for (const testkit::RecordedBox& box : Boxes()) {
      texts += "[" + box.caption + "] " + box.text + "\n";
    }
    return texts;
  }

  // After a failed DOCKLINK_Initialize: no service ever made or left, and
  // nothing of the host's held.
  void ExpectNothingMade(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    EXPECT_EQ(HostSim_GetServiceCount(), 0u);
    EXPECT_TRUE(ServiceCallsAt(kHostCreateServiceAt).empty());
    HostSimLeftovers left{};
    ASSERT_TRUE(HostSim_GetLeftovers(&left));
    EXPECT_EQ(left.services, 0u);
    EXPECT_EQ(left.memoryBlocks, 0u);
    EXPECT_EQ(left.pageReferences, 0u);
    // The frame's load-failure message, and no box of the link's own.
    ASSERT_EQ(Boxes().size(), 1u) << BoxTexts();
    EXPECT_EQ(Boxes()[0].caption, "Docklyn application link load failure");
  }

  // With the host's notifications held back: the service that SnapLink_Create
  // asks the host to notify (the head of the link's list).
  uint32_t NotifiedBySnapLink(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    HostSim_SetNotifyDelivery(0);
    uint32_t before = HostSim_GetNotifyCallCount();
    EXPECT_NE(SnapLinkCreate("alive-no-such-section"), 0);
    EXPECT_EQ(HostSim_GetNotifyCallCount(), before + 1);
    HostSimNotifyCall call{};
    EXPECT_TRUE(HostSim_GetNotifyCall(before, &call));
    EXPECT_EQ(call.word, 0u);
    HostSim_SetNotifyDelivery(1);
    return call.serviceHandle;
  }

  // The module shut down and started again on the same profile files.
  void Restart(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    ASSERT_NO_FATAL_FAILURE(Uninitialize());
    link_.Unload();
    ASSERT_TRUE(link_.Load());
    ASSERT_EQ(Initialize(), kLinkOk);
  }

  // Opens the service's setup page; the script plays the user, and a page
  // still open when it returns is closed with OK by the host.
  uint32_t RunPage(uint32_t service, testkit::PageScript script) {
    HostSim_SetSetupPageScript(testkit::RunPageScript, &script);
    uint32_t result = Setup(service);
    HostSim_SetSetupPageScript(nullptr, nullptr);
    return result;
  }
};

// ---------------------------------------------------------------------------
// Start-up.

struct NoListCase {
  const char* name;
  const char* hostProfile;  // null: no VEVAZAZ.INI
};

const NoListCase kNoListCases[] = {
    {"NoHostProfile", nullptr},
    {"NoListSection", "[secA]\r\nnoun=A Writer\r\nexe_name=notepad.exe\r\n"},
    {"EmptyListSection",
     "[IniTextLink]\r\n\r\n[secA]\r\nnoun=A Writer\r\nexe_name=notepad.exe\r\n"},
};

using WithoutLinkList = WithCases<ProfRelayLifecycle, NoListCase>;

TEST_P(WithoutLinkList, NoServiceIsMade) {
  const NoListCase& c = GetParam();
  if (c.hostProfile != nullptr) {
    ASSERT_NO_FATAL_FAILURE(WriteHostProfileFile(c.hostProfile));
  }
  EXPECT_EQ(Initialize(), kLinkFailed);
  // Not even the Any Word Processor service was tried.
  ExpectNothingMade();
}

INSTANTIATE_TEST_SUITE_P(ProfRelay, WithoutLinkList, ::testing::ValuesIn(kNoListCases),
                         NameOfCase());

// The requirements' host calls in the order they are asked, up to the one
// that fails: version, settings file, OCR package list, feature 2.
struct RequirementCase {
  const char* name;
  void (*refuse)();
  std::vector<std::string> asked;
};

const RequirementCase kRequirementCases[] = {
    {"VersionRefused", [] { HostSim_SetVersionAccepted(8192, 0); }, {"version 8192"}},
    {"NoSettingsFile", [] { HostSim_SetSettingsFile(nullptr); },
     {"version 8192", "settings file"}},
    {"NoOcrPackageList", [] { HostSim_SetOcrPackages(nullptr); },
     {"version 8192", "settings file", "OCR packages"}},
    {"NoFeature2", [] { HostSim_SetFeature(2, 0); },
     {"version 8192", "settings file", "OCR packages", "feature 2"}},
};

using HostRequirement = WithCases<ProfRelayLifecycle, RequirementCase>;

TEST_P(HostRequirement, StopsTheStartUpInItsTurn) {
  const RequirementCase& c = GetParam();
  Add(kA);
  c.refuse();
  EXPECT_EQ(Initialize(), kLinkFailed);
  std::vector<std::string> asked;
  for (const HostSimServiceCall& call : ServiceCalls()) {
    uint32_t word = call.wordCount > 0 ? call.words[0] : 0;
    if (call.bytePosition == kHostCheckVersionAt) {
      asked.push_back("version " + std::to_string(word));
    }
    if (call.bytePosition == kHostGetSettingsFileAt) asked.push_back("settings file");
    if (call.bytePosition == kHostListOcrPackagesAt) asked.push_back("OCR packages");
    if (call.bytePosition == kHostHasFeatureAt) asked.push_back("feature " + std::to_string(word));
  }
  EXPECT_EQ(asked, c.asked);
  ExpectNothingMade();
}

INSTANTIATE_TEST_SUITE_P(ProfRelay, HostRequirement, ::testing::ValuesIn(kRequirementCases),
                         NameOfCase());

struct ListedSectionsCase {
  const char* name;
  std::vector<Link> links;  // in the order "IniTextLink" lists them
  std::vector<std::string> registered;
  std::vector<std::string> destroyed;
};

const ListedSectionsCase kListedSectionsCases[] = {
    {"AThenB", {kA, kB}, {"A Writer", "B Writer", kAnyWordProcessor},
     {kAnyWordProcessor, "B Writer", "A Writer"}},
    // The file's order, not the names' order.
    {"BThenA", {kB, kA}, {"B Writer", "A Writer", kAnyWordProcessor},
     {kAnyWordProcessor, "A Writer", "B Writer"}},
};

using ListedSections = WithCases<ProfRelayLifecycle, ListedSectionsCase>;

TEST_P(ListedSections, GiveTheServicesInTheirOrderAndGoHeadFirst) {
  const ListedSectionsCase& c = GetParam();
  for (const Link& link : c.links) Add(link);
  ASSERT_EQ(Initialize(), kLinkOk);
  EXPECT_EQ(ServiceNames(), c.registered);
  for (const HostSimService& s : Services()) {
    HostSimService service{};
    ASSERT_TRUE(HostSim_FindService(s.handle, &service));
    EXPECT_EQ(service.active, 1u) << s.displayName;
  }
  // The Any Word Processor record, made last, heads the list.
  EXPECT_EQ(NotifiedBySnapLink(), ServiceNamed(kAnyWordProcessor));

  std::map<uint32_t, std::string> names;
  for (const HostSimService& s : Services()) names[s.handle] = s.displayName;
  HostSim_ClearServiceCalls();
  ASSERT_NO_FATAL_FAILURE(Uninitialize());
  std::vector<std::string> destroyed;
  for (const HostSimServiceCall& call : ServiceCallsAt(kHostDestroyServiceAt)) {
    destroyed.push_back(names[call.words[0]]);
  }
  EXPECT_EQ(destroyed, c.destroyed);
}

INSTANTIATE_TEST_SUITE_P(ProfRelay, ListedSections, ::testing::ValuesIn(kListedSectionsCases),
                         NameOfCase());

struct UnusableSectionCase {
  const char* name;
  const char* noun;
  const char* exeName;
  bool inEmptyDirectory;  // dir_type 2 naming a directory without the program
  bool neighbours;        // valid sections listed before and after it
  std::vector<std::string> registered;
};

const UnusableSectionCase kUnusableSectionCases[] = {
    {"NoNoun", nullptr, "notepad.exe", false, true, {"A Writer", "C Writer", kAnyWordProcessor}},
    {"NoExeName", "Bad Writer", nullptr, false, true,
     {"A Writer", "C Writer", kAnyWordProcessor}},
    {"NotOnTheSearchPath", "Bad Writer", "alive_no_such_wp.exe", false, true,
     {"A Writer", "C Writer", kAnyWordProcessor}},
    {"NotInItsDirectory", "Bad Writer", "wp.exe", true, true,
     {"A Writer", "C Writer", kAnyWordProcessor}},
    // The Any Word Processor service alone is enough to start.
    {"OnlySectionListed", nullptr, "notepad.exe", false, false, {kAnyWordProcessor}},
};

using UnusableSection = WithCases<ProfRelayLifecycle, UnusableSectionCase>;

TEST_P(UnusableSection, IsSkippedSilently) {
  const UnusableSectionCase& c = GetParam();
  if (c.neighbours) Add(kA);
  if (c.inEmptyDirectory) {
    AddLink("bad", c.noun, c.exeName,
            {{"dir_type", "2"}, {"ini_section", "WpDirs"}, {"ini_dir_key", "bad"}});
    SetHostProfile("WpDirs", "bad", scratch_.AddDirectory("empty"));
  } else {
    AddLink("bad", c.noun, c.exeName);
  }
  if (c.neighbours) Add(kC);
  ASSERT_EQ(Initialize(), kLinkOk);
  EXPECT_EQ(ServiceNames(), c.registered);
  EXPECT_TRUE(Boxes().empty()) << BoxTexts();
}

INSTANTIATE_TEST_SUITE_P(ProfRelay, UnusableSection, ::testing::ValuesIn(kUnusableSectionCases),
                         NameOfCase());

// The profile functions trim blanks, tabs and the like around a section
// name and ignore its letter case: such a name is the list of link sections
// itself, never a link, listed or made by SnapLink, even when the list holds
// what a link needs (deleting that link would remove the list). A name with
// blanks inside is a link's own.
struct ListSectionNameCase {
  const char* name;
  const char* section;
  bool ownLink;  // the section of "Spaced Writer"
};

const ListSectionNameCase kListSectionNameCases[] = {
    {"Plain", "IniTextLink", false},
    {"LeadingBlank", " IniTextLink", false},
    {"TrailingTab", "IniTextLink\t", false},
    {"BlanksAndTabsAround", " \tIniTextLink\t ", false},
    {"OtherCase", "iniTEXTlink", false},
    {"InnerBlanks", "Ini Text Link", true},
};

// A name of the table, listed or made by SnapLink.
class ListSectionName
    : public ProfRelayLifecycle,
      public ::testing::WithParamInterface<std::tuple<ListSectionNameCase, bool>> {};

TEST_P(ListSectionName, NoLinkIsMadeOfTheListOfLinkSections) {
  const auto& [c, bySnapLink] = GetParam();
  std::string listed = bySnapLink ? "" : std::string(c.section) + "=1\r\n";
  ASSERT_NO_FATAL_FAILURE(WriteHostProfileFile(
      "[IniTextLink]\r\nsecA=1\r\n" + listed +
      "noun=List Writer\r\nexe_name=notepad.exe\r\nCreatedBySnapLink=1\r\n"
      "[secA]\r\nnoun=A Writer\r\nexe_name=notepad.exe\r\n"
      "[Ini Text Link]\r\nnoun=Spaced Writer\r\nexe_name=notepad.exe\r\n"));
  ASSERT_EQ(Initialize(), kLinkOk);
  if (bySnapLink) {
    EXPECT_NE(SnapLinkCreate(c.section), 0);
    Notify(ServiceNamed(kA.noun), 1);
  }
  std::vector<std::string> expected{"A Writer", kAnyWordProcessor};
  if (c.ownLink) {
    expected.insert(bySnapLink ? expected.end() : expected.begin() + 1, "Spaced Writer");
  }
  EXPECT_EQ(ServiceNames(), expected);
  EXPECT_TRUE(Boxes().empty()) << BoxTexts();
}

INSTANTIATE_TEST_SUITE_P(
    ProfRelay, ListSectionName,
    ::testing::Combine(::testing::ValuesIn(kListSectionNameCases), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<ListSectionNameCase, bool>>& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "BySnapLink" : "Listed");
    });

struct TakenNameCase {
  const char* name;
  std::vector<Link> links;
  const char* taken;
  std::vector<std::string> registered;
};

const Link kGone{"secGone", "Gone Writer", "alive_no_such_wp.exe"};
const Link kNoNoun{"secNoNoun", nullptr, "notepad.exe"};

const TakenNameCase kTakenNameCases[] = {
    {"DefinedLink", {kA, kB}, "A Writer", {"B Writer", kAnyWordProcessor}},
    // The name is asked about before the program is looked for.
    {"DefinedLinkWithoutProgram", {kA, kGone}, "Gone Writer", {"A Writer", kAnyWordProcessor}},
    // The Any Word Processor record stays, without a host service, at the
    // head of the list; the start-up still succeeds, also when no other
    // service exists.
    {"AnyWordProcessorBesideALink", {kA}, kAnyWordProcessor, {"A Writer"}},
    {"AnyWordProcessorAlone", {kNoNoun}, kAnyWordProcessor, {}},
};

using TakenName = WithCases<ProfRelayLifecycle, TakenNameCase>;

TEST_P(TakenName, IsSkippedWithAProblemBox) {
  const TakenNameCase& c = GetParam();
  for (const Link& link : c.links) Add(link);
  HostSim_AddTakenName(c.taken);
  ASSERT_EQ(Initialize(), kLinkOk);
  EXPECT_EQ(ServiceNames(), c.registered);
  ASSERT_EQ(Boxes().size(), 1u);
  const testkit::RecordedBox& box = Boxes()[0];
  EXPECT_EQ(box.text, kNameInUse + std::string(c.taken));
  EXPECT_EQ(box.caption, "Link Problem");
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.style, static_cast<UINT>(MB_TASKMODAL | MB_ICONEXCLAMATION | MB_OK));
  // The head: the Any Word Processor service, or its record without one (0).
  EXPECT_EQ(NotifiedBySnapLink(), ServiceNamed(kAnyWordProcessor));
}

INSTANTIATE_TEST_SUITE_P(ProfRelay, TakenName, ::testing::ValuesIn(kTakenNameCases),
                         NameOfCase());

// ---------------------------------------------------------------------------
// Capabilities.

struct DisplayIconCase {
  const char* name;
  bool anyWordProcessor;
  const char* section;  // of the settings file; null: no "DisplayIcon" stored
  const char* value;
  bool shown;
};

const DisplayIconCase kDisplayIconCases[] = {
    {"LinkWithoutEntry", false, nullptr, nullptr, true},
    {"LinkZero", false, "secA", "0", false},
    {"LinkOne", false, "secA", "1", true},
    {"LinkNotFromTheListSection", false, kLinkListSection, "0", true},
    {"AnyWordProcessorWithoutEntry", true, nullptr, nullptr, false},
    {"AnyWordProcessorOne", true, kLinkListSection, "1", true},
    {"AnyWordProcessorZero", true, kLinkListSection, "0", false},
    {"AnyWordProcessorNotFromItsName", true, kAnyWordProcessor, "1", false},
};

using DisplayIcon = WithCases<ProfRelayLifecycle, DisplayIconCase>;

TEST_P(DisplayIcon, DefaultsByKind) {
  const DisplayIconCase& c = GetParam();
  Add(kA);
  if (c.section != nullptr) SetSetting(c.section, "DisplayIcon", c.value);
  ASSERT_EQ(Initialize(), kLinkOk);
  uint32_t service = ServiceNamed(c.anyWordProcessor ? kAnyWordProcessor : kA.noun);
  ASSERT_NE(service, 0u);
  EXPECT_EQ(Flags(service), kDefaultIconFlags | (c.shown ? kIconShownFlag : 0u));
}

INSTANTIATE_TEST_SUITE_P(ProfRelay, DisplayIcon, ::testing::ValuesIn(kDisplayIconCases),
                         NameOfCase());

TEST_F(ProfRelayLifecycle, NameAndSetupTemplateByKind) {
  static const struct {
    const char* name;
    uint32_t setupTemplate;
  } cases[] = {
      {"A Writer", IDD_SETUP_DEFINITION},
      {kAnyWordProcessor, IDD_SETUP_ANY_WORD_PROCESSOR},
  };
  Add(kA);
  ASSERT_EQ(Initialize(), kLinkOk);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t service = ServiceNamed(c.name);
    ASSERT_NE(service, 0u);
    EXPECT_EQ(LinkName(service), c.name);
    uint32_t out = 0;
    EXPECT_EQ(GetCaps(service, kSetupTemplateRequest, &out), Flags(service));
    EXPECT_EQ(out, c.setupTemplate);
  }
}

struct UserMadeLinkDeleteCommandCase {
  const char* name;
  const char* createdBySnapLink;  // null: no entry
  bool feature5;
  bool hasCommand;
};

const UserMadeLinkDeleteCommandCase kUserMadeLinkDeleteCommandCases[] = {
    {"UserMadeWithFeature", "1", true, true},
    {"UserMadeWithoutFeature", "1", false, false},
    {"DefinedWithFeature", "0", true, false},
    {"WithoutEntry", nullptr, true, false},
};

using DeleteCommandOfAUserMadeLink = WithCases<ProfRelayLifecycle, UserMadeLinkDeleteCommandCase>;

TEST_P(DeleteCommandOfAUserMadeLink, IsOnlyThereWithFeature5) {
  const UserMadeLinkDeleteCommandCase& c = GetParam();
  HostSim_SetFeature(5, c.feature5 ? 1 : 0);
  if (c.createdBySnapLink != nullptr) {
    Add(kA, {{"CreatedBySnapLink", c.createdBySnapLink}});
  } else {
    Add(kA);
  }
  ASSERT_EQ(Initialize(), kLinkOk);
  HostSimService service{};
  ASSERT_TRUE(HostSim_FindService(ServiceNamed(kA.noun), &service));
  EXPECT_EQ(service.active, 1u);
  char label[64] = {};
  int found = service.menu != nullptr ? GetMenuStringA(service.menu, kDeleteCommand, label,
                                                       sizeof(label), MF_BYCOMMAND)
                                      : 0;
  EXPECT_EQ(found > 0, c.hasCommand);
  if (c.hasCommand) {
    EXPECT_STREQ(label, "Delete this SnapLink");
  }
}

INSTANTIATE_TEST_SUITE_P(ProfRelay, DeleteCommandOfAUserMadeLink,
                         ::testing::ValuesIn(kUserMadeLinkDeleteCommandCases), NameOfCase());

// ---------------------------------------------------------------------------
// Settings read when a service is made, seen on its setup page.

enum Store { kSettingsFile, kHostSettings };

struct SettingsSectionCase {
  const char* name;
  bool anyWordProcessor;
  Store store;
  const char* section;
  const char* package;  // selected on the page
  const char* format;
  const char* program;  // in edit field IDC_WORD_PROCESSOR; null: the page has none
};

const SettingsSectionCase kSettingsSectionCases[] = {
    {"LinkFromItsSection", false, kSettingsFile, "secA", "Second OCR", kRtf, nullptr},
    {"LinkNotFromItsName", false, kSettingsFile, "A Writer", "First OCR", "ASCII Text", nullptr},
    {"LinkNotFromHostSettings", false, kHostSettings, "secA", "First OCR", "ASCII Text", nullptr},
    {"AnyWordProcessorFromTheListSection", true, kSettingsFile, kLinkListSection, "Second OCR",
     kRtf, "c:\\tools\\wp.exe"},
    {"AnyWordProcessorNotFromItsName", true, kSettingsFile, kAnyWordProcessor, "First OCR",
     "ASCII Text", ""},
    {"AnyWordProcessorNotFromHostSettings", true, kHostSettings, kLinkListSection, "First OCR",
     "ASCII Text", ""},
};

using SettingsSection = WithCases<ProfRelayLifecycle, SettingsSectionCase>;

TEST_P(SettingsSection, SettingsAreReadFromTheSettingsFileSectionOfTheService) {
  const SettingsSectionCase& c = GetParam();
  const testkit::NameList packages{"First OCR", "Second OCR"};
  const testkit::NameList formats{"ASCII Text", kRtf};
  HostSim_SetOcrPackages(packages.data());
  HostSim_SetDocumentFormats("First OCR", formats.data());
  HostSim_SetDocumentFormats("Second OCR", formats.data());
  Add(kA);
  for (const ProfileEntry& entry : std::initializer_list<ProfileEntry>{
           {"OCRVendor", "Second OCR"}, {"DocumentFormat", kRtf},
           {"WordProcessor", "c:\\tools\\wp.exe"}}) {
    if (c.store == kSettingsFile) {
      SetSetting(c.section, entry.first, entry.second);
    } else {
      HostSim_SetSettingString(c.section, entry.first, entry.second.c_str());
    }
  }
  ASSERT_EQ(Initialize(), kLinkOk);
  uint32_t service = ServiceNamed(c.anyWordProcessor ? kAnyWordProcessor : kA.noun);
  uint32_t closed = RunPage(service, [&](HWND page) {
    EXPECT_EQ(testkit::SelectedComboEntry(page, IDC_OCR_PACKAGE), c.package);
    EXPECT_EQ(testkit::SelectedComboEntry(page, IDC_DOCUMENT_FORMAT), c.format);
    if (c.program != nullptr) {
      EXPECT_EQ(testkit::WindowText(page, IDC_WORD_PROCESSOR), c.program);
    } else {
      EXPECT_EQ(GetDlgItem(page, IDC_WORD_PROCESSOR), nullptr);
    }
    SendMessageA(page, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(closed, static_cast<uint32_t>(IDCANCEL));
}

INSTANTIATE_TEST_SUITE_P(ProfRelay, SettingsSection, ::testing::ValuesIn(kSettingsSectionCases),
                         NameOfCase());

// ---------------------------------------------------------------------------
// The setup page.

struct SetupOkCase {
  const char* name;
  bool anyWordProcessor;
  UINT iconBox;
  const char* displayIcon;
};

const SetupOkCase kSetupOkCases[] = {
    {"LinkIconShown", false, BST_CHECKED, "1"},
    {"LinkIconHidden", false, BST_UNCHECKED, "0"},
    {"AnyWordProcessorIconShown", true, BST_CHECKED, "1"},
    {"AnyWordProcessorIconHidden", true, BST_UNCHECKED, "0"},
};

using SetupOk = WithCases<ProfRelayLifecycle, SetupOkCase>;

TEST_P(SetupOk, WritesTheSettingsSectionInOrder) {
  const SetupOkCase& c = GetParam();
  const std::vector<std::string> kOrder{"OCRVendor", "DocumentFormat", "WordProcessor",
                                        "DisplayIcon"};
  constexpr char kTyped[] = "c:\\tools\\writer.exe";
  std::string located = AddLocatedLink();
  ASSERT_EQ(Initialize(), kLinkOk);
  const char* section = c.anyWordProcessor ? kLinkListSection : kA.section;
  uint32_t service = ServiceNamed(c.anyWordProcessor ? kAnyWordProcessor : kA.noun);
  ASSERT_NE(service, 0u);
  ASSERT_TRUE(SettingKeys(section).empty());

  uint32_t closed = RunPage(service, [&](HWND page) {
    SelectEntry(page, IDC_DOCUMENT_FORMAT, kRtf);
    CheckDlgButton(page, IDC_DISPLAY_ICON, c.iconBox);
    if (c.anyWordProcessor) SetDlgItemTextA(page, IDC_WORD_PROCESSOR, kTyped);
    SendMessageA(page, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(closed, static_cast<uint32_t>(IDOK));
  HostSimSetupPageStats stats{};
  HostSim_GetSetupPageStats(&stats);
  EXPECT_EQ(stats.lastTemplate,
            static_cast<uint32_t>(c.anyWordProcessor ? IDD_SETUP_ANY_WORD_PROCESSOR
                                                     : IDD_SETUP_DEFINITION));

  EXPECT_EQ(SettingKeys(section), kOrder);
  EXPECT_EQ(Setting(section, "OCRVendor"), kHostSimPackage);
  EXPECT_EQ(Setting(section, "DocumentFormat"), kRtf);
  EXPECT_EQ(Setting(section, "WordProcessor"), c.anyWordProcessor ? kTyped : located);
  EXPECT_EQ(Setting(section, "DisplayIcon"), c.displayIcon);
  // The settings file only, never the host's own settings.
  EXPECT_EQ(HostSim_GetSettingCount(), 0u);
  // The record took the page over.
  EXPECT_EQ(Flags(service) & kIconShownFlag, c.iconBox == BST_CHECKED ? kIconShownFlag : 0u);
  if (c.anyWordProcessor) {
    RunPage(service, [&](HWND page) {
      EXPECT_EQ(testkit::WindowText(page, IDC_WORD_PROCESSOR), kTyped);
      SendMessageA(page, WM_COMMAND, IDCANCEL, 0);
    });
  }
}

INSTANTIATE_TEST_SUITE_P(ProfRelay, SetupOk, ::testing::ValuesIn(kSetupOkCases), NameOfCase());

// The settings file's read trims a text's ends and drops one pair of outer
// quotes: what the page saved is still what the link holds after a restart.
struct TypedProgramCase {
  const char* name;
  const char* typed;
};

const TypedProgramCase kTypedProgramCases[] = {
    {"QuotedProgramWithQuotedArgument", "\"c:\\w p.exe\" \"/x\""},
    {"SingleQuoted", "'c:\\tools\\wp.exe'"},
    {"BlanksAround", "  c:\\tools\\wp.exe  "},
    {"LoneQuote", "\"c:\\w p.exe"},
    {"Plain", "c:\\tools\\wp.exe"},
    {"Empty", ""},
};

using TypedProgram = WithCases<ProfRelayLifecycle, TypedProgramCase>;

TEST_P(TypedProgram, IsReadBackAsSavedAfterARestart) {
  const TypedProgramCase& c = GetParam();
  Add(kA);
  SetSetting(kLinkListSection, "WordProcessor", "c:\\before\\wp.exe");
  ASSERT_EQ(Initialize(), kLinkOk);
  RunPage(ServiceNamed(kAnyWordProcessor), [&](HWND page) {
    SetDlgItemTextA(page, IDC_WORD_PROCESSOR, c.typed);
    SendMessageA(page, WM_COMMAND, IDOK, 0);
  });
  // Any reader of the file gets it back too.
  EXPECT_EQ(Setting(kLinkListSection, "WordProcessor"), std::string(c.typed));

  ASSERT_NO_FATAL_FAILURE(Restart());
  RunPage(ServiceNamed(kAnyWordProcessor), [&](HWND page) {
    EXPECT_EQ(testkit::WindowText(page, IDC_WORD_PROCESSOR), c.typed);
    SendMessageA(page, WM_COMMAND, IDCANCEL, 0);
  });
}

INSTANTIATE_TEST_SUITE_P(ProfRelay, TypedProgram, ::testing::ValuesIn(kTypedProgramCases),
                         NameOfCase());

struct SetupCancelCase {
  const char* name;
  bool anyWordProcessor;
};

const SetupCancelCase kSetupCancelCases[] = {
    {"Link", false},
    {"AnyWordProcessor", true},
};

using SetupCancel = WithCases<ProfRelayLifecycle, SetupCancelCase>;

TEST_P(SetupCancel, WritesNothing) {
  const SetupCancelCase& c = GetParam();
  Add(kA);
  SetSetting(kLinkListSection, "DisplayIcon", "1");
  ASSERT_EQ(Initialize(), kLinkOk);
  const char* section = c.anyWordProcessor ? kLinkListSection : kA.section;
  uint32_t service = ServiceNamed(c.anyWordProcessor ? kAnyWordProcessor : kA.noun);
  std::vector<std::string> before = SettingKeys(section);

  uint32_t closed = RunPage(service, [&](HWND page) {
    SelectEntry(page, IDC_DOCUMENT_FORMAT, kRtf);
    CheckDlgButton(page, IDC_DISPLAY_ICON, BST_UNCHECKED);
    if (c.anyWordProcessor) {
      SetDlgItemTextA(page, IDC_WORD_PROCESSOR, "c:\\typed\\writer.exe");
    }
    SendMessageA(page, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(closed, static_cast<uint32_t>(IDCANCEL));
  EXPECT_EQ(SettingKeys(section), before);
  EXPECT_EQ(HostSim_GetSettingCount(), 0u);
  EXPECT_EQ(Flags(service) & kIconShownFlag, kIconShownFlag);
}

INSTANTIATE_TEST_SUITE_P(ProfRelay, SetupCancel, ::testing::ValuesIn(kSetupCancelCases),
                         NameOfCase());

TEST_F(ProfRelayLifecycle, LinksStoredWordProcessorIsNeverReadBack) {
  std::string located = AddLocatedLink();
  SetSetting(kA.section, "WordProcessor", "c:\\stored\\other.exe");
  ASSERT_EQ(Initialize(), kLinkOk);
  uint32_t closed = RunPage(ServiceNamed(kA.noun), [&](HWND page) {
    // Template IDD_SETUP_DEFINITION: no field for the program.
    EXPECT_EQ(GetDlgItem(page, IDC_WORD_PROCESSOR), nullptr);
    SendMessageA(page, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(closed, static_cast<uint32_t>(IDOK));
  EXPECT_EQ(Setting(kA.section, "WordProcessor"), located);
}

struct ChosenFormatCase {
  const char* name;
  bool anyWordProcessor;
  const char* tokens;            // "text_format_tokens" of the link's section; null: none
  const char* tokensInSettings;  // the same entry in the settings file instead
  const char* storedFormat;      // "DocumentFormat"; null: none
  testkit::NameList formats;
  const char* chosen;
};

const ChosenFormatCase kChosenFormatCases[] = {
    // Built-in tokens "$Ascii,Text,Txt" score 1, 3 and 2.
    {"BuiltInWithoutOwnTokens", false, nullptr, nullptr, nullptr,
     {"Rich Text Format", "ASCII Text", "Text (*.txt)"}, "ASCII Text"},
    // The built-in tokens score 0 and 0; the link's own 0 and 1.
    {"OwnTokens", false, "Word, !rtf", nullptr, nullptr, {"RTF Word", "Word Document"},
     "Word Document"},
    // Own 1 for the RTF format against the built-in 3 for ASCII.
    {"BuiltInBeatsWeakerOwnTokens", false, "rtf", nullptr, nullptr, {"ASCII Text", kRtf},
     "ASCII Text"},
    // Own 3 against the built-in 3: the link's own choice.
    {"TieKeepsOwnChoice", false, "rtf,rich;format", nullptr, nullptr, {"ASCII Text", kRtf}, kRtf},
    {"TokensOfTheSettingsFileAreNotRead", false, nullptr, "Word, !rtf", nullptr,
     {"RTF Word", "Word Document"}, "RTF Word"},
    {"AnyWordProcessorBuiltIn", true, nullptr, nullptr, nullptr,
     {"Rich Text Format", "ASCII Text"}, "ASCII Text"},
    {"StoredFormatKept", false, nullptr, nullptr, "Rich Text Format",
     {"ASCII Text", "Rich Text Format"}, "Rich Text Format"},
    // Compared with case: the stored name is not offered.
    {"StoredFormatInAnotherCaseChosenAnew", false, nullptr, nullptr, "rich text format",
     {"ASCII Text", "Rich Text Format"}, "ASCII Text"},
};

using ChosenFormat = WithCases<ProfRelayLifecycle, ChosenFormatCase>;

TEST_P(ChosenFormat, SetupPageChoosesTheDocumentFormat) {
  const ChosenFormatCase& c = GetParam();
  HostSim_SetDocumentFormats(kHostSimPackage, c.formats.data());
  Add(kA);
  const char* section = c.anyWordProcessor ? kLinkListSection : kA.section;
  if (c.tokens != nullptr) SetHostProfile(kA.section, "text_format_tokens", c.tokens);
  if (c.tokensInSettings != nullptr) {
    SetSetting(section, "text_format_tokens", c.tokensInSettings);
  }
  if (c.storedFormat != nullptr) SetSetting(section, "DocumentFormat", c.storedFormat);
  ASSERT_EQ(Initialize(), kLinkOk);
  uint32_t service = ServiceNamed(c.anyWordProcessor ? kAnyWordProcessor : kA.noun);
  uint32_t closed = RunPage(service, [&](HWND page) {
    EXPECT_EQ(testkit::SelectedComboEntry(page, IDC_DOCUMENT_FORMAT), c.chosen);
  });
  EXPECT_EQ(closed, static_cast<uint32_t>(IDOK));
  EXPECT_EQ(Setting(section, "DocumentFormat"), c.chosen);
}

INSTANTIATE_TEST_SUITE_P(ProfRelay, ChosenFormat, ::testing::ValuesIn(kChosenFormatCases),
                         NameOfCase());

// ---------------------------------------------------------------------------
// SnapLinks.

struct SnapLinkMadeCase {
  const char* name;
  bool listed;        // the section is also listed under "IniTextLink"
  bool hostDelivers;  // the host notifies at once, within SnapLink_Create
  uint32_t code;      // otherwise: the code of the next notification
};

const SnapLinkMadeCase kSnapLinkMadeCases[] = {
    {"ListedAtCode1", true, false, 1},
    {"UnlistedAtTheWatchCode", false, false, kWatchNotification},
    {"UnlistedAtAnUnknownCode", false, false, 0x7777},
    {"DeliveredWithinTheCall", false, true, 0},
};

using SnapLinkMade = WithCases<ProfRelayLifecycle, SnapLinkMadeCase>;

TEST_P(SnapLinkMade, AtTheNextNotification) {
  const SnapLinkMadeCase& c = GetParam();
  Add(kA);
  ASSERT_EQ(Initialize(), kLinkOk);
  if (c.listed) {
    AddLink("snap", "Snap Writer", "notepad.exe", {{"CreatedBySnapLink", "1"}});
  } else {
    SetHostProfile("snap", "noun", "Snap Writer");
    SetHostProfile("snap", "exe_name", "notepad.exe");
  }
  const std::vector<std::string> before{"A Writer", kAnyWordProcessor};
  const std::vector<std::string> after{"A Writer", kAnyWordProcessor, "Snap Writer"};
  if (!c.hostDelivers) HostSim_SetNotifyDelivery(0);
  EXPECT_NE(SnapLinkCreate("snap"), 0);
  if (!c.hostDelivers) {
    EXPECT_EQ(ServiceNames(), before);
    Notify(ServiceNamed(kA.noun), c.code);
  }
  EXPECT_EQ(ServiceNames(), after);
  // Nothing is pending any more.
  Notify(ServiceNamed(kA.noun), 1);
  EXPECT_EQ(ServiceNames(), after);
  EXPECT_TRUE(Boxes().empty()) << BoxTexts();
  // The new record heads the list.
  EXPECT_EQ(NotifiedBySnapLink(), ServiceNamed("Snap Writer"));
}

INSTANTIATE_TEST_SUITE_P(ProfRelay, SnapLinkMade, ::testing::ValuesIn(kSnapLinkMadeCases),
                         NameOfCase());

struct ExistingNameCase {
  const char* name;
  std::string existing;  // noun of the link made at start-up
  std::string pending;   // noun of the section announced
  bool made;
};

const std::string kPrefix63(63, 'p');
const std::string kLong100 = "Long " + std::string(95, 'n');

const ExistingNameCase kExistingNameCases[] = {
    {"NewName", "Alpha Writer", "Snap Writer", true},
    // Without a box: the host is not even asked about the name.
    {"SameNameInAnotherCase", "Alpha Writer", "aLPHA wRITER", false},
    {"AnyWordProcessorInAnotherCase", "Alpha Writer", Upper(kAnyWordProcessor), false},
    // Long names are compared whole: an existing name that is only the
    // start of the new one is another name.
    {"LongNameInAnotherCase", kLong100, Upper(kLong100), false},
    {"LongerThanAnExistingName", kPrefix63, kPrefix63 + "x", true},
};

using ExistingName = WithCases<ProfRelayLifecycle, ExistingNameCase>;

TEST_P(ExistingName, SnapLinkOfItIsNotMade) {
  const ExistingNameCase& c = GetParam();
  AddLink("secExisting", c.existing.c_str(), "notepad.exe");
  ASSERT_EQ(Initialize(), kLinkOk);
  SetHostProfile("snap", "noun", c.pending);
  SetHostProfile("snap", "exe_name", "notepad.exe");
  EXPECT_NE(SnapLinkCreate("snap"), 0);
  std::vector<std::string> expected{c.existing, kAnyWordProcessor};
  if (c.made) expected.push_back(c.pending);
  EXPECT_EQ(ServiceNames(), expected);
  EXPECT_TRUE(Boxes().empty()) << BoxTexts();
}

INSTANTIATE_TEST_SUITE_P(ProfRelay, ExistingName, ::testing::ValuesIn(kExistingNameCases),
                         NameOfCase());

// Any section name of up to 259 characters is announced; a longer one is
// refused and leaves the name pending before it as it was. Of two names
// announced before a notification, only the second is made.
struct SnapLinkNameLengthCase {
  const char* name;
  size_t length;
  bool accepted;  // replaces the pending "second"
};

const SnapLinkNameLengthCase kSnapLinkNameLengthCases[] = {
    {"Longest", 259, true},
    {"OneTooLong", 260, false},
    {"FarTooLong", 4096, false},
};

using SnapLinkNameLength = WithCases<ProfRelayLifecycle, SnapLinkNameLengthCase>;

TEST_P(SnapLinkNameLength, DecidesWhetherTheNameIsTaken) {
  const SnapLinkNameLengthCase& c = GetParam();
  Add(kA);
  ASSERT_EQ(Initialize(), kLinkOk);
  SetHostProfile("second", "noun", "Second Writer");
  SetHostProfile("second", "exe_name", "notepad.exe");
  const std::string section(c.length, 's');
  if (c.accepted) {
    SetHostProfile(section, "noun", "Long Writer");
    SetHostProfile(section, "exe_name", "notepad.exe");
  }
  HostSim_SetNotifyDelivery(0);
  EXPECT_NE(SnapLinkCreate("second"), 0);
  uint32_t notifications = HostSim_GetNotifyCallCount();
  int result = SnapLinkCreate(section.c_str());
  EXPECT_EQ(result != 0, c.accepted);
  // A refused name asks for no notification.
  EXPECT_EQ(HostSim_GetNotifyCallCount(), notifications + (c.accepted ? 1u : 0u));
  Notify(ServiceNamed(kA.noun), 1);
  EXPECT_EQ(ServiceNames(),
            (std::vector<std::string>{"A Writer", kAnyWordProcessor,
                                      c.accepted ? "Long Writer" : "Second Writer"}));
}

INSTANTIATE_TEST_SUITE_P(ProfRelay, SnapLinkNameLength,
                         ::testing::ValuesIn(kSnapLinkNameLengthCases), NameOfCase());

struct UserMadeLinkDeletionCase {
  const char* name;
  const char* target;  // the service given the delete command
  int answer;
  bool removed;
};

const UserMadeLinkDeletionCase kUserMadeLinkDeletionCases[] = {
    {"No", "Snap Writer", IDNO, false},
    {"Yes", "Snap Writer", IDYES, true},
    // Its section is the list of all links: nothing of it may go.
    {"AnyWordProcessorIsNoLinkSection", kAnyWordProcessor, IDYES, false},
};

using UserMadeLinkDeletion = WithCases<ProfRelayLifecycle, UserMadeLinkDeletionCase>;

TEST_P(UserMadeLinkDeletion, AsksAndRemovesItsSections) {
  const UserMadeLinkDeletionCase& c = GetParam();
  const std::vector<std::string> kSnapKeys{"noun", "exe_name", "CreatedBySnapLink"};
  Add(kA);
  AddLink("snap", "Snap Writer", "notepad.exe", {{"CreatedBySnapLink", "1"}});
  SetSetting("snap", "OCRVendor", kHostSimPackage);
  ASSERT_EQ(Initialize(), kLinkOk);
  uint32_t target = ServiceNamed(c.target);
  ASSERT_NE(target, 0u);

  link_.boxes().Answer(c.answer);
  Notify(target, kDeleteCommand);
  if (c.target == std::string("Snap Writer")) {
    ASSERT_EQ(Boxes().size(), 1u);
    const testkit::RecordedBox& box = Boxes()[0];
    EXPECT_EQ(box.text, "Do you want to delete this link to\nSnap Writer?");
    EXPECT_EQ(box.caption, "Docklyn SnapLink");
    EXPECT_EQ(box.owner, HostSim_GetMainWindow());
    EXPECT_EQ(box.style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
  }

  HostSimService service{};
  EXPECT_EQ(HostSim_FindService(target, &service) != 0, !c.removed);
  EXPECT_EQ(ServiceNames().size(), c.removed ? 2u : 3u);
  std::vector<std::string> listed{kA.section};
  if (!c.removed) listed.push_back("snap");
  EXPECT_EQ(HostProfileKeys(kLinkListSection), listed);
  EXPECT_EQ(HostProfileKeys("snap"), c.removed ? std::vector<std::string>{} : kSnapKeys);
  // The settings stay, whatever the answer.
  EXPECT_EQ(Setting("snap", "OCRVendor"), kHostSimPackage);
}

INSTANTIATE_TEST_SUITE_P(ProfRelay, UserMadeLinkDeletion,
                         ::testing::ValuesIn(kUserMadeLinkDeletionCases), NameOfCase());

}  // namespace

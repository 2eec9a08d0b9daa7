// profrelay.dll over long runs and at its boundaries, driven as the host
// drives it through hostsim: a hundred start/stop cycles that must leave
// nothing behind, every table size a host may hand out, every fixed buffer
// fed at its limit and past it, and hostile lines in its profile files.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "devkit/scratch_files.h"
#include "frame/dialog_ids.h"
#include "hostsim/hostsim_api.h"
#include "tests/kit/case_tables.h"
#include "tests/kit/case_watchdog.h"
#include "tests/kit/hosted_link.h"
#include "tests/kit/longrun_fixture.h"
#include "tests/kit/longrun_kit.h"

namespace {

// A guard that breaks fails its case within seconds instead of hanging.
[[maybe_unused]] const bool kWatched = testkit::WatchEveryCase(30);

using longrun::EndEveryProcess;
using longrun::Numbered;
using longrun::Repeat;
using devkit::kAnyWordProcessor;
using devkit::kAsciiText;
using devkit::kHostProfile;
using devkit::kHostSimPackage;
using devkit::kLinkListSection;
using devkit::kRtf;
using testkit::NameOfCase;
using testkit::PrintTo;
using testkit::WithCases;

constexpr char kWriter[] = "c:\\apps\\writer.exe";
constexpr char kSection[] = "DLLongRun";
constexpr char kLinkName[] = "Long Run Notepad";
// The most of a host's table that the link keeps, whatever the host offers.
constexpr uint32_t kCapacity = 496;

// The DOC files anywhere below a directory.
std::vector<std::string> DocFilesIn(const std::string& dir) {
  std::vector<std::string> found;
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      for (const std::string& inner : DocFilesIn(dir + "\\" + name)) found.push_back(inner);
    } else if (name.rfind("DOC", 0) == 0) {
      found.push_back(dir + "\\" + name);
    }
  } while (FindNextFileA(search, &data));
  FindClose(search);
  return found;
}

using devkit::PathExists;

// profrelay never gives its process words back (the host keeps them until
// the link ends).
class ProfRelayLongRun : public longrun::LongRunTest<testkit::ProfRelayTest> {
 protected:
  ProfRelayLongRun() : LongRunTest(longrun::ProcessWords::kKeptUntilTheEnd) {}

  void SetUp() override {
    LongRunTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(temp_.Set(scratch_.path()));
    ConfigureHost();
    WriteBaseSettings();
  }
  // What HostSim_Reset undoes, and the settings file that the setup page of
  // the run before wrote, with the settings of AddNotepad.
  void RestoreHost() override {
    ConfigureHost();
    WriteBaseSettings();
    SetNotepadSettings();
  }
  // The watch's tick is the link's own timer.
  void Sweep(uint32_t) override { timers_->FireAll(); }
  // What HostSim_Reset undoes.
  void ConfigureHost() {
    HostSim_SetProcessMode(kHostSimProcessSimulated);
    HostSim_SetSettingsFile(settingsFile_.c_str());
  }
  // A settings file that holds only the Any Word Processor's settings.
  void WriteBaseSettings() {
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, settingsFile_.c_str());
    DeleteFileA(settingsFile_.c_str());
    SetSetting(kLinkListSection, "WordProcessor", kWriter);
    SetSetting(kLinkListSection, "OCRVendor", kHostSimPackage);
    SetSetting(kLinkListSection, "DocumentFormat", kAsciiText);
  }
  // A listed section that gives no link: the Any Word Processor alone.
  void AnyWordProcessorAlone() { AddLink("DLLongPlaceholder", nullptr, nullptr); }
  // The link to notepad.exe, with its settings.
  void AddNotepad(std::initializer_list<testkit::ProfileEntry> more = {}) {
    AddLink(kSection, kLinkName, "notepad.exe", more);
    SetNotepadSettings();
  }
  void SetNotepadSettings() {
    SetSetting(kSection, "OCRVendor", kHostSimPackage);
    SetSetting(kSection, "DocumentFormat", kAsciiText);
  }
  HostSimOcrCall LastOcr() {
    HostSimOcrCall call{};
    if (HostSim_GetOcrCallCount() > 0) HostSim_GetOcrCall(HostSim_GetOcrCallCount() - 1, &call);
    return call;
  }
  // The command lines of the processes started since `from`.
  std::vector<std::string> CommandLinesSince(uint32_t from) {
    std::vector<std::string> lines;
    for (uint32_t i = from; i < HostSim_GetProcessCount(); ++i) {
      HostSimProcess p{};
      if (HostSim_GetProcess(i, &p)) lines.push_back(p.commandLine);
    }
    return lines;
  }

  devkit::ScopedEnvironmentVariable temp_{"TEMP"};
};

// ---------------------------------------------------------------------------

TEST_F(ProfRelayLongRun, HundredCyclesGiveBackEverythingTheyTook) {
  AddNotepad();
  longrun::RunCyclesWithSteadyResources(100, [&] {
    ASSERT_EQ(Initialize(), 0);
    const uint32_t notepad = ServiceNamed(kLinkName);
    const uint32_t any = ServiceNamed(kAnyWordProcessor);
    ASSERT_NE(notepad, 0u);
    ASSERT_NE(any, 0u);
    for (uint32_t service : {notepad, any}) AskEverything(service);
    const uint32_t started = HostSim_GetProcessCount();
    ASSERT_EQ(Send(notepad, {Image()}), 0u);
    ASSERT_EQ(HostSim_GetProcessCount(), started + 1);
    const std::string path = LastOcr().targetPath;
    ASSERT_TRUE(PathExists(path));
    ASSERT_EQ(timers_->Live().size(), 1u);
    EndEveryProcess();
    timers_->FireAll();  // the watch's tick
    EXPECT_FALSE(PathExists(path));
    StopTheCycle();
  });
}

// ---------------------------------------------------------------------------

using ProfRelayTables = ProfRelayLongRun;

TEST_F(ProfRelayTables, EverySizeCallsOnlyTheEntriesItKeepsAndReportsTheFirstItLacks) {
  AddNotepad();
  ExpectEveryTableSize(kCapacity);
}

// ---------------------------------------------------------------------------
// Fixed buffers at their limit, one past it and far past it.

// The link's own values in VEVAZAZ.INI: a value too long for its room is not
// cut into another name, program or list.
struct LinkSectionTextCase {
  const char* name;
  bool nounTest;  // else the program
  size_t extra;   // characters past the limit
  bool created;
};

const LinkSectionTextCase kLinkSectionTextCases[] = {
    {"noun of 128", true, 0, true},
    {"noun of 129", true, 1, false},
    {"noun of 10 KB", true, 10240 - 128, false},
    {"program path of 259", false, 0, true},
    {"program path of 260", false, 1, false},
    {"program path of 10 KB", false, 10240 - 259, false},
};

using LinkSectionText = WithCases<ProfRelayLongRun, LinkSectionTextCase>;

TEST_P(LinkSectionText, PastItsRoomIsNeverCut) {
  const LinkSectionTextCase& c = GetParam();
  const std::string name128 = Repeat('n', 128);
  const std::string program = longrun::FileOfPathLength(scratch_, 259, ".exe");
  ASSERT_FALSE(program.empty());
  const std::string noun = c.nounTest ? name128 + Repeat('x', c.extra) : std::string(kLinkName);
  const std::string exe = c.nounTest ? std::string("notepad.exe") : program + Repeat('x', c.extra);
  AddLink(kSection, noun.c_str(), exe.c_str());
  ASSERT_EQ(Initialize(), 0);
  const uint32_t service = ServiceNamed(c.nounTest ? name128 : std::string(kLinkName));
  EXPECT_EQ(service != 0, c.created);
  EXPECT_EQ(Services().size(), c.created ? 2u : 1u);
  EXPECT_TRUE(Boxes().empty()) << BoxTexts()[0];
  if (service != 0 && !c.nounTest) {
    SetSetting(kSection, "OCRVendor", kHostSimPackage);
    const uint32_t started = HostSim_GetProcessCount();
    EXPECT_EQ(Send(service, {Image()}), 0u);
    ASSERT_EQ(CommandLinesSince(started).size(), 1u);
    EXPECT_EQ(CommandLinesSince(started)[0].rfind(program + " ", 0), 0u);
    EndEveryProcess();
    timers_->FireAll();
  }
  StopWithNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(ProfRelayLongRun, LinkSectionText,
                         ::testing::ValuesIn(kLinkSectionTextCases), NameOfCase());

// The pair of state bitmaps: two .bmp files of 128 characters make the
// link show bitmaps; a value one longer names no file, and the link shows
// its own icon instead, as for any value it cannot use.
struct StateBitmapValueCase {
  const char* name;
  size_t extra;
  bool bitmaps;
};

const StateBitmapValueCase kStateBitmapValueCases[] = {
    {"bitmap paths of 128", 0, true},
    {"bitmap paths of 129", 1, false},
    {"bitmap paths of 10 KB", 10240, false},
};

using StateBitmapValue = WithCases<ProfRelayLongRun, StateBitmapValueCase>;

TEST_P(StateBitmapValue, PastItsRoomIsNeverCut) {
  const StateBitmapValueCase& c = GetParam();
  constexpr uint32_t kIconRequests = 2048 | 4096;
  const std::string normal = longrun::FileOfPathLength(scratch_, 128, "n.bmp");
  const std::string selected = longrun::FileOfPathLength(scratch_, 128, "s.bmp");
  ASSERT_FALSE(normal.empty());
  ASSERT_FALSE(selected.empty());
  AddNotepad({{"icon_normal", normal + Repeat('x', c.extra)},
              {"icon_selected", selected + Repeat('x', c.extra)}});
  ASSERT_EQ(Initialize(), 0);
  const uint32_t service = ServiceNamed(kLinkName);
  ASSERT_NE(service, 0u);
  EXPECT_EQ((Flags(service) & kIconRequests) == 0, c.bitmaps);
  AskEverything(service);
  StopWithNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(ProfRelayLongRun, StateBitmapValue,
                         ::testing::ValuesIn(kStateBitmapValueCases), NameOfCase());

// The locator's texts in VEVAZAZ.INI: a section name or a directory file
// path longer than its room is never cut into one that names the program.
enum Text { kDirectoryPath, kSectionName };

struct SectionLocatorTextCase {
  const char* name;
  Text text;
  size_t length;
  bool created;
};

const SectionLocatorTextCase kSectionLocatorTextCases[] = {
    {"file path of 259", kDirectoryPath, 259, true},
    {"file path of 260", kDirectoryPath, 260, false},
    {"file path of 10 KB", kDirectoryPath, 10240, false},
    {"ini_section of 259", kSectionName, 259, true},
    {"ini_section of 260", kSectionName, 260, false},
    {"ini_section of 10 KB", kSectionName, 10240, false},
};

using SectionLocatorText = WithCases<ProfRelayLongRun, SectionLocatorTextCase>;

TEST_P(SectionLocatorText, PastItsRoomIsNeverCut) {
  const SectionLocatorTextCase& c = GetParam();
  ASSERT_FALSE(scratch_.WriteFile("w.exe").empty());
  const std::string base = scratch_.path() + "\\";
  const std::string section259 = Repeat('S', 259);
  std::string setting = base + "w.exe";
  std::string section = "DLLongDirs";
  if (c.text == kDirectoryPath) {
    setting = base + Repeat('a', 259 - base.size() - 4) + ".exe";
    if (c.length > 259) {
      setting = base + Repeat('a', 259 - base.size()) + "\\" + Repeat('b', c.length - 260);
    }
    ASSERT_EQ(setting.size(), c.length);
  } else {
    // The section of 259 characters holds the program's path; a longer
    // name begins with it.
    section = section259 + Repeat('x', c.length - 259);
    SetHostProfile(section259, "Program", setting);
  }
  SetHostProfile(section, "Program", setting);
  AddLink(kSection, kLinkName, "w.exe",
          {{"dir_type", "4"}, {"ini_section", section}, {"ini_dir_key", "Program"}});
  ASSERT_EQ(Initialize(), 0);
  EXPECT_EQ(ServiceNamed(kLinkName) != 0, c.created);
  EXPECT_TRUE(Boxes().empty());
  StopWithNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(ProfRelayLongRun, SectionLocatorText,
                         ::testing::ValuesIn(kSectionLocatorTextCases), NameOfCase());

enum Setting { kVendor, kFormat, kWordProcessor, kTokens };

struct SettingsTextCase {
  const char* name;
  Setting setting;
  size_t extra;
};

const SettingsTextCase kSettingsTextCases[] = {
    {"OCRVendor of 128", kVendor, 0},
    {"OCRVendor of 129", kVendor, 1},
    {"OCRVendor of 10 KB", kVendor, 10240},
    {"DocumentFormat of 128", kFormat, 0},
    {"DocumentFormat of 129", kFormat, 1},
    {"DocumentFormat of 10 KB", kFormat, 10240},
    {"WordProcessor of 259", kWordProcessor, 0},
    {"WordProcessor of 260", kWordProcessor, 1},
    {"WordProcessor of 10 KB", kWordProcessor, 10240},
    {"text_format_tokens of 128", kTokens, 0},
    {"text_format_tokens of 129", kTokens, 1},
    {"text_format_tokens of 10 KB", kTokens, 10240},
};

using SettingsText = WithCases<ProfRelayLongRun, SettingsTextCase>;

TEST_P(SettingsText, PastItsRoomIsNeverCut) {
  const SettingsTextCase& c = GetParam();
  // Listed names of exactly 128 characters: a longer setting that began
  // with one would name it once cut.
  const std::string package128 = Repeat('p', 128);
  const std::string format128 = Repeat('f', 120) + " (*.rtf)";
  const std::string writer259 = "c:\\" + Repeat('w', 252) + ".exe";
  HostSim_SetOcrPackages(testkit::NameList{kHostSimPackage, package128.c_str()}.data());
  HostSim_SetDocumentFormats(kHostSimPackage, testkit::NameList{kAsciiText, kRtf}.data());
  HostSim_SetDocumentFormats(package128.c_str(),
                             testkit::NameList{kAsciiText, format128.c_str()}.data());
  const std::string tail = Repeat('x', c.extra);
  AnyWordProcessorAlone();
  bool defined = false;
  switch (c.setting) {
    case kVendor:
      SetSetting(kLinkListSection, "OCRVendor", package128 + tail);
      break;
    case kFormat:
      SetSetting(kLinkListSection, "OCRVendor", package128);
      SetSetting(kLinkListSection, "DocumentFormat", format128 + tail);
      break;
    case kWordProcessor:
      SetSetting(kLinkListSection, "WordProcessor", writer259 + tail);
      break;
    case kTokens:
      // 118 separators and "$rtf,$rich" fill 128 characters and choose
      // RTF over the built-in tokens (5 to 3); one more letter makes the
      // last token "$richx", and RTF only ties with ASCII (3 to 3), which
      // comes first. Cut to 128, the longer text would choose RTF.
      AddNotepad({{"text_format_tokens", Repeat(',', 118) + "$rtf,$rich" + tail}});
      SetSetting(kSection, "DocumentFormat", "");
      defined = true;
      break;
  }
  ASSERT_EQ(Initialize(), 0);
  const uint32_t service = ServiceNamed(defined ? kLinkName : kAnyWordProcessor);
  ASSERT_NE(service, 0u);
  AskEverything(service);
  const uint32_t started = HostSim_GetProcessCount();
  const uint32_t ocrCalls = HostSim_GetOcrCallCount();
  HostSim_SetRunServiceSetup(kHostSimRunSetupAnswerOnly, 0);
  Send(service, {Image()});
  const bool atLimit = c.extra == 0;
  const bool ran = HostSim_GetOcrCallCount() > ocrCalls;
  // At its limit a text is taken as it is; past it, it is never taken as
  // its cut start (a listed package, format, program or token), and the
  // link chooses as for a missing setting.
  switch (c.setting) {
    case kVendor:
      ASSERT_TRUE(ran);
      EXPECT_EQ(LastOcr().ocrPackage, atLimit ? package128 : std::string(kHostSimPackage));
      break;
    case kFormat:
      ASSERT_TRUE(ran);
      EXPECT_EQ(LastOcr().documentFormat, atLimit ? format128 : std::string(kAsciiText));
      break;
    case kWordProcessor:
      // None: the send asks for one on the setup page (answered "not shown").
      EXPECT_EQ(CommandLinesSince(started).size(), atLimit ? 1u : 0u);
      for (const std::string& line : CommandLinesSince(started)) {
        EXPECT_EQ(line.rfind(writer259 + " ", 0), 0u) << line;
      }
      break;
    case kTokens:
      ASSERT_TRUE(ran);
      EXPECT_STREQ(LastOcr().documentFormat, atLimit ? kRtf : kAsciiText);
      break;
  }
  EndEveryProcess();
  timers_->FireAll();
  StopWithNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(ProfRelayLongRun, SettingsText, ::testing::ValuesIn(kSettingsTextCases),
                         NameOfCase());

// What the user does on the setup page before OK: picks an entry of the
// package box, types into the word processor's field.
struct PageChoices {
  const char* package = nullptr;  // the entry picked; null: none
  const char* wordProcessor = nullptr;
};

void WINAPI PlayPage(HWND page, uint32_t, void* data) {
  const auto* input = static_cast<const PageChoices*>(data);
  if (input->package != nullptr) {
    HWND combo = GetDlgItem(page, IDC_OCR_PACKAGE);
    LRESULT index = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(input->package));
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_OCR_PACKAGE, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
  }
  if (input->wordProcessor != nullptr) {
    SetDlgItemTextA(page, IDC_WORD_PROCESSOR, input->wordProcessor);
  }
  SendMessageA(page, WM_COMMAND, IDOK, 0);
}

// The page's texts past their room are not taken: the settings keep what
// they held, never the texts' cut starts.
struct SetupPageTextCase {
  const char* name;
  int package;        // 0: none picked, 128 or 129 characters
  int wordProcessor;  // 0: not typed, 259, 260 or 10 KB
};

const SetupPageTextCase kSetupPageTextCases[] = {
    {"package of 128", 128, 0},
    {"package of 129", 129, 0},
    {"word processor of 259", 0, 259},
    {"word processor of 260", 0, 260},
    {"word processor of 10 KB", 0, 10240},
};

using SetupPageText = WithCases<ProfRelayLongRun, SetupPageTextCase>;

TEST_P(SetupPageText, PastItsRoomIsNeverCut) {
  const SetupPageTextCase& c = GetParam();
  const std::string package128 = Repeat('p', 128);
  const std::string package129 = package128 + "x";
  const std::string writer259 = "c:\\" + Repeat('w', 252) + ".exe";
  const std::string writer260 = writer259 + "x";
  const std::string writerFar = writer259 + Repeat('x', 10240);
  HostSim_SetOcrPackages(
      testkit::NameList{kHostSimPackage, package128.c_str(), package129.c_str()}.data());
  for (const std::string* p : {&package128, &package129}) {
    HostSim_SetDocumentFormats(p->c_str(), testkit::NameList{kAsciiText}.data());
  }
  AnyWordProcessorAlone();
  ASSERT_EQ(Initialize(), 0);
  const uint32_t any = ServiceNamed(kAnyWordProcessor);
  PageChoices input;
  if (c.package) input.package = c.package == 128 ? package128.c_str() : package129.c_str();
  if (c.wordProcessor) {
    input.wordProcessor = c.wordProcessor == 259   ? writer259.c_str()
                          : c.wordProcessor == 260 ? writer260.c_str()
                                                   : writerFar.c_str();
  }
  HostSim_SetSetupPageScript(PlayPage, &input);
  EXPECT_EQ(Setup(any), static_cast<uint32_t>(IDOK));
  HostSim_SetSetupPageScript(nullptr, nullptr);
  if (c.package) {
    EXPECT_EQ(Setting(kLinkListSection, "OCRVendor"),
              c.package == 128 ? package128 : std::string(kHostSimPackage));
  }
  if (c.wordProcessor) {
    EXPECT_EQ(Setting(kLinkListSection, "WordProcessor"),
              c.wordProcessor == 259 ? writer259 : std::string(kWriter));
  }
  StopWithNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(ProfRelayLongRun, SetupPageText, ::testing::ValuesIn(kSetupPageTextCases),
                         NameOfCase());

// The 1024-byte list of link sections.
struct LinkListCase {
  const char* name;
  size_t lastKeyLength;
  size_t definedLinks;
};

const LinkListCase kLinkListCases[] = {
    {"list of 1022 bytes", 124, 8},
    {"list of 1023 bytes", 125, 7},
    {"list of 1025 bytes", 127, 7},
};

using LinkList = WithCases<ProfRelayLongRun, LinkListCase>;

TEST_P(LinkList, AtItsLimit) {
  const LinkListCase& c = GetParam();
  for (int i = 0; i < 8; ++i) {
    std::string section(1, static_cast<char>('a' + i));
    section.append((i == 7 ? c.lastKeyLength : 127) - 1, 'k');
    AddLink(section, Numbered("Link ", i).c_str(), "notepad.exe");
  }
  ASSERT_EQ(Initialize(), 0);
  // A name the list cut is left out, never taken as another section.
  EXPECT_EQ(Services().size(), c.definedLinks + 1);
  EXPECT_EQ(ServiceNamed("Link 7") != 0, c.definedLinks == 8);
  StopWithNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(ProfRelayLongRun, LinkList, ::testing::ValuesIn(kLinkListCases),
                         NameOfCase());

struct SnapLinkSectionNameCase {
  const char* name;
  size_t length;
  int result;
};

const SnapLinkSectionNameCase kSnapLinkSectionNameCases[] = {
    {"259 characters", 259, 1},
    {"260 characters", 260, 0},
    {"10 KB", 10240, 0},
};

using SnapLinkSectionName = WithCases<ProfRelayLongRun, SnapLinkSectionNameCase>;

TEST_P(SnapLinkSectionName, AtAndPastItsRoom) {
  const SnapLinkSectionNameCase& c = GetParam();
  AddLink("DLLongPlaceholder", nullptr, nullptr);
  ASSERT_EQ(Initialize(), 0);
  // The section named by the first 259 characters exists: a cut name
  // would create its link.
  const std::string section = Repeat('s', 259);
  SetHostProfile(section, "noun", "Snapped");
  SetHostProfile(section, "exe_name", "notepad.exe");
  const std::string name = Repeat('s', c.length);
  const uint32_t notified = HostSim_GetNotifyCallCount();
  EXPECT_EQ(SnapLinkCreate(name.c_str()), c.result);
  EXPECT_EQ(HostSim_GetNotifyCallCount(), notified + (c.result ? 1u : 0u));
  EXPECT_EQ(ServiceNamed("Snapped") != 0, c.result == 1);
  StopWithNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(ProfRelayLongRun, SnapLinkSectionName,
                         ::testing::ValuesIn(kSnapLinkSectionNameCases), NameOfCase());

// The temporary directory: a DOC file name of 259 characters is made, one
// of 260 is refused, and a TEMP of 10 KB gives no file either.
struct DocFileDirectoryCase {
  const char* name;
  size_t length;
  bool sends;
};

const DocFileDirectoryCase kDocFileDirectoryCases[] = {
    {"directory of 247 characters", 247, true},
    {"directory of 248 characters", 248, false},
    {"TEMP of 10 KB", 10240, false},
};

using DocFileDirectory = WithCases<ProfRelayLongRun, DocFileDirectoryCase>;

TEST_P(DocFileDirectory, AtAndPastThePathLimit) {
  const DocFileDirectoryCase& c = GetParam();
  std::string temp;
  if (c.length < 300) {
    temp = longrun::DirectoryOfPathLength(scratch_, c.length);
    ASSERT_EQ(temp.size(), c.length);
  } else {
    temp = scratch_.path() + "\\" + Repeat('t', c.length);
  }
  ASSERT_TRUE(temp_.Set(temp));
  AnyWordProcessorAlone();
  ASSERT_EQ(Initialize(), 0);
  const uint32_t any = ServiceNamed(kAnyWordProcessor);
  const uint32_t ocrCalls = HostSim_GetOcrCallCount();
  const uint32_t result = Send(any, {Image()});
  EXPECT_EQ(result == 0, c.sends);
  if (c.sends) {
    EXPECT_EQ(LastOcr().targetPath, temp + "\\DOC0001.Tex");
  } else {
    // Refused as a failed send: no file, no OCR, no word processor.
    EXPECT_EQ(HostSim_GetOcrCallCount(), ocrCalls);
    EXPECT_EQ(HostSim_GetProcessCount(), 0u);
    EXPECT_TRUE(DocFilesIn(scratch_.path()).empty());
  }
  EndEveryProcess();
  timers_->FireAll();
  StopWithNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(ProfRelayLongRun, DocFileDirectory,
                         ::testing::ValuesIn(kDocFileDirectoryCases), NameOfCase());

// Texts from the host: item names, package and format lists.
const std::string kLong = Repeat('l', 10240);
const std::string kLongFormat = Repeat('f', 10240) + " (*.rtf)";

struct HostListCase {
  const char* name;
  bool longPackage;
  bool longFormat;
  int manyFormats;
};

const HostListCase kHostListCases[] = {
    {"listed package of 10 KB", true, false, 0},
    {"listed format of 10 KB", false, true, 0},
    {"two thousand listed formats", false, false, 2000},
};

using HostList = WithCases<ProfRelayLongRun, HostListCase>;

TEST_P(HostList, OfLongAndManyNames) {
  const HostListCase& c = GetParam();
  std::vector<std::string> many;
  std::vector<const char*> list;
  for (int i = 0; i < c.manyFormats; ++i) many.push_back(Numbered("Format ", i) + Repeat('m', 200));
  for (const auto& n : many) list.push_back(n.c_str());
  if (c.longFormat) list.push_back(kLongFormat.c_str());
  list.push_back(kAsciiText);
  list.push_back(nullptr);
  if (c.longPackage) {
    HostSim_SetOcrPackages(testkit::NameList{kLong.c_str(), kHostSimPackage}.data());
    HostSim_SetDocumentFormats(kLong.c_str(), testkit::NameList{kAsciiText}.data());
  }
  HostSim_SetDocumentFormats(kHostSimPackage, list.data());
  AnyWordProcessorAlone();
  ASSERT_EQ(Initialize(), 0);
  const uint32_t any = ServiceNamed(kAnyWordProcessor);
  AskEverything(any);
  Setup(any);
  EXPECT_EQ(Send(any, {Image()}), 0u);
  EndEveryProcess();
  timers_->FireAll();
  StopWithNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(ProfRelayLongRun, HostList, ::testing::ValuesIn(kHostListCases),
                         NameOfCase());

// ---------------------------------------------------------------------------
// Hostile lines in the profile files.

struct ProfileLinesCase {
  const char* name;
  const char* extraLines;  // written into the link's section
  bool created;
};

const ProfileLinesCase kProfileLinesCases[] = {
    {"lines without '='", "garbage line\r\n=\r\n;noun=Other\r\n", true},
    {"a line of 64 KB without '='", nullptr, true},
    {"a line of 64 KB with '='", "", true},
};

using ProfileLines = WithCases<ProfRelayLongRun, ProfileLinesCase>;

TEST_P(ProfileLines, WithoutEqualsOrVeryLong) {
  const ProfileLinesCase& c = GetParam();
  const std::string hostProfile = hostProfile_.path();
  std::string section("[");
  section.append(kSection).append("]\r\n");
  if (c.extraLines == nullptr) {
    section += Repeat('z', 65536) + "\r\n";
  } else if (c.extraLines[0] == '\0') {
    section += "filler=" + Repeat('z', 65536) + "\r\n";
  } else {
    section += c.extraLines;
  }
  section += "noun=" + std::string(kLinkName) + "\r\nexe_name=notepad.exe\r\n";
  const std::string contents = "[IniTextLink]\r\n" + std::string(kSection) +
                               "=1\r\nno equals here\r\n" + Repeat('q', 65536) + "\r\n" + section;
  ASSERT_TRUE(devkit::ReplaceFileContents(hostProfile, contents));
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
  // A settings file as hostile.
  const std::string settings = "[IniTextLink]\r\n" + Repeat('y', 65536) +
                               "\r\nno equals\r\nWordProcessor=" + kWriter +
                               "\r\nOCRVendor=" + kHostSimPackage + "\r\n";
  ASSERT_TRUE(devkit::ReplaceFileContents(settingsFile_, settings));
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, settingsFile_.c_str());

  ASSERT_EQ(Initialize(), 0);
  EXPECT_EQ(ServiceNamed(kLinkName) != 0, c.created);
  const uint32_t any = ServiceNamed(kAnyWordProcessor);
  ASSERT_NE(any, 0u);
  const uint32_t started = HostSim_GetProcessCount();
  EXPECT_EQ(Send(any, {Image()}), 0u);
  ASSERT_EQ(CommandLinesSince(started).size(), 1u);
  EXPECT_EQ(CommandLinesSince(started)[0].rfind(std::string(kWriter) + " ", 0), 0u);
  EndEveryProcess();
  timers_->FireAll();
  StopWithNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(ProfRelayLongRun, ProfileLines, ::testing::ValuesIn(kProfileLinesCases),
                         NameOfCase());

// Thousands of IniTextLink keys: the list takes what fits in 1024 bytes,
// whole names only, and the start stays quick.
TEST_F(ProfRelayLongRun, ThousandsOfLinkKeys) {
  std::string contents = "[IniTextLink]\r\n";
  for (int i = 0; i < 5000; ++i) contents += Numbered("DLMany", i) + "=1\r\n";
  contents += "[DLMany0]\r\nnoun=Many Zero\r\nexe_name=notepad.exe\r\n";
  ASSERT_TRUE(devkit::ReplaceFileContents(hostProfile_.path(), contents));
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
  ASSERT_EQ(Initialize(), 0);
  EXPECT_NE(ServiceNamed("Many Zero"), 0u);
  EXPECT_EQ(Services().size(), 2u);
  Uninitialize();
  ExpectBalanced();
}

}  // namespace

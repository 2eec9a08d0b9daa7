// ocrrelay.dll over long runs and at its boundaries, driven as the host
// drives it through hostsim: a hundred start/stop cycles that must leave
// nothing behind, every table size a host may hand out, every fixed buffer
// fed at its limit and past it, and hostile values in the registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "devkit/paths.h"
#include "devkit/scoped_registry.h"
#include "devkit/scratch_files.h"
#include "hostsim/hostsim_api.h"
#include "tests/kit/caller.h"
#include "tests/kit/case_tables.h"
#include "tests/kit/case_watchdog.h"
#include "tests/kit/hosted_link.h"
#include "tests/kit/longrun_fixture.h"
#include "tests/kit/longrun_kit.h"
#include "tests/ocrrelay/trace_viewer.h"

namespace {

// A guard that breaks fails its case within seconds instead of hanging.
[[maybe_unused]] const bool kWatched = testkit::WatchEveryCase(30);

using longrun::EndEveryProcess;
using longrun::Numbered;
using longrun::Repeat;
using devkit::kAsciiText;
using devkit::kHostSimPackage;
using testkit::Caller;
using testkit::CallerTrace;
using testkit::NameOfCase;
using testkit::PrintTo;
using testkit::WithCases;

using devkit::kAnyWordProcessor;
using devkit::kAnyWordProcessorKey;
constexpr char kWriter[] = "c:\\apps\\writer.exe";
constexpr char kDefinition[] = "LongRunWriter";
constexpr char kDefinitionName[] = "Long Run Writer";
// The most of a host's table that the link keeps: all of it.
constexpr uint32_t kCapacity = 504;

using devkit::PathExists;

// ocrrelay gives the process words of ended word processors back.
class OcrRelayLongRun : public longrun::LongRunTest<testkit::OcrRelayTest> {
 protected:
  OcrRelayLongRun() : LongRunTest(longrun::ProcessWords::kGivenBack) {}

  void SetUp() override {
    LongRunTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tmp_.Set(scratch_.path()));
    ASSERT_TRUE(viewer_.valid());
    viewer_.Clear();
    ConfigureHost();
  }

  // What HostSim_Reset undoes: simulated processes, the settings of the
  // Any Word Processor and of the definition.
  void RestoreHost() override { ConfigureHost(); }
  void ConfigureHost() {
    HostSim_SetProcessMode(kHostSimProcessSimulated);
    for (const char* key : {kAnyWordProcessorKey, kDefinition}) {
      HostSim_SetSettingString(key, "WordProcessor", kWriter);
      HostSim_SetSettingString(key, "OCRVendor", kHostSimPackage);
      HostSim_SetSettingString(key, "DocumentFormat", kAsciiText);
    }
  }
  void AddDefinition(const std::string& key, const std::string& noun, const std::string& exeName,
                     Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    ASSERT_TRUE(definitions_.SetString("noun", noun, key));
    ASSERT_TRUE(definitions_.SetString("exe_name", exeName, key));
  }

  ItemRef Image(const char* name = "Scan", uint32_t resolutionDpi = 300,
                Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    HostSimImage image{resolutionDpi, 1, name, "page text"};
    ItemRef item{};
    EXPECT_TRUE(HostSim_AddImage(&image, &item));
    return item;
  }
  // The watch's tick reaches the service as the host's notification.
  void Sweep(uint32_t service) override { Notify(service, devkit::kWatchNotification); }
  // The line that follows the creation trace of a definition.
  std::string CreationOutcome(const std::string& key) {
    int at = viewer_.Find("Service: " + key + ": ");
    if (at < 0 || static_cast<size_t>(at) + 1 >= viewer_.lines().size()) return "<none>";
    return viewer_.lines()[at + 1];
  }

  devkit::ScopedEnvironmentVariable tmp_{"TMP"};
  ocrtest::TraceViewer viewer_{"ocrrelay"};
};

// ---------------------------------------------------------------------------
// A hundred cycles of start, every capability, a send, a sweep once the word
// processor ended, and shut-down.

struct HundredCyclesCase {
  const char* name;
  bool definition;  // else the Any Word Processor
};

const HundredCyclesCase kHundredCyclesCases[] = {
    {"saved definition", true},
    {"Any Word Processor", false},
};

using HundredCycles = WithCases<OcrRelayLongRun, HundredCyclesCase>;

TEST_P(HundredCycles, GiveBackEverythingTheyTook) {
  const HundredCyclesCase& c = GetParam();
  if (c.definition) AddDefinition(kDefinition, kDefinitionName, "notepad.exe");
  const char* serviceName = c.definition ? kDefinitionName : kAnyWordProcessor;
  longrun::RunCyclesWithSteadyResources(100, [&] {
    viewer_.Clear();
    ASSERT_EQ(link_.Initialize(), 0) << viewer_.Joined();
    const uint32_t service = ServiceNamed(serviceName);
    ASSERT_NE(service, 0u);
    AskEverything(service);
    const uint32_t started = HostSim_GetProcessCount();
    ASSERT_EQ(Send(service, {Image()}), 0u) << viewer_.Joined();
    ASSERT_EQ(HostSim_GetProcessCount(), started + 1);
    HostSimProcess process{};
    HostSim_GetProcess(started, &process);
    HostSimOcrCall ocr{};
    HostSim_GetOcrCall(HostSim_GetOcrCallCount() - 1, &ocr);
    ASSERT_TRUE(PathExists(ocr.targetPath));
    ASSERT_TRUE(HostSim_EndProcess(process.processWord));
    Sweep(service);
    EXPECT_FALSE(PathExists(ocr.targetPath));
    StopTheCycle();
  });
}

INSTANTIATE_TEST_SUITE_P(OcrRelayLongRun, HundredCycles, ::testing::ValuesIn(kHundredCyclesCases),
                         NameOfCase());

// ---------------------------------------------------------------------------
// Every table size: the link calls only what the table holds, and says so
// for a service it lacks.

using OcrRelayTables = OcrRelayLongRun;

TEST_F(OcrRelayTables, EverySizeCallsOnlyTheEntriesItHoldsAndReportsTheFirstItLacks) {
  AddDefinition(kDefinition, kDefinitionName, "notepad.exe");
  ExpectEveryTableSize(kCapacity);
}

// ---------------------------------------------------------------------------
// Fixed buffers at their limit, one past it and far past it.

struct ProgramPathCase {
  const char* name;
  size_t extra;  // characters appended to the program's path
  bool created;
};

const ProgramPathCase kProgramPathCases[] = {
    {"program path of 259 characters", 0, true},
    {"one character more", 1, false},
    {"10 KB more", 10240 - 259, false},
};

using ProgramPath = WithCases<OcrRelayLongRun, ProgramPathCase>;

TEST_P(ProgramPath, PastItsBufferIsRefusedNeverCut) {
  const ProgramPathCase& c = GetParam();
  // A program whose full path has 259 characters: a longer value that
  // began with it would name it once cut.
  const std::string program = longrun::FileOfPathLength(scratch_, 259, ".exe");
  ASSERT_FALSE(program.empty());
  AddDefinition(kDefinition, kDefinitionName, program + Repeat('x', c.extra));
  ASSERT_EQ(link_.Initialize(), 0);
  EXPECT_EQ(ServiceNamed(kDefinitionName) != 0, c.created) << viewer_.Joined();
  // Too long reads as missing, and the trace says why it was refused.
  EXPECT_EQ(CreationOutcome(kDefinition),
            c.created ? "Created successfully.\n" : "Not created: Missing ExeName setting.\n")
      << viewer_.Joined();
  if (const uint32_t service = ServiceNamed(kDefinitionName)) {
    const uint32_t started = HostSim_GetProcessCount();
    EXPECT_EQ(Send(service, {Image()}), 0u) << viewer_.Joined();
    HostSimProcess p{};
    ASSERT_TRUE(HostSim_GetProcess(started, &p));
    EXPECT_EQ(std::string(p.commandLine).rfind(program + " ", 0), 0u) << p.commandLine;
    EndEveryProcess();
    Sweep(service);
  }
  StopWithNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(OcrRelayLongRun, ProgramPath, ::testing::ValuesIn(kProgramPathCases),
                         NameOfCase());

struct DefinitionValueCase {
  const char* name;
  const char* value;
  char fill;
  size_t length;
  const char* outcome;  // the creation trace's second line
};

const DefinitionValueCase kDefinitionValueCases[] = {
    {"noun of 259", "noun", 'v', 259, "Created successfully.\n"},
    {"noun of 260", "noun", 'v', 260, "Not created: Missing Noun setting.\n"},
    {"noun of 10 KB", "noun", 'v', 10240, "Not created: Missing Noun setting.\n"},
    // A number that fits is read (0 names no directory type); one that
    // does not fit reads as missing, the default 1.
    {"dir_type of 99 characters", "dir_type", '0', 99, "Not created: Undefined dir_type 0.\n"},
    {"dir_type of 10 KB", "dir_type", '0', 10240, "Created successfully.\n"},
    {"private_ini of 260", "private_ini", 'v', 260, "Created successfully.\n"},
    {"text_format_tokens of 10 KB", "text_format_tokens", 'v', 10240, "Created successfully.\n"},
    {"icon of 10 KB", "icon", 'v', 10240, "Created successfully.\n"},
    {"icon_normal of 10 KB", "icon_normal", '1', 10240, "Created successfully.\n"},
    {"CreatedBySnapLink of 10 KB", "CreatedBySnapLink", '1', 10240, "Created successfully.\n"},
};

using DefinitionValue = WithCases<OcrRelayLongRun, DefinitionValueCase>;

TEST_P(DefinitionValue, AtAndPastItsLimitNeitherOverflowsNorIsCut) {
  const DefinitionValueCase& c = GetParam();
  AddDefinition(kDefinition, kDefinitionName, "notepad.exe");
  const std::string value = Repeat(c.fill, c.length);
  ASSERT_TRUE(definitions_.SetString(c.value, value, kDefinition));
  ASSERT_EQ(link_.Initialize(), 0);
  EXPECT_EQ(CreationOutcome(kDefinition), c.outcome) << viewer_.Joined();
  const bool noun = std::string(c.value) == "noun";
  if (const uint32_t service = ServiceNamed(noun ? value : std::string(kDefinitionName))) {
    AskEverything(service);
    EXPECT_EQ(Send(service, {Image()}), 0u) << viewer_.Joined();
    EndEveryProcess();
    Sweep(service);
  }
  StopWithNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(OcrRelayLongRun, DefinitionValue,
                         ::testing::ValuesIn(kDefinitionValueCases), NameOfCase());

// The definition's format tokens choose the document format when no saved
// one is offered. 245 separators and "$rtf,$rich" fill the 255 characters
// the tokens may have and choose RTF over the built-in tokens (5 to 3); one
// more letter makes the last token "$richx", and RTF only ties with ASCII,
// which comes first. Cut to 255, the longer text would choose RTF.
struct DefinitionFormatTokensCase {
  const char* name;
  size_t extra;
  const char* format;
};

const DefinitionFormatTokensCase kDefinitionFormatTokensCases[] = {
    {"tokens of 255", 0, "Rich Text Format (*.rtf)"},
    {"tokens of 256", 1, kAsciiText},
    {"tokens of 10 KB", 10240, kAsciiText},
};

using DefinitionFormatTokens = WithCases<OcrRelayLongRun, DefinitionFormatTokensCase>;

TEST_P(DefinitionFormatTokens, AtAndPastTheirRoom) {
  const DefinitionFormatTokensCase& c = GetParam();
  AddDefinition(kDefinition, kDefinitionName, "notepad.exe");
  ASSERT_TRUE(definitions_.SetString(
      "text_format_tokens", Repeat(',', 245) + "$rtf,$rich" + Repeat('x', c.extra), kDefinition));
  HostSim_SetSettingString(kDefinition, "DocumentFormat", "");
  ASSERT_EQ(link_.Initialize(), 0);
  const uint32_t service = ServiceNamed(kDefinitionName);
  ASSERT_NE(service, 0u);
  EXPECT_EQ(Send(service, {Image()}), 0u) << viewer_.Joined();
  HostSimOcrCall ocr{};
  ASSERT_TRUE(HostSim_GetOcrCall(HostSim_GetOcrCallCount() - 1, &ocr));
  EXPECT_STREQ(ocr.documentFormat, c.format);
  EndEveryProcess();
  Sweep(service);
  StopWithNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(OcrRelayLongRun, DefinitionFormatTokens,
                         ::testing::ValuesIn(kDefinitionFormatTokensCases), NameOfCase());

struct DefinitionLocatorTextCase {
  const char* name;
  const char* dirType;
  const char* value;
  size_t length;
  const char* outcome;
};

const DefinitionLocatorTextCase kDefinitionLocatorTextCases[] = {
    {"ini_section of 260", "2", "ini_section", 260,
     "Not created: Missing \"ini_section\" setting.\n"},
    {"ini_section of 10 KB", "2", "ini_section", 10240,
     "Not created: Missing \"ini_section\" setting.\n"},
    {"ini_dir_key of 10 KB", "2", "ini_dir_key", 10240,
     "Not created: Missing \"ini_dir_key\" setting.\n"},
    {"reg_key of 260", "3", "reg_key", 260, "Not created: Missing \"reg_key\" setting.\n"},
    {"reg_key of 10 KB", "5", "reg_key", 10240, "Not created: Missing \"reg_key\" setting.\n"},
};

using DefinitionLocatorText = WithCases<OcrRelayLongRun, DefinitionLocatorTextCase>;

TEST_P(DefinitionLocatorText, PastItsBufferIsRefusedWithItsReason) {
  const DefinitionLocatorTextCase& c = GetParam();
  AddDefinition(kDefinition, kDefinitionName, "notepad.exe");
  ASSERT_TRUE(definitions_.SetString("dir_type", c.dirType, kDefinition));
  ASSERT_TRUE(definitions_.SetString("ini_section", "Section", kDefinition));
  ASSERT_TRUE(definitions_.SetString("ini_dir_key", "Key", kDefinition));
  ASSERT_TRUE(definitions_.SetString(c.value, Repeat('r', c.length), kDefinition));
  ASSERT_EQ(link_.Initialize(), 0);
  EXPECT_EQ(ServiceNamed(kDefinitionName), 0u);
  EXPECT_EQ(CreationOutcome(kDefinition), c.outcome) << viewer_.Joined();
  StopWithNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(OcrRelayLongRun, DefinitionLocatorText,
                         ::testing::ValuesIn(kDefinitionLocatorTextCases), NameOfCase());

// dir_type 4: the program's directory is that of a file path in a profile
// file. A path too long for its room must not be cut there and then cut to
// a directory that holds the program.
struct ProfileDirectoryCase {
  const char* name;
  size_t length;  // of the setting
  bool created;
};

const ProfileDirectoryCase kProfileDirectoryCases[] = {
    {"file path of 259", 259, true},
    {"file path of 260", 260, false},
    {"file path of 10 KB", 10240, false},
};

using ProfileDirectory = WithCases<OcrRelayLongRun, ProfileDirectoryCase>;

TEST_P(ProfileDirectory, PastItsRoomIsRefusedNeverCut) {
  const ProfileDirectoryCase& c = GetParam();
  ASSERT_FALSE(scratch_.WriteFile("w.exe").empty());
  const std::string privateIni = scratch_.Path("dirs.ini");
  const std::string base = scratch_.path() + "\\";
  // At 259 a file of the scratch directory; longer, a file deeper down,
  // whose directory is the scratch directory only when cut at 259.
  std::string setting = base + Repeat('a', 259 - base.size() - 4) + ".exe";
  if (c.length > 259) {
    setting = base + Repeat('a', 259 - base.size()) + "\\" + Repeat('b', c.length - 260);
  }
  ASSERT_EQ(setting.size(), c.length);
  ASSERT_TRUE(WritePrivateProfileStringA("Dirs", "Program", setting.c_str(), privateIni.c_str()));
  AddDefinition(kDefinition, kDefinitionName, "w.exe");
  ASSERT_TRUE(definitions_.SetString("dir_type", "4", kDefinition));
  ASSERT_TRUE(definitions_.SetString("private_ini", privateIni, kDefinition));
  ASSERT_TRUE(definitions_.SetString("ini_section", "Dirs", kDefinition));
  ASSERT_TRUE(definitions_.SetString("ini_dir_key", "Program", kDefinition));
  ASSERT_EQ(link_.Initialize(), 0);
  EXPECT_EQ(ServiceNamed(kDefinitionName) != 0, c.created) << viewer_.Joined();
  if (!c.created) {
    // The trace says so; its line is cut to the trace's room.
    EXPECT_EQ(
        CreationOutcome(kDefinition).rfind("Not created: Can't read \"[Dirs]\" \"Program\"", 0), 0u)
        << viewer_.Joined();
  }
  EXPECT_EQ(link_.Uninitialize(), 0);
  ExpectBalanced();
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, privateIni.c_str());
}

INSTANTIATE_TEST_SUITE_P(OcrRelayLongRun, ProfileDirectory,
                         ::testing::ValuesIn(kProfileDirectoryCases), NameOfCase());

// The 1024-byte list of definition names, exactly full and one byte past.
struct DefinitionNameListCase {
  const char* name;
  size_t lastNameLength;
  size_t services;  // 0: the Any Word Processor alone
};

const DefinitionNameListCase kDefinitionNameListCases[] = {
    {"list of 1024 bytes", 126, 8},
    {"list of 1025 bytes", 127, 0},
};

using DefinitionNameList = WithCases<OcrRelayLongRun, DefinitionNameListCase>;

TEST_P(DefinitionNameList, AtItsLimit) {
  const DefinitionNameListCase& c = GetParam();
  for (int i = 0; i < 8; ++i) {
    std::string key(1, static_cast<char>('a' + i));
    key.append((i == 7 ? c.lastNameLength : 127) - 1, 'n');
    AddDefinition(key, Numbered("Writer ", i), "notepad.exe");
  }
  ASSERT_EQ(link_.Initialize(), 0);
  const auto services = Services();
  if (c.services == 0) {
    ASSERT_EQ(services.size(), 1u);
    EXPECT_STREQ(services[0].displayName, kAnyWordProcessor);
  } else {
    EXPECT_EQ(services.size(), c.services);
  }
  StopWithNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(OcrRelayLongRun, DefinitionNameList,
                         ::testing::ValuesIn(kDefinitionNameListCases), NameOfCase());

struct SnapLinkKeyNameCase {
  const char* name;
  size_t length;
  int result;
  const char* outcome;  // the last trace line of its creation; null: none
};

const SnapLinkKeyNameCase kSnapLinkKeyNameCases[] = {
    {"202 characters, a definition", 202, 1, "Created successfully.\n"},
    {"255 characters", 255, 1, "Not created: Definition name too long.\n"},
    {"256 characters", 256, 0, nullptr},
    {"10 KB", 10240, 0, nullptr},
};

using SnapLinkKeyName = WithCases<OcrRelayLongRun, SnapLinkKeyNameCase>;

TEST_P(SnapLinkKeyName, AtAndPastItsRoom) {
  const SnapLinkKeyNameCase& c = GetParam();
  const std::string name = Repeat('s', c.length);
  ASSERT_EQ(link_.Initialize(), 0);
  if (c.length == 202) AddDefinition(name, "Snapped", "notepad.exe");
  viewer_.Clear();
  const uint32_t notified = HostSim_GetNotifyCallCount();
  EXPECT_EQ(SnapLinkCreate(name.c_str()), c.result);
  EXPECT_EQ(HostSim_GetNotifyCallCount(), notified + (c.result ? 1u : 0u));
  EXPECT_EQ(ServiceNamed("Snapped") != 0, c.length == 202);
  if (c.outcome) {
    ASSERT_FALSE(viewer_.lines().empty());
    EXPECT_EQ(viewer_.lines().back(), c.outcome) << viewer_.Joined();
  } else {
    EXPECT_TRUE(viewer_.lines().empty()) << viewer_.Joined();
  }
  StopWithNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(OcrRelayLongRun, SnapLinkKeyName,
                         ::testing::ValuesIn(kSnapLinkKeyNameCases), NameOfCase());

// Texts from the host: settings, item names, package and format lists.
const std::string kLongPackage = Repeat('p', 10240);
const std::string kLongFormat = Repeat('f', 10240) + " (*.rtf)";
const std::string kLongItem = Repeat('i', 10240);
const std::string kWriter259 = "c:\\" + Repeat('w', 252) + ".exe";
const std::string kWriter260 = kWriter259 + "x";
const std::string kWriterFar = kWriter259 + Repeat('x', 10240);
enum Feed { kWordProcessor, kPackageSetting, kItemName, kPackageList, kFormatList, kManyNames };

struct HostTextCase {
  const char* name;
  Feed feed;
  const std::string* text;
};

const HostTextCase kHostTextCases[] = {
    {"WordProcessor of 259", kWordProcessor, &kWriter259},
    {"WordProcessor of 260", kWordProcessor, &kWriter260},
    {"WordProcessor of 10 KB", kWordProcessor, &kWriterFar},
    {"OCRVendor of 10 KB", kPackageSetting, &kLongPackage},
    {"item name of 10 KB", kItemName, &kLongItem},
    {"listed package of 10 KB", kPackageList, &kLongPackage},
    {"listed format of 10 KB", kFormatList, &kLongFormat},
    {"two thousand listed formats", kManyNames, nullptr},
};

using HostText = WithCases<OcrRelayLongRun, HostTextCase>;

TEST_P(HostText, AtAndPastItsRoom) {
  const HostTextCase& c = GetParam();
  std::vector<std::string> many;
  std::vector<const char*> manyList;
  switch (c.feed) {
    case kWordProcessor:
      HostSim_SetSettingString(kAnyWordProcessorKey, "WordProcessor", c.text->c_str());
      break;
    case kPackageSetting:
      HostSim_SetSettingString(kAnyWordProcessorKey, "OCRVendor", c.text->c_str());
      break;
    case kItemName:
      break;
    case kPackageList:
      HostSim_SetOcrPackages(testkit::NameList{c.text->c_str(), kHostSimPackage}.data());
      HostSim_SetDocumentFormats(c.text->c_str(), testkit::NameList{kAsciiText}.data());
      HostSim_SetDocumentFormats(kHostSimPackage, testkit::NameList{kAsciiText}.data());
      break;
    case kFormatList:
      HostSim_SetDocumentFormats(kHostSimPackage,
                                 testkit::NameList{kAsciiText, c.text->c_str()}.data());
      break;
    case kManyNames:
      for (int i = 0; i < 2000; ++i) many.push_back(Numbered("Format ", i) + Repeat('m', 200));
      for (const auto& n : many) manyList.push_back(n.c_str());
      manyList.push_back(kAsciiText);
      manyList.push_back(nullptr);
      HostSim_SetDocumentFormats(kHostSimPackage, manyList.data());
      break;
  }
  ASSERT_EQ(link_.Initialize(), 0);
  const uint32_t any = ServiceNamed(kAnyWordProcessor);
  ASSERT_NE(any, 0u);
  AskEverything(any);
  Setup(any);
  const uint32_t started = HostSim_GetProcessCount();
  if (c.feed == kItemName) {
    // A page of too low a resolution is refused with a box that names it.
    EXPECT_EQ(Send(any, {Image(c.text->c_str(), 100)}), 2u);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0].rfind(std::string(1, '"').append(100, 'i'), 0), 0u) << BoxTexts()[0];
  } else {
    Send(any, {Image()});
  }
  if (c.text == &kWriter259) {
    ASSERT_EQ(HostSim_GetProcessCount(), started + 1);
    HostSimProcess p{};
    HostSim_GetProcess(started, &p);
    EXPECT_EQ(std::string(p.commandLine).rfind(kWriter259 + " ", 0), 0u) << p.commandLine;
  }
  if (c.text == &kWriter260 || c.text == &kWriterFar) {
    // A longer program is never started as the one of 259 characters: it
    // reads as none, and the send asks for one on the setup page.
    for (uint32_t i = started; i < HostSim_GetProcessCount(); ++i) {
      HostSimProcess p{};
      HostSim_GetProcess(i, &p);
      EXPECT_NE(std::string(p.commandLine).rfind(kWriter259 + " ", 0), 0u)
          << "cut program started";
    }
    HostSimSetupPageStats pages{};
    HostSim_GetSetupPageStats(&pages);
    EXPECT_EQ(pages.pagesShown, 2u) << "the setup page of the send";
  }
  EndEveryProcess();
  Sweep(any);
  StopWithNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(OcrRelayLongRun, HostText, ::testing::ValuesIn(kHostTextCases),
                         NameOfCase());

// A temporary directory at the longest a file name in it can take, and past.
struct OcrFileDirectoryCase {
  const char* name;
  size_t length;
  bool sends;
};

const OcrFileDirectoryCase kOcrFileDirectoryCases[] = {
    {"directory of 247 characters", 247, true},
    {"directory of 248 characters", 248, false},
};

using OcrFileDirectory = WithCases<OcrRelayLongRun, OcrFileDirectoryCase>;

TEST_P(OcrFileDirectory, AtAndPastThePathLimit) {
  const OcrFileDirectoryCase& c = GetParam();
  const std::string temp = longrun::DirectoryOfPathLength(scratch_, c.length);
  ASSERT_EQ(temp.size(), c.length);
  ASSERT_TRUE(tmp_.Set(temp));
  ASSERT_EQ(link_.Initialize(), 0);
  const uint32_t any = ServiceNamed(kAnyWordProcessor);
  const uint32_t result = Send(any, {Image()});
  EXPECT_EQ(result == 0, c.sends) << viewer_.Joined();
  if (c.sends) {
    HostSimOcrCall ocr{};
    HostSim_GetOcrCall(HostSim_GetOcrCallCount() - 1, &ocr);
    EXPECT_EQ(ocr.targetPath, temp + "\\OCR0001.Tex");
  } else {
    EXPECT_EQ(HostSim_GetOcrCallCount(), 0u);
    EXPECT_EQ(viewer_.lines().back(), "Send failed.\n") << viewer_.Joined();
  }
  EndEveryProcess();
  Sweep(any);
  StopWithNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(OcrRelayLongRun, OcrFileDirectory,
                         ::testing::ValuesIn(kOcrFileDirectoryCases), NameOfCase());

// ---------------------------------------------------------------------------
// Hostile values in the registry.

const std::string kMulti("notepad.exe\0other.exe\0\0", 24);
const std::string kUnterminated = Repeat('u', 259);
const std::string kUnterminatedFull = Repeat('u', 260);
const std::string kDword("\x41\x42\x43\x00", 4);
const std::string kDwordFull("\x41\x42\x43\x44", 4);

struct DefinitionValueOfAnotherTypeCase {
  const char* name;
  const char* value;
  DWORD type;
  const std::string* bytes;
  const std::string* serviceName;  // null: no service of the definition
  const char* outcome;             // null: not compared
};

const DefinitionValueOfAnotherTypeCase kDefinitionValueOfAnotherTypeCases[] = {
    {"noun REG_DWORD ending in a zero byte", "noun", REG_DWORD, &kDword, nullptr,
     "Created successfully.\n"},
    {"noun REG_DWORD of four letters", "noun", REG_DWORD, &kDwordFull, nullptr,
     "Created successfully.\n"},
    {"noun REG_BINARY of 259 bytes unterminated", "noun", REG_BINARY, &kUnterminated,
     &kUnterminated, "Created successfully.\n"},
    {"noun REG_BINARY of 260 bytes unterminated", "noun", REG_BINARY, &kUnterminatedFull, nullptr,
     "Not created: Missing Noun setting.\n"},
    {"noun REG_SZ of 259 stored without terminator", "noun", REG_SZ, &kUnterminated, &kUnterminated,
     "Created successfully.\n"},
    {"exe_name REG_MULTI_SZ: its first string", "exe_name", REG_MULTI_SZ, &kMulti, nullptr,
     "Created successfully.\n"},
    {"exe_name REG_DWORD", "exe_name", REG_DWORD, &kDwordFull, nullptr, nullptr},
    {"dir_type REG_DWORD of letters", "dir_type", REG_DWORD, &kDword, nullptr,
     "Not created: Undefined dir_type 0.\n"},
};

using DefinitionValueOfAnotherType = WithCases<OcrRelayLongRun, DefinitionValueOfAnotherTypeCase>;

TEST_P(DefinitionValueOfAnotherType, IsReadAsItsBytes) {
  const DefinitionValueOfAnotherTypeCase& c = GetParam();
  static const std::string kAbc = "ABC";
  static const std::string kAbcd = "ABCD";
  static const std::string kNamed = kDefinitionName;
  AddDefinition(kDefinition, kDefinitionName, "notepad.exe");
  devkit::ScopedRegistryValue raw(
      HKEY_LOCAL_MACHINE, std::string(devkit::kSavedDefinitionsKey) + "\\" + kDefinition,
      c.value);
  ASSERT_TRUE(raw.SetRaw(c.type, c.bytes->data(), static_cast<DWORD>(c.bytes->size())));
  const std::string* named = c.serviceName;
  if (c.bytes == &kDword && std::string(c.value) == "noun") named = &kAbc;
  if (c.bytes == &kDwordFull && std::string(c.value) == "noun") named = &kAbcd;
  if (c.bytes == &kMulti) named = &kNamed;
  ASSERT_EQ(link_.Initialize(), 0);
  if (named) {
    EXPECT_NE(ServiceNamed(*named), 0u) << viewer_.Joined();
  } else {
    // No service of the definition: the Any Word Processor alone.
    ASSERT_EQ(Services().size(), 1u);
    EXPECT_NE(ServiceNamed(kAnyWordProcessor), 0u);
  }
  if (c.outcome) {
    EXPECT_EQ(CreationOutcome(kDefinition), c.outcome) << viewer_.Joined();
  }
  StopWithNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(OcrRelayLongRun, DefinitionValueOfAnotherType,
                         ::testing::ValuesIn(kDefinitionValueOfAnotherTypeCases), NameOfCase());

struct HostLocationValueCase {
  const char* name;
  bool utilities;  // else the library name
  DWORD type;
  bool terminated;
  bool loads;
};

const HostLocationValueCase kHostLocationValueCases[] = {
    {"library name REG_BINARY without terminator", false, REG_BINARY, false, true},
    {"library name REG_SZ without terminator", false, REG_SZ, false, true},
    {"library name REG_MULTI_SZ", false, REG_MULTI_SZ, true, true},
    {"library name REG_DWORD", false, REG_DWORD, false, false},
    {"utilities REG_SZ without terminator", true, REG_SZ, false, true},
    {"utilities REG_EXPAND_SZ", true, REG_EXPAND_SZ, true, true},
    {"utilities REG_DWORD", true, REG_DWORD, false, false},
};

using HostLocationValue = WithCases<OcrRelayLongRun, HostLocationValueCase>;

TEST_P(HostLocationValue, OfAnotherTypeOrWithoutTerminator) {
  const HostLocationValueCase& c = GetParam();
  constexpr char kLoadFailure[] =
      "Link module ocrrelay.dll cannot locate or load Docklyn module ZEZIROD3.DLL";
  devkit::ScopedRegistryValue value =
      c.utilities ? devkit::ScopedRegistryValue(HKEY_LOCAL_MACHINE, kHostDirectoriesKey,
                                                 kHostUtilitiesValue)
                  : devkit::ScopedRegistryValue(HKEY_CURRENT_USER, kHostLibraryNameKey,
                                                 kHostLibraryNameValue);
  std::string bytes = c.utilities ? devkit::BinDirectory() : std::string("ZEZIROD3.DLL");
  if (c.type == REG_DWORD) bytes = std::string("\x5A\x5A\x5A\x5A", 4);
  if (c.terminated) bytes.push_back('\0');
  if (c.type == REG_MULTI_SZ) bytes.push_back('\0');
  ASSERT_TRUE(value.SetRaw(c.type, bytes.data(), static_cast<DWORD>(bytes.size())));
  const int result = link_.Initialize();
  EXPECT_EQ(result == 0, c.loads);
  if (!c.loads) {
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], kLoadFailure);
  }
  if (result == 0) {
    EXPECT_EQ(link_.Uninitialize(), 0);
  }
  ExpectBalanced();
}

INSTANTIATE_TEST_SUITE_P(OcrRelayLongRun, HostLocationValue,
                         ::testing::ValuesIn(kHostLocationValueCases), NameOfCase());

// Thousands of saved definitions: their names do not fit the list, so the
// link offers the Any Word Processor alone, with nothing left behind.
TEST_F(OcrRelayLongRun, ThousandsOfDefinitions) {
  for (int i = 0; i < 3000; ++i) {
    ASSERT_TRUE(definitions_.AddSubkey(Numbered("D", i)));
  }
  ASSERT_EQ(link_.Initialize(), 0);
  const auto services = Services();
  ASSERT_EQ(services.size(), 1u);
  EXPECT_STREQ(services[0].displayName, kAnyWordProcessor);
  EXPECT_EQ(link_.Uninitialize(), 0);
  ExpectBalanced();
}

}  // namespace

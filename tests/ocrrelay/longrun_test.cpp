// ocrrelay.dll over long runs and at its boundaries, driven as the host
// drives it through hostsim: a hundred start/stop cycles that must leave
// nothing behind, every table size a host may hand out, every fixed buffer
// fed at its limit and past it, and hostile values in the registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "devkit/paths.h"
#include "devkit/scoped_registry.h"
#include "devkit/scratch_files.h"
#include "devkit/timer_recorder.h"
#include "hostsim/hostsim_api.h"
#include "tests/kit/case_watchdog.h"
#include "tests/kit/link_fixtures.h"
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

constexpr char kModule[] = "ocrrelay.dll";
constexpr char kAnyWpKey[] = "_AnyWP";
using devkit::kAnyWordProcessor;
constexpr char kWriter[] = "c:\\apps\\writer.exe";
constexpr char kDefinition[] = "LongRunWriter";
constexpr char kDefinitionName[] = "Long Run Writer";
constexpr uint32_t kCapacity = 504;

using devkit::PathExists;

class OcrRelayLongRun : public ::testing::Test {
 protected:
  void SetUp() override {
    HostSim_Reset();
    ASSERT_TRUE(scratch_.valid());
    ASSERT_TRUE(tmp_.Set(scratch_.path()));
    ASSERT_TRUE(hostLocation_.Set());
    ASSERT_TRUE(optionsFile_.Delete());
    ASSERT_TRUE(definitions_.valid());
    // A case that follows another in the same test starts without its
    // definitions too.
    devkit::DeleteKeyTree(HKEY_LOCAL_MACHINE, devkit::kSavedDefinitionsKey);
    ASSERT_TRUE(viewer_.valid());
    viewer_.Clear();
    ASSERT_TRUE(link_.Load());
    timers_ = std::make_unique<devkit::TimerRecorder>(link_.module());
    ASSERT_TRUE(timers_->active());
    ConfigureHost();
  }
  void TearDown() override {
    if (link_.initialized()) link_.Uninitialize();
    timers_.reset();
    link_.Unload();
    HostSim_Reset();
  }

  // What HostSim_Reset undoes: simulated processes, the settings of the
  // Any Word Processor and of the definition.
  void ConfigureHost() {
    HostSim_SetProcessMode(kHostSimProcessSimulated);
    for (const char* key : {kAnyWpKey, kDefinition}) {
      HostSim_SetSettingString(key, "WordProcessor", kWriter);
      HostSim_SetSettingString(key, "OCRVendor", kHostSimPackage);
      HostSim_SetSettingString(key, "DocumentFormat", kAsciiText);
    }
  }
  void AddDefinition(const std::string& key, const std::string& noun, const std::string& exeName) {
    ASSERT_TRUE(definitions_.SetString("noun", noun, key));
    ASSERT_TRUE(definitions_.SetString("exe_name", exeName, key));
  }

  std::vector<HostSimService> Services() {
    std::vector<HostSimService> services;
    for (uint32_t i = 0; i < HostSim_GetServiceCount(); ++i) {
      HostSimService s{};
      if (HostSim_GetService(i, &s)) services.push_back(s);
    }
    return services;
  }
  uint32_t ServiceNamed(const std::string& name) {
    for (const HostSimService& s : Services()) {
      if (name == s.displayName) return s.handle;
    }
    return 0;
  }
  void AskEverything(uint32_t service) { longrun::AskEverything(link_, service); }
  uint32_t Setup(uint32_t service) {
    return link_.Export<DocklinkSetupFn>("DOCKLINK_Setup")(
        service, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(HostSim_GetMainWindow())));
  }
  ItemRef Image(const char* name = "Scan", uint32_t resolutionDpi = 300) {
    HostSimImage image{resolutionDpi, 1, name, "page text"};
    ItemRef item{};
    EXPECT_TRUE(HostSim_AddImage(&image, &item));
    return item;
  }
  uint32_t Send(uint32_t service, std::vector<ItemRef> items) {
    items_ = std::move(items);
    return link_.Export<DocklinkSendFn>("DOCKLINK_Send")(
        service, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(items_.data())),
        static_cast<uint32_t>(items_.size()), 0, 0, 0, 0);
  }
  void Sweep(uint32_t service) {
    link_.Export<DocklinkGetFn>("DOCKLINK_Get")(service, devkit::kWatchNotification, 0, 0, 0);
  }
  int SnapLinkCreate(const char* name) {
    return link_.Export<SnapLinkCreateFn>("SnapLink_Create")(name);
  }
  void ExpectBalanced() {
    EXPECT_EQ(longrun::CurrentBalance(), longrun::HostBalance{});
    EXPECT_TRUE(timers_->Live().empty());
  }
  // The end of one case of a test's table: the link stopped with nothing
  // left behind, and the fixture set up afresh for the next case.
  void FinishCase() {
    EXPECT_EQ(link_.Uninitialize(), 0);
    ExpectBalanced();
    TearDown();
    SetUp();
  }
  std::vector<std::string> BoxTexts() { return longrun::BoxTexts(link_.boxes().boxes()); }
  // The line that follows the creation trace of a definition.
  std::string CreationOutcome(const std::string& key) {
    int at = viewer_.Find("Service: " + key + ": ");
    if (at < 0 || static_cast<size_t>(at) + 1 >= viewer_.lines().size()) return "<none>";
    return viewer_.lines()[at + 1];
  }

  devkit::ScratchDirectory scratch_;
  devkit::ScopedEnvironmentVariable tmp_{"TMP"};
  testkit::HostLocation hostLocation_;
  devkit::ScopedWinIniEntry optionsFile_{"OrbMate", "OptionsFile"};
  testkit::SavedDefinitions definitions_;
  ocrtest::TraceViewer viewer_{"ocrrelay"};
  testkit::LoadedLink link_{kModule};
  std::unique_ptr<devkit::TimerRecorder> timers_;
  std::vector<ItemRef> items_;
};

// ---------------------------------------------------------------------------
// A hundred cycles of start, every capability, a send, a sweep once the word
// processor ended, and shut-down.

TEST_F(OcrRelayLongRun, HundredCyclesGiveBackEverythingTheyTook) {
  static const struct {
    const char* name;
    bool definition;  // else the Any Word Processor
  } cases[] = {
      {"saved definition", true},
      {"Any Word Processor", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.definition) AddDefinition(kDefinition, kDefinitionName, "notepad.exe");
    const char* serviceName = c.definition ? kDefinitionName : kAnyWordProcessor;
    longrun::ProcessResources afterFirst;
    for (int cycle = 1; cycle <= 100; ++cycle) {
      SCOPED_TRACE(Numbered("cycle ", cycle));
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
      EXPECT_EQ(link_.Uninitialize(), 0);
      HostSimLeftovers left{};
      ASSERT_TRUE(HostSim_GetLeftovers(&left));
      EXPECT_EQ(left.services + left.memoryBlocks + left.memoryBytes + left.pageReferences +
                    left.processWords,
                0u);
      ExpectBalanced();
      EXPECT_TRUE(link_.boxes().boxes().empty());
      if (HasFailure()) return;
      if (cycle == 1) afterFirst = longrun::CurrentResources();
      if (cycle == 100) {
        EXPECT_EQ(longrun::CurrentResources(), afterFirst);
      }
    }
    TearDown();
    SetUp();
  }
}

// ---------------------------------------------------------------------------
// Every table size: the link calls only what the table holds, and says so
// for a service it lacks.

using longrun::TableRun;

class OcrRelayTables : public OcrRelayLongRun {
 protected:
  // Start, capabilities, setup page, send, sweep and shut-down of every
  // service, with a table of `size` bytes.
  TableRun Run(uint32_t size) {
    HostSim_Reset();
    ConfigureHost();
    HostSim_SetTableSize(size);
    link_.boxes().Clear();
    TableRun run;
    run.initResult = link_.Initialize();
    if (run.initResult == 0) {
      std::vector<uint32_t> handles;
      for (const HostSimService& s : Services()) handles.push_back(s.handle);
      for (uint32_t service : handles) {
        AskEverything(service);
        Setup(service);
        Send(service, {Image()});
        EndEveryProcess();
        Sweep(service);
      }
      EXPECT_EQ(link_.Uninitialize(), 0);
    }
    EndEveryProcess();
    run.positions = longrun::CalledPositions();
    run.missingBoxes = longrun::MissingServiceBoxes(link_.boxes().boxes(), kModule);
    longrun::ExpectHostMemoryClean();
    EXPECT_TRUE(timers_->Live().empty());
    return run;
  }
};

TEST_F(OcrRelayTables, EverySizeCallsOnlyTheEntriesItHoldsAndReportsTheFirstItLacks) {
  AddDefinition(kDefinition, kDefinitionName, "notepad.exe");
  const TableRun full = Run(kCapacity);
  ASSERT_EQ(full.initResult, 0);
  ASSERT_EQ(full.missingBoxes, 0u);
  for (uint32_t size : longrun::TableSizes()) {
    SCOPED_TRACE(Numbered("table of ", size));
    const TableRun run = Run(size);
    const uint32_t kept = std::min(size, kCapacity);
    longrun::ExpectRunOfATableOf(kept, run, full);
    if (HasFailure()) return;
  }
}

// ---------------------------------------------------------------------------
// Fixed buffers at their limit, one past it and far past it.

TEST_F(OcrRelayLongRun, ProgramPathPastItsBufferIsRefusedNeverCut) {
  // A program whose full path has 259 characters: a longer value that
  // began with it would name it once cut.
  const std::string program = longrun::FileOfPathLength(scratch_, 259, ".exe");
  ASSERT_FALSE(program.empty());
  static const struct {
    const char* name;
    size_t extra;  // characters appended to the program's path
    bool created;
  } cases[] = {
      {"program path of 259 characters", 0, true},
      {"one character more", 1, false},
      {"10 KB more", 10240 - 259, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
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
    FinishCase();
  }
}

TEST_F(OcrRelayLongRun, DefinitionValuesAtAndPastTheirLimitNeitherOverflowNorCut) {
  static const struct {
    const char* name;
    const char* value;
    char fill;
    size_t length;
    const char* outcome;  // the creation trace's second line
  } cases[] = {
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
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
    FinishCase();
  }
}

// The definition's format tokens choose the document format when no saved
// one is offered. 245 separators and "$rtf,$rich" fill the 255 characters
// the tokens may have and choose RTF over the built-in tokens (5 to 3); one
// more letter makes the last token "$richx", and RTF only ties with ASCII,
// which comes first. Cut to 255, the longer text would choose RTF.
TEST_F(OcrRelayLongRun, FormatTokensAtAndPastTheirRoom) {
  static const struct {
    const char* name;
    size_t extra;
    const char* format;
  } cases[] = {
      {"tokens of 255", 0, "Rich Text Format (*.rtf)"},
      {"tokens of 256", 1, kAsciiText},
      {"tokens of 10 KB", 10240, kAsciiText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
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
    FinishCase();
  }
}

TEST_F(OcrRelayLongRun, LocatorTextsPastTheirBufferAreRefusedWithTheirReason) {
  // dir_type 2: the directory is "[section] key" of private_ini; 3 and 5:
  // beside the program registered for the class that reg_key names.
  static const struct {
    const char* name;
    const char* dirType;
    const char* value;
    size_t length;
    const char* outcome;
  } cases[] = {
      {"ini_section of 260", "2", "ini_section", 260,
       "Not created: Missing \"ini_section\" setting.\n"},
      {"ini_section of 10 KB", "2", "ini_section", 10240,
       "Not created: Missing \"ini_section\" setting.\n"},
      {"ini_dir_key of 10 KB", "2", "ini_dir_key", 10240,
       "Not created: Missing \"ini_dir_key\" setting.\n"},
      {"reg_key of 260", "3", "reg_key", 260, "Not created: Missing \"reg_key\" setting.\n"},
      {"reg_key of 10 KB", "5", "reg_key", 10240, "Not created: Missing \"reg_key\" setting.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AddDefinition(kDefinition, kDefinitionName, "notepad.exe");
    ASSERT_TRUE(definitions_.SetString("dir_type", c.dirType, kDefinition));
    ASSERT_TRUE(definitions_.SetString("ini_section", "Section", kDefinition));
    ASSERT_TRUE(definitions_.SetString("ini_dir_key", "Key", kDefinition));
    ASSERT_TRUE(definitions_.SetString(c.value, Repeat('r', c.length), kDefinition));
    ASSERT_EQ(link_.Initialize(), 0);
    EXPECT_EQ(ServiceNamed(kDefinitionName), 0u);
    EXPECT_EQ(CreationOutcome(kDefinition), c.outcome) << viewer_.Joined();
    FinishCase();
  }
}

// dir_type 4: the program's directory is that of a file path in a profile
// file. A path too long for its room must not be cut there and then cut to
// a directory that holds the program.
TEST_F(OcrRelayLongRun, ProfileDirectoryPastItsRoomIsRefusedNeverCut) {
  ASSERT_FALSE(scratch_.WriteFile("w.exe").empty());
  const std::string privateIni = scratch_.Path("dirs.ini");
  const std::string base = scratch_.path() + "\\";
  static const struct {
    const char* name;
    size_t length;  // of the setting
    bool created;
  } cases[] = {
      {"file path of 259", 259, true},
      {"file path of 260", 260, false},
      {"file path of 10 KB", 10240, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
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
      EXPECT_EQ(CreationOutcome(kDefinition).rfind("Not created: Can't read \"[Dirs]\" \"Program\"", 0),
                0u)
          << viewer_.Joined();
    }
    EXPECT_EQ(link_.Uninitialize(), 0);
    ExpectBalanced();
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, privateIni.c_str());
    TearDown();
    SetUp();
  }
}

// The 1024-byte list of definition names, exactly full and one byte past.
TEST_F(OcrRelayLongRun, DefinitionNameListAtItsLimit) {
  // Seven names of 127 characters and one of L take 7 * 128 + L + 1 bytes,
  // and the list's final zero byte one more: L = 126 fills 1024 exactly.
  static const struct {
    const char* name;
    size_t lastNameLength;
    size_t services;  // 0: the Any Word Processor alone
  } cases[] = {
      {"list of 1024 bytes", 126, 8},
      {"list of 1025 bytes", 127, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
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
    FinishCase();
  }
}

TEST_F(OcrRelayLongRun, SnapLinkNamesAtAndPastTheirRoom) {
  // A key path holds names of up to 202 characters; a pending name, up to
  // 255 (the longest key name); a longer one is refused before it is taken.
  static const struct {
    const char* name;
    size_t length;
    int result;
    const char* outcome;  // the last trace line of its creation; null: none
  } cases[] = {
      {"202 characters, a definition", 202, 1, "Created successfully.\n"},
      {"255 characters", 255, 1, "Not created: Definition name too long.\n"},
      {"256 characters", 256, 0, nullptr},
      {"10 KB", 10240, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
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
    FinishCase();
  }
}

// Texts from the host: settings, item names, package and format lists.
TEST_F(OcrRelayLongRun, HostTextsAtAndPastTheirRoom) {
  static const std::string kLongPackage = Repeat('p', 10240);
  static const std::string kLongFormat = Repeat('f', 10240) + " (*.rtf)";
  static const std::string kLongItem = Repeat('i', 10240);
  static const std::string kWriter259 = "c:\\" + Repeat('w', 252) + ".exe";
  static const std::string kWriter260 = kWriter259 + "x";
  static const std::string kWriterFar = kWriter259 + Repeat('x', 10240);
  enum Feed { kWordProcessor, kPackageSetting, kItemName, kPackageList, kFormatList, kManyNames };
  static const struct {
    const char* name;
    Feed feed;
    const std::string* text;
  } cases[] = {
      {"WordProcessor of 259", kWordProcessor, &kWriter259},
      {"WordProcessor of 260", kWordProcessor, &kWriter260},
      {"WordProcessor of 10 KB", kWordProcessor, &kWriterFar},
      {"OCRVendor of 10 KB", kPackageSetting, &kLongPackage},
      {"item name of 10 KB", kItemName, &kLongItem},
      {"listed package of 10 KB", kPackageList, &kLongPackage},
      {"listed format of 10 KB", kFormatList, &kLongFormat},
      {"two thousand listed formats", kManyNames, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> many;
    std::vector<const char*> manyList;
    switch (c.feed) {
      case kWordProcessor:
        HostSim_SetSettingString(kAnyWpKey, "WordProcessor", c.text->c_str());
        break;
      case kPackageSetting:
        HostSim_SetSettingString(kAnyWpKey, "OCRVendor", c.text->c_str());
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
    FinishCase();
  }
}

// A temporary directory at the longest a file name in it can take, and past.
TEST_F(OcrRelayLongRun, TemporaryDirectoryAtAndPastThePathLimit) {
  // "\OCR0001.Tex" takes 12 characters: a directory of 247 leaves a path of
  // 259, one of 248 a path of 260.
  static const struct {
    const char* name;
    size_t length;
    bool sends;
  } cases[] = {
      {"directory of 247 characters", 247, true},
      {"directory of 248 characters", 248, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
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
    FinishCase();
  }
}

// ---------------------------------------------------------------------------
// Hostile values in the registry.

TEST_F(OcrRelayLongRun, DefinitionValuesOfOtherTypesAreReadAsTheirBytes) {
  static const std::string kMulti("notepad.exe\0other.exe\0\0", 24);
  static const std::string kUnterminated = Repeat('u', 259);
  static const std::string kUnterminatedFull = Repeat('u', 260);
  static const std::string kDword("\x41\x42\x43\x00", 4);
  static const std::string kDwordFull("\x41\x42\x43\x44", 4);
  static const struct {
    const char* name;
    const char* value;
    DWORD type;
    const std::string* bytes;
    const std::string* serviceName;  // null: no service of the definition
    const char* outcome;             // null: not compared
  } cases[] = {
      {"noun REG_DWORD ending in a zero byte", "noun", REG_DWORD, &kDword, nullptr, "Created successfully.\n"},
      {"noun REG_DWORD of four letters", "noun", REG_DWORD, &kDwordFull, nullptr, "Created successfully.\n"},
      {"noun REG_BINARY of 259 bytes unterminated", "noun", REG_BINARY, &kUnterminated,
       &kUnterminated, "Created successfully.\n"},
      {"noun REG_BINARY of 260 bytes unterminated", "noun", REG_BINARY, &kUnterminatedFull,
       nullptr, "Not created: Missing Noun setting.\n"},
      {"noun REG_SZ of 259 stored without terminator", "noun", REG_SZ, &kUnterminated,
       &kUnterminated, "Created successfully.\n"},
      {"exe_name REG_MULTI_SZ: its first string", "exe_name", REG_MULTI_SZ, &kMulti, nullptr,
       "Created successfully.\n"},
      {"exe_name REG_DWORD", "exe_name", REG_DWORD, &kDwordFull, nullptr, nullptr},
      {"dir_type REG_DWORD of letters", "dir_type", REG_DWORD, &kDword, nullptr,
       "Not created: Undefined dir_type 0.\n"},
  };
  static const std::string kAbc = "ABC";
  static const std::string kAbcd = "ABCD";
  static const std::string kNamed = kDefinitionName;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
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
    FinishCase();
  }
}

TEST_F(OcrRelayLongRun, HostLocationValuesOfOtherTypesOrWithoutTerminator) {
  constexpr char kLoadFailure[] =
      "Link module ocrrelay.dll cannot locate or load Docklyn module ZEZIROD3.DLL";
  static const struct {
    const char* name;
    bool utilities;  // else the library name
    DWORD type;
    bool terminated;
    bool loads;
  } cases[] = {
      {"library name REG_BINARY without terminator", false, REG_BINARY, false, true},
      {"library name REG_SZ without terminator", false, REG_SZ, false, true},
      {"library name REG_MULTI_SZ", false, REG_MULTI_SZ, true, true},
      {"library name REG_DWORD", false, REG_DWORD, false, false},
      {"utilities REG_SZ without terminator", true, REG_SZ, false, true},
      {"utilities REG_EXPAND_SZ", true, REG_EXPAND_SZ, true, true},
      {"utilities REG_DWORD", true, REG_DWORD, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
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
    TearDown();
    SetUp();
  }
}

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

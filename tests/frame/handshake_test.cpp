// The link handshake of both modules, driven against hostsim and the fixture
// libraries. The module's LoadLibraryA, FreeLibrary and SetErrorMode imports
// are recorded (and passed on), so each case sees the path the module joined,
// whether it freed what it loaded, and that it restored the error mode.
#include "frame/platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devkit/paths.h"
#include "devkit/scoped_registry.h"
#include "devkit/scratch_files.h"
#include "hostsim/hostsim_api.h"
#include "tests/fixtures/fixture_host_api.h"
#include "tests/kit/caller.h"
#include "tests/kit/hosted_link.h"
#include "tests/kit/import_hook.h"
#include "tests/kit/message_box_recorder.h"

namespace {

using testkit::Caller;
using testkit::CallerTrace;

struct HandshakeModule {
  const char* fileName;
  uint32_t interfaceVersion;
  uint32_t tableCapacity;
};

void PrintTo(const HandshakeModule& module, std::ostream* out) { *out << module.fileName; }

const HandshakeModule kModules[] = {
    {"ocrrelay.dll", 10240, 504},
    {"profrelay.dll", 8192, 496},
};

using devkit::kHostLibraryFile;
constexpr char kLoadFailureCaption[] = "Docklyn application link load failure";

// The message names ZEZIROD3.DLL whatever library the settings ask for. Cases that set another
// library name expect this same text; only the link module's own name varies.
std::string LoadFailureText(const std::string& moduleName) {
  return "Link module " + moduleName + " cannot locate or load Docklyn module ZEZIROD3.DLL";
}

// Takes off every trailing backslash, not just one, so the link has to add the separator itself
// when it joins the path.
std::string WithoutTrailingBackslash(std::string path) {
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

HostSimStats Stats() {
  HostSimStats stats{};
  HostSim_GetStats(&stats);
  return stats;
}

class Handshake : public ::testing::WithParamInterface<HandshakeModule>,
                  public testkit::HostedLinkTest {
 protected:
  Handshake() : HostedLinkTest(GetParam().fileName) {}
  void SetUp() override {
    HostedLinkTest::SetUp();
    if (HasFatalFailure()) return;
    // profrelay starts only with a list of link sections in the host's
    // profile file; its one section yields nothing, so the Any Word
    // Processor service is all it offers.
    ASSERT_FALSE(hostProfile_.path().empty());
    ASSERT_TRUE(WritePrivateProfileStringA(devkit::kLinkListSection, "HandshakeLink", "1",
                                           devkit::kHostProfile));
    HookLibraryCalls();
  }
  void TearDown() override {
    loads_.reset();
    frees_.reset();
    errorModes_.reset();
    HostedLinkTest::TearDown();
  }

  void HookLibraryCalls(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    loads_ = std::make_unique<LoadHook>(
        link_.module(), "kernel32.dll", "LoadLibraryA", [this](auto original, LPCSTR path) {
          // The test's own SetErrorMode is not hooked: it reads the mode in
          // force while the module loads.
          UINT mode = SetErrorMode(0);
          SetErrorMode(mode);
          HMODULE library = original(path);
          loaded_.push_back({path ? path : "", library, mode});
          return library;
        });
    frees_ = std::make_unique<FreeHook>(link_.module(), "kernel32.dll", "FreeLibrary",
                                        [this](auto original, HMODULE library) {
                                          freed_.push_back(library);
                                          return original(library);
                                        });
    errorModes_ = std::make_unique<ErrorModeHook>(
        link_.module(), "kernel32.dll", "SetErrorMode", [this](auto original, UINT mode) {
          UINT previous = original(mode);
          errorModeCalls_.push_back({mode, previous});
          return previous;
        });
    ASSERT_TRUE(loads_->active());
    ASSERT_TRUE(frees_->active());
    ASSERT_TRUE(errorModes_->active());
  }

  template <typename Fn>
  Fn Export(const char* name) {
    return link_.Export<Fn>(name);
  }
  int Uninitialize() { return link_.Uninitialize(); }

  std::string ModuleName() const { return GetParam().fileName; }

  // Boxes of the link's own handlers (warnings about a short table, say) are
  // not the frame's; only the load-failure box counts here.
  std::vector<testkit::RecordedBox> LoadFailureBoxes() {
    std::vector<testkit::RecordedBox> found;
    for (const testkit::RecordedBox& box : Boxes()) {
      if (box.caption == kLoadFailureCaption) found.push_back(box);
    }
    return found;
  }
  void ExpectNoLoadFailureBox(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    EXPECT_TRUE(LoadFailureBoxes().empty());
  }
  void ExpectLoadFailureBox(const std::string& moduleName, Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    std::vector<testkit::RecordedBox> boxes = LoadFailureBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    const testkit::RecordedBox& box = boxes[0];
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.text, LoadFailureText(moduleName));
    EXPECT_EQ(box.caption, kLoadFailureCaption);
    EXPECT_EQ(box.style, static_cast<UINT>(MB_TASKMODAL | MB_ICONERROR));
  }

  // The load ran with SEM_NOOPENFILEERRORBOX and the mode was put back.
  void ExpectErrorModeRestored(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    ASSERT_GE(errorModeCalls_.size(), 2u);
    EXPECT_EQ(errorModeCalls_[0].mode, static_cast<UINT>(SEM_NOOPENFILEERRORBOX));
    EXPECT_EQ(errorModeCalls_[1].mode, errorModeCalls_[0].previous);
    ASSERT_FALSE(loaded_.empty());
    EXPECT_EQ(loaded_[0].errorMode, static_cast<UINT>(SEM_NOOPENFILEERRORBOX));
  }

  // How often the module freed the host link library, which is the first
  // library it loads (the link's handlers may load others of their own).
  size_t HostLibraryFrees() const {
    if (loaded_.empty() || loaded_[0].library == nullptr) return 0;
    return static_cast<size_t>(std::count(freed_.begin(), freed_.end(), loaded_[0].library));
  }
  void ExpectLoadedLibraryFreed(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    ASSERT_FALSE(loaded_.empty());
    ASSERT_NE(loaded_[0].library, nullptr);
    EXPECT_EQ(HostLibraryFrees(), 1u);
  }

  struct LoadCall {
    std::string path;
    HMODULE library;
    UINT errorMode;  // the process error mode during the load
  };
  struct ErrorModeCall {
    UINT mode;
    UINT previous;
  };
  using LoadHook = testkit::ImportHook<HMODULE(LPCSTR)>;
  using FreeHook = testkit::ImportHook<BOOL(HMODULE)>;
  using ErrorModeHook = testkit::ImportHook<UINT(UINT)>;

  devkit::ScopedRegistryValue& libraryName_ = hostLocation_.values().libraryName();
  devkit::ScopedRegistryValue& utilities_ = hostLocation_.values().utilities();
  devkit::ScopedWindowsProfileFile hostProfile_{devkit::kHostProfile};
  std::unique_ptr<LoadHook> loads_;
  std::unique_ptr<FreeHook> frees_;
  std::unique_ptr<ErrorModeHook> errorModes_;
  std::vector<LoadCall> loaded_;
  std::vector<HMODULE> freed_;
  std::vector<ErrorModeCall> errorModeCalls_;
};

TEST_P(Handshake, ExportsTheEightPlainNames) {
  for (const char* name :
       {"DOCKLINK_CheckPresence", "DOCKLINK_Initialize", "DOCKLINK_Uninitialize",
        "DOCKLINK_GetCaps", "DOCKLINK_Send", "DOCKLINK_Get", "DOCKLINK_Setup", "SnapLink_Create"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(GetProcAddress(link_.module(), name), nullptr);
  }
}

TEST_P(Handshake, InitializesAndUninitializes) {
  ASSERT_EQ(Initialize(), 0);
  HostSimRequest request{};
  ASSERT_TRUE(HostSim_GetLastRequest(&request));
  EXPECT_EQ(request.callbacks.interfaceVersion, GetParam().interfaceVersion);
  EXPECT_EQ(request.callbacks.size, 40u);
  EXPECT_EQ(request.callbacks.reserved, 0u);
  EXPECT_EQ(request.forward.kind, 1u);
  EXPECT_EQ(request.forward.size, 44u);
  EXPECT_EQ(request.moduleInstance, link_.module());
  EXPECT_EQ(HostLibraryFrees(), 0u);  // the library stays loaded while the link is ready
  EXPECT_EQ(Uninitialize(), 0);
  HostSimStats stats = Stats();
  EXPECT_EQ(stats.initHandlerCalls, 1u);
  EXPECT_EQ(stats.uninitHandlerCalls, 1u);
  EXPECT_EQ(stats.uninitLinkCalls, 1u);
  ExpectLoadedLibraryFreed();
  ExpectErrorModeRestored();
  ExpectNoLoadFailureBox();
}

// Where the host's settings put the library: the registry directory, else the
// options file that win.ini names, else the bare name.
enum class Dir { kNone, kEmpty, kBin, kBinNoBackslash, kElsewhere };

std::string DirText(Dir dir) {
  switch (dir) {
    case Dir::kBin: return devkit::BinDirectory();
    case Dir::kBinNoBackslash: return WithoutTrailingBackslash(devkit::BinDirectory());
    case Dir::kElsewhere: return "C:\\nowhere\\docklyn";
    default: return "";
  }
}

TEST_P(Handshake, LoadsTheLibraryWhereTheSettingsPutIt) {
  static const struct {
    const char* name;
    Dir registry;
    bool winIniNamesFile;
    Dir optionsFileDir;  // kNone: the file has no "Directories" entry
    bool expectBareName;
  } cases[] = {
      {"registry directory with backslash", Dir::kBin, false, Dir::kNone, false},
      {"registry directory without backslash", Dir::kBinNoBackslash, false, Dir::kNone, false},
      {"no directory anywhere", Dir::kNone, false, Dir::kNone, true},
      {"options file named by win.ini", Dir::kNone, true, Dir::kBinNoBackslash, false},
      {"options file without Directories", Dir::kNone, true, Dir::kNone, true},
      {"registry wins over win.ini", Dir::kBin, true, Dir::kElsewhere, false},
      {"empty registry value falls back", Dir::kEmpty, true, Dir::kBin, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostSim_Reset();
    loaded_.clear();
    freed_.clear();
    errorModeCalls_.clear();
    if (c.registry == Dir::kNone) {
      utilities_.Delete();
    } else {
      ASSERT_TRUE(utilities_.SetString(DirText(c.registry)));
    }
    devkit::ScratchProfileFile options(scratch_, "options.ini");
    ASSERT_TRUE(options.Set("Other", "Entry", "1"));
    if (c.optionsFileDir != Dir::kNone) {
      ASSERT_TRUE(options.Set("Directories", "OrbUtilities", DirText(c.optionsFileDir)));
    }
    if (c.winIniNamesFile) {
      ASSERT_TRUE(optionsFile_.Set(options.path()));
    } else {
      optionsFile_.Delete();
    }

    ASSERT_EQ(Initialize(), 0);
    ASSERT_FALSE(loaded_.empty());
    std::string expected =
        c.expectBareName ? kHostLibraryFile : devkit::BinDirectory() + kHostLibraryFile;
    EXPECT_EQ(loaded_[0].path, expected);
    EXPECT_EQ(Stats().gateCalls, 1u);  // the load reached hostsim's gate
    EXPECT_EQ(Uninitialize(), 0);
    ExpectLoadedLibraryFreed();
    ExpectNoLoadFailureBox();
  }
}

TEST_P(Handshake, RefusesALibraryPathThatDoesNotFit) {
  // The directory is read with at most 240 bytes; the joined path must fit
  // 260 bytes with its terminator.
  static const struct {
    size_t directoryLength;
    size_t nameLength;
    bool fits;
  } cases[] = {
      {200, 58, true},   // 200 + "\" + 58 = 259
      {200, 59, false},  // 260: no room for the terminator
      {239, 200, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.directoryLength << " + " << c.nameLength);
    loaded_.clear();
    link_.boxes().Clear();
    std::string directory = "C:\\" + std::string(c.directoryLength - 3, 'd');
    std::string name = std::string(c.nameLength - 4, 'n') + ".DLL";
    ASSERT_TRUE(utilities_.SetString(directory));
    ASSERT_TRUE(libraryName_.SetString(name));

    EXPECT_EQ(Initialize(), 2);
    ExpectLoadFailureBox(ModuleName());
    if (c.fits) {
      ASSERT_EQ(loaded_.size(), 1u);  // tried, and no such library
      EXPECT_EQ(loaded_[0].path, directory + "\\" + name);
    } else {
      EXPECT_TRUE(loaded_.empty());
    }
  }
}

TEST_P(Handshake, RefusesHostLocationSettingsLongerThanItReads) {
  // A setting that does not fit the 240 bytes the link reads must not send it
  // looking elsewhere (win.ini points at a usable library here): it refuses.
  static const struct {
    const char* name;
    size_t registryLength;  // 0: no registry value
    size_t optionsLength;   // directory length in the options file
    bool attempted;         // the library was looked for at the long directory
  } cases[] = {
      {"registry value of 239 characters fits", 239, 0, true},
      {"registry value of 240 characters", 240, 0, false},
      {"registry value of 600 characters", 600, 0, false},
      {"options file value of 238 characters fits", 0, 238, true},
      {"options file value of 239 characters may have been cut", 0, 239, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    loaded_.clear();
    link_.boxes().Clear();
    size_t length = c.registryLength ? c.registryLength : c.optionsLength;
    std::string longDirectory = "C:\\" + std::string(length - 3, 'd');
    devkit::ScratchProfileFile options(scratch_, "options.ini");
    ASSERT_TRUE(options.Set("Directories", "OrbUtilities",
                            c.registryLength ? DirText(Dir::kBin) : longDirectory));
    ASSERT_TRUE(optionsFile_.Set(options.path()));
    if (c.registryLength) {
      ASSERT_TRUE(utilities_.SetString(longDirectory));
    } else {
      utilities_.Delete();
    }

    EXPECT_EQ(Initialize(), 2);
    ExpectLoadFailureBox(ModuleName());
    if (c.attempted) {
      ASSERT_EQ(loaded_.size(), 1u);
      EXPECT_EQ(loaded_[0].path, longDirectory + "\\" + kHostLibraryFile);
    } else {
      EXPECT_TRUE(loaded_.empty());
    }
  }
}

// How a case breaks the handshake.
enum class Break {
  kNone,
  kNoLibraryName,
  kEmptyLibraryName,
  kMissingLibrary,
  kNotALibrary,
  kNoGate,
  kGateResult,
  kTableSize,
  kInitLinkResult,
};

TEST_P(Handshake, FailsAsTheFailureTableSays) {
  static const struct {
    const char* name;
    Break how;
    uint32_t value;  // gate result, table size or HostInitLink result
    int expectedCode;
    bool loads;     // a library gets loaded (and must be freed on failure)
    bool reachesGate;
    uint32_t expectedUninitLinkCalls;
  } cases[] = {
      {"no library name", Break::kNoLibraryName, 0, 2, false, false, 0},
      {"empty library name", Break::kEmptyLibraryName, 0, 2, false, false, 0},
      {"library missing", Break::kMissingLibrary, 0, 2, false, false, 0},
      {"file is no library", Break::kNotALibrary, 0, 2, false, false, 0},
      {"no gate", Break::kNoGate, 0, 2, true, false, 0},
      {"gate returns 2", Break::kGateResult, 2, 2, true, true, 0},
      {"gate returns 1", Break::kGateResult, 1, 1, true, true, 0},
      {"gate returns 7", Break::kGateResult, 7, 7, true, true, 0},
      {"table of 227 bytes", Break::kTableSize, 227, 2, true, true, 0},
      {"table of 228 bytes", Break::kTableSize, 228, 0, true, true, 0},
      {"table of 600 bytes", Break::kTableSize, 600, 0, true, true, 0},
      {"HostInitLink returns 2", Break::kInitLinkResult, 2, 2, true, true, 1},
      {"HostInitLink returns 5", Break::kInitLinkResult, 5, 5, true, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostSim_Reset();
    ASSERT_TRUE(libraryName_.SetString(kHostLibraryFile));
    ASSERT_TRUE(utilities_.SetString(devkit::BinDirectory()));
    loaded_.clear();
    freed_.clear();
    errorModeCalls_.clear();
    link_.boxes().Clear();

    switch (c.how) {
      case Break::kNone: break;
      case Break::kNoLibraryName: ASSERT_TRUE(libraryName_.Delete()); break;
      case Break::kEmptyLibraryName: ASSERT_TRUE(libraryName_.SetString("")); break;
      case Break::kMissingLibrary: ASSERT_TRUE(libraryName_.SetString("fixture_missing.dll")); break;
      case Break::kNotALibrary:
        ASSERT_FALSE(scratch_.WriteFile("notalib.dll", "plain text, not a library").empty());
        ASSERT_TRUE(utilities_.SetString(scratch_.path()));
        ASSERT_TRUE(libraryName_.SetString("notalib.dll"));
        break;
      case Break::kNoGate: ASSERT_TRUE(libraryName_.SetString("fixture_nogate.dll")); break;
      case Break::kGateResult: HostSim_SetGateResult(c.value); break;
      case Break::kTableSize:
        // What the link's own initialise handler makes of a short table is
        // not the frame's business: HostInitLink reports success here.
        HostSim_SetTableSize(c.value);
        HostSim_OverrideInitLinkResult(1, 0);
        break;
      case Break::kInitLinkResult:
        HostSim_OverrideInitLinkResult(1, static_cast<int>(c.value));
        break;
    }
    UINT modeBefore = SetErrorMode(0);
    SetErrorMode(modeBefore);

    int code = Initialize();
    EXPECT_EQ(code, c.expectedCode);

    HostSimStats stats = Stats();
    EXPECT_EQ(stats.gateCalls, c.reachesGate ? 1u : 0u);
    bool tableAccepted = c.reachesGate && c.how != Break::kGateResult &&
                         !(c.how == Break::kTableSize && c.value < 228);
    EXPECT_EQ(stats.initLinkCalls, tableAccepted ? 1u : 0u);
    EXPECT_EQ(stats.uninitLinkCalls, c.expectedUninitLinkCalls);
    if (c.expectedCode == 2) {
      ExpectLoadFailureBox(ModuleName());
    } else {
      ExpectNoLoadFailureBox();
    }
    if (c.how != Break::kNoLibraryName && c.how != Break::kEmptyLibraryName) {
      ExpectErrorModeRestored();
    }
    EXPECT_EQ(SetErrorMode(modeBefore), modeBefore);

    if (c.expectedCode == 0) {
      EXPECT_EQ(HostLibraryFrees(), 0u);
      EXPECT_EQ(Uninitialize(), 0);
    } else if (c.loads) {
      ExpectLoadedLibraryFreed();
    } else {
      EXPECT_TRUE(freed_.empty());
    }
    EXPECT_EQ(GetModuleHandleA("fixture_nogate.dll"), nullptr);

    // A failed handshake leaves the module able to try again.
    HostSim_Reset();
    ASSERT_TRUE(libraryName_.SetString(kHostLibraryFile));
    ASSERT_TRUE(utilities_.SetString(devkit::BinDirectory()));
    EXPECT_EQ(Initialize(), 0);
    EXPECT_EQ(Uninitialize(), 0);
  }
}

TEST_P(Handshake, LoadFailureShowsAnEmptyNameWithoutTheModuleFileName) {
  // GetModuleFileNameA failing, or filling the whole buffer (a cut name).
  static const struct {
    const char* name;
    bool fillsBuffer;
  } cases[] = {{"call fails", false}, {"name cut", true}};
  ASSERT_TRUE(libraryName_.Delete());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    link_.boxes().Clear();
    bool fillsBuffer = c.fillsBuffer;
    testkit::ImportHook<DWORD(HMODULE, LPSTR, DWORD)> fileName(
        link_.module(), "kernel32.dll", "GetModuleFileNameA",
        [fillsBuffer](auto, HMODULE, LPSTR buffer, DWORD size) -> DWORD {
          if (!fillsBuffer || size == 0) return 0;
          memset(buffer, 'x', size - 1);
          buffer[size - 1] = '\0';
          SetLastError(ERROR_INSUFFICIENT_BUFFER);
          return size;
        });
    ASSERT_TRUE(fileName.active());
    EXPECT_EQ(Initialize(), 2);
    ExpectLoadFailureBox("");
  }
}

TEST_P(Handshake, CheckPresenceIsZeroWhetherOrNotInitialized) {
  auto checkPresence = Export<DocklinkCheckPresenceFn>("DOCKLINK_CheckPresence");
  EXPECT_EQ(checkPresence(), 0);
  ASSERT_EQ(Initialize(), 0);
  EXPECT_EQ(checkPresence(), 0);
  EXPECT_EQ(Uninitialize(), 0);
  EXPECT_EQ(checkPresence(), 0);
  // The single gate call belongs to Initialize. The three presence checks, made before, during and
  // after the link was ready, add none.
  EXPECT_EQ(Stats().gateCalls, 1u);  // no handshake of its own
  ExpectNoLoadFailureBox();
}

// Hostsim calls back into the module through each of its nine forwarding entries, and the module
// passes the call on to the host operation of the same number. A fresh handshake for each entry
// starts with the context cell at 0, so a value left by the entry before cannot hide a missing
// write.
TEST_P(Handshake, ForwardingEntriesSetTheContextAndPassTheirWordsOn) {
  static const struct {
    uint32_t entry;
    uint32_t wordCount;
  } cases[] = {{1, 1}, {2, 4}, {3, 5}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "forwarding entry " << c.entry);
    HostSim_Reset();  // the context cell starts at 0
    ASSERT_EQ(Initialize(), 0);
    HostSimRequest request{};
    ASSERT_TRUE(HostSim_GetLastRequest(&request));
    ASSERT_NE(request.context, 0u);
    // The handshake alone leaves the cell at 0, so the value found later must come from the
    // forwarding entry.
    ASSERT_EQ(HostSim_GetCurrentContextCell(), 0u);

    uint32_t words[7];
    // Each word carries its entry and its place, so a swapped or stale word is easy to spot: the
    // third word for entry 2 is 0xA0000203. All seven are filled, although only entry 9 takes that
    // many.
    for (uint32_t i = 0; i < 7; ++i) words[i] = 0xA0000000u | (c.entry << 8) | (i + 1);
    EXPECT_EQ(HostSim_CallForwardEntry(request.context, c.entry, words),
              kHostSimOperationResult);
    HostSimOperationCall call{};
    ASSERT_TRUE(HostSim_GetLastOperationCall(&call));
    // Operation n sits at byte 4 + 4n of HostOperations: entry 1 at 8 ... 9 at 40.
    EXPECT_EQ(call.operation, c.entry);
    // This is the cell as the operation saw it, so the context must be written before the call is
    // passed on, not after it.
    EXPECT_EQ(call.contextCellValue, request.context);
    ASSERT_EQ(call.wordCount, c.wordCount);
    for (uint32_t i = 0; i < c.wordCount; ++i) EXPECT_EQ(call.words[i], words[i]) << i;
    EXPECT_EQ(HostSim_GetCurrentContextCell(), request.context);  // not set back
    EXPECT_EQ(Uninitialize(), 0);
  }
}

// The four request exports, against the recording host library.
class HeaderForwarding : public Handshake {
 protected:
  void SetUp() override {
    Handshake::SetUp();
    if (HasFatalFailure()) return;
    host_ = LoadLibraryA(devkit::BinPath("fixture_host.dll").c_str());
    ASSERT_NE(host_, nullptr);
    lastCall_ = reinterpret_cast<FixtureHostLastCallFn>(
        reinterpret_cast<void*>(GetProcAddress(host_, "FixtureHost_LastCall")));
    setUninitResult_ = reinterpret_cast<FixtureHostSetUninitResultFn>(
        reinterpret_cast<void*>(GetProcAddress(host_, "FixtureHost_SetUninitResult")));
    reset_ = reinterpret_cast<FixtureHostResetFn>(
        reinterpret_cast<void*>(GetProcAddress(host_, "FixtureHost_Reset")));
    ASSERT_TRUE(lastCall_ && setUninitResult_ && reset_);
    reset_();
    ASSERT_TRUE(libraryName_.SetString("fixture_host.dll"));
  }
  void TearDown() override {
    Handshake::TearDown();
    if (host_) FreeLibrary(host_);
  }

  FixtureHostCall LastCall(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    FixtureHostCall call{};
    EXPECT_TRUE(lastCall_(&call));
    return call;
  }

  HMODULE host_ = nullptr;
  FixtureHostLastCallFn lastCall_ = nullptr;
  FixtureHostSetUninitResultFn setUninitResult_ = nullptr;
  FixtureHostResetFn reset_ = nullptr;
};

// Each export must reach its own place in the host's table, with the context put in front of its
// words. The positions are four bytes apart: 36 and 40 for starting and ending the link, then 44
// to 56 for the four requests.
TEST_P(HeaderForwarding, ExportsPassTheContextFirstAndTheirWordsUnchanged) {
  ASSERT_EQ(Initialize(), 0);
  EXPECT_EQ(LastCall().bytePosition, 36u);  // HostInitLink
  EXPECT_EQ(LastCall().words[0], kFixtureHostContext);

  const uint32_t w[] = {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u,
                        0x55555555u, 0x66666666u, 0x77777777u};
  static const struct {
    const char* name;
    uint32_t bytePosition;
    uint32_t wordCount;
  } cases[] = {
      {"DOCKLINK_GetCaps", 44, 3},
      {"DOCKLINK_Send", 48, 7},
      {"DOCKLINK_Get", 52, 5},
      {"DOCKLINK_Setup", 56, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t result = 0;
    // No two of these exports take the same number of words, so the count is enough to choose the
    // function type. Two exports with the same count would need another key here.
    switch (c.wordCount) {
      case 3: result = Export<DocklinkGetCapsFn>(c.name)(w[0], w[1], w[2]); break;
      case 7: result = Export<DocklinkSendFn>(c.name)(w[0], w[1], w[2], w[3], w[4], w[5], w[6]); break;
      case 5: result = Export<DocklinkGetFn>(c.name)(w[0], w[1], w[2], w[3], w[4]); break;
      case 2: result = Export<DocklinkSetupFn>(c.name)(w[0], w[1]); break;
    }
    // The recorder's result includes the byte position, so GetCaps must return the base plus 44.
    // This shows that the result comes back unchanged from the right entry.
    EXPECT_EQ(result, kFixtureHostResultBase + c.bytePosition);
    FixtureHostCall call = LastCall();
    EXPECT_EQ(call.bytePosition, c.bytePosition);
    // One word more than the export was given, because the context goes first; the caller's words
    // are therefore compared one place further on.
    ASSERT_EQ(call.wordCount, c.wordCount + 1);
    EXPECT_EQ(call.words[0], kFixtureHostContext);
    for (uint32_t i = 0; i < c.wordCount; ++i) EXPECT_EQ(call.words[i + 1], w[i]) << i;
  }

  // Uninitialize hands back HostUninitLink's result and frees the library.
  setUninitResult_(9);
  EXPECT_EQ(Uninitialize(), 9);
  // The library can still be asked after the module has freed it, because host_ holds a reference
  // of its own.
  EXPECT_EQ(LastCall().bytePosition, 40u);
  EXPECT_EQ(LastCall().words[0], kFixtureHostContext);
  ExpectLoadedLibraryFreed();
  // The module joined the very instance that the test reads from, so the calls recorded above were
  // really the module's.
  EXPECT_EQ(loaded_[0].library, host_);
  ExpectNoLoadFailureBox();
}

std::string ModuleTestName(const testing::TestParamInfo<HandshakeModule>& info) {
  std::string name = info.param.fileName;
  return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(BothModules, Handshake, ::testing::ValuesIn(kModules), ModuleTestName);
// HeaderForwarding is a suite of its own and needs its own line here. It takes over the members of
// Handshake but not its tests, so those do not run again with the recording library.
INSTANTIATE_TEST_SUITE_P(BothModules, HeaderForwarding, ::testing::ValuesIn(kModules),
                         ModuleTestName);

}  // namespace

// ocrrelay.dll as the host drives it: loaded from bin/, initialised against
// hostsim with its saved definitions under HKLM, asked for capabilities,
// notified, told of SnapLinks, and uninitialised. Every case loads the
// module afresh, watches its trace through a test viewer and its boxes
// through the recorder, and ends with nothing left in the host.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "devkit/host_names.h"
#include "devkit/scoped_registry.h"
#include "devkit/scratch_files.h"
#include "hostsim/hostsim_api.h"
#include "tests/kit/caller.h"
#include "tests/kit/case_tables.h"
#include "tests/kit/hosted_link.h"
#include "tests/kit/message_box_recorder.h"
#include "tests/ocrrelay/trace_viewer.h"

namespace {

using devkit::kAnyWordProcessor;
using devkit::kAnyWordProcessorKey;
using devkit::kDeleteCommand;
using devkit::kFlagsOnlyRequest;
using devkit::kLargeIconRequest;
using devkit::kNameRequest;
using devkit::kNormalBitmapRequest;
using devkit::kSavedDefinitionsKey;
using devkit::kSelectedBitmapRequest;
using devkit::kSetupTemplateRequest;
using devkit::kSmallIconRequest;
using testkit::Caller;
using testkit::CallerTrace;
using testkit::NameOfCase;
using testkit::PrintTo;
using testkit::ServiceCalls;
using testkit::ServiceCallsAt;
using testkit::WithCases;

// Placed in an output variable before a call; finding it unchanged afterwards means that nothing
// was stored, which differs from a stored 0.
constexpr uint32_t kUntouched = 0xA5A5A5A5u;

// One saved definition; a null value is not written.
struct Definition {
  // The subkey that holds the definition's values. The struct keeps bare pointers, so the text
  // they point to must outlive it.
  const char* key;
  const char* noun;
  const char* exeName;
  // Stored as text like the others, so a case can hold something that is not a number.
  const char* dirType = nullptr;
  const char* createdBySnapLink = nullptr;
};

std::string Repeat(char c, size_t count) { return std::string(count, c); }

// Adds saved definitions, a trace viewer and leftover checks to the hosted module fixture.
// Definitions added before Initialize are read by it; those added later are reached through
// SnapLinkCreate or a restart.
class OcrRelayLifecycle : public testkit::OcrRelayTest {
 protected:
  void SetUp() override {
    OcrRelayTest::SetUp();
    // A failed ASSERT in the base class returns from the base SetUp alone, so it has to be looked
    // at here before going on.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(viewer_.valid());
  }

  // Null and empty differ here: a null field leaves the value out, while "" is written as an empty
  // string, which the EmptyNoun case depends on.
  void Add(const Definition& d, Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    if (d.noun) {
      ASSERT_TRUE(definitions_.SetString("noun", d.noun, d.key));
    }
    if (d.exeName) {
      ASSERT_TRUE(definitions_.SetString("exe_name", d.exeName, d.key));
    }
    if (d.dirType) {
      ASSERT_TRUE(definitions_.SetString("dir_type", d.dirType, d.key));
    }
    if (d.createdBySnapLink) {
      ASSERT_TRUE(definitions_.SetString("CreatedBySnapLink", d.createdBySnapLink, d.key));
    }
    // With neither a noun nor a program nothing above need have created the key, so a value is
    // written to make the definition exist.
    if (!d.noun && !d.exeName) {
      ASSERT_TRUE(definitions_.SetString("note", "empty", d.key));
    }
  }
  // The key may be a path: "Snap\\child" puts a subkey below the definition Snap.
  void AddValue(const char* key, const char* name, const char* value,
                Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    ASSERT_TRUE(definitions_.SetString(name, value, key));
  }

  // Checks the result and then that the host holds nothing of the module's, so each test that ends
  // with this call also tests the clean-up.
  void Uninitialize(Caller caller = Caller::current()) override {
    CallerTrace trace(caller);
    EXPECT_EQ(link_.Uninitialize(), 0);
    ExpectNothingLeft();
  }

  // Also used without Uninitialize after a failed initialisation, which must have cleaned up by
  // itself.
  void ExpectNothingLeft(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    HostSimLeftovers left{};
    ASSERT_TRUE(HostSim_GetLeftovers(&left));
    EXPECT_EQ(left.services, 0u);
    EXPECT_EQ(left.memoryBlocks, 0u);
    EXPECT_EQ(left.memoryBytes, 0u);
    EXPECT_EQ(HostSim_GetServiceCount(), 0u);
  }

  size_t CreateServiceCalls() { return ServiceCallsAt(kHostCreateServiceAt).size(); }

  // The trace writes a creation as two entries, "Service: <key>: " and then the outcome, so the
  // outcome is looked up one place after the key.
  void ExpectCreationTrace(const std::string& key, const std::string& outcome,
                           Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    int at = viewer_.Find("Service: " + key + ": ");
    ASSERT_GE(at, 0) << viewer_.Joined();
    // Keeps the index below in range when the key's entry is the last one received.
    ASSERT_LT(static_cast<size_t>(at) + 1, viewer_.lines().size());
    EXPECT_EQ(viewer_.lines()[at + 1], outcome);
  }

  ocrtest::TraceViewer viewer_{"ocrrelay"};
};

// ---------------------------------------------------------------------------
// Initialisation: which services exist, in which order, and the result.

struct InitCase {
  const char* name;
  // Added in this order, which need not be the order of the services.
  std::vector<Definition> definitions;
  // Deletes the whole key of saved definitions, as opposed to leaving it there without subkeys.
  bool removeTextKey;
  const char* failCreateFor;  // display name whose HostCreateService fails
  bool anyWordProcessorTaken;
  // 0 for success, also when definitions were rejected; 2 when initialisation failed.
  int result;
  // What the host holds, which can be fewer than the count line says: see AnyWordProcessorTaken.
  std::vector<std::string> services;  // in creation order, after initialisation
  const char* countLine;              // null: no count line
};

// The table adds these as beta, Alpha, gamma and expects the services as Alpha, Beta, Gamma.
const Definition kBeta{"beta", "Beta Writer", "notepad.exe"};
const Definition kAlpha{"Alpha", "Alpha Writer", "notepad.exe"};
const Definition kGamma{"gamma", "Gamma Writer", "notepad.exe"};

std::vector<Definition> LongNamedDefinitions() {
  // Six names of 200 characters need 1207 bytes as a list.
  std::vector<Definition> list;
  // Static because the definitions keep pointers into these strings, which must still be there
  // when the tests run.
  static std::string names[6];
  for (int i = 0; i < 6; ++i) {
    // The first letter runs from a to f, so the six keys differ. Each name takes 201 bytes with
    // its null; six make 1206, and one more null ends the list.
    names[i] = std::string(1, static_cast<char>('a' + i)) + Repeat('n', 199);
    list.push_back({names[i].c_str(), "Long Writer", "notepad.exe"});
  }
  return list;
}

// The Any Word Processor service appears when no definition gives a service. Rejected definitions
// still leave result 0, but an error gives 2 and no services, even though Alpha comes before the
// failing Beta. With its name taken, the Any Word Processor service is counted as 1 while the host
// has none.
const InitCase kInitCases[] = {
    {"NoTextKey", {}, true, nullptr, false, 0, {kAnyWordProcessor}, "Link created 1 services.\n"},
    {"TextKeyWithoutSubkeys", {}, false, nullptr, false, 0, {kAnyWordProcessor},
     "Link created 1 services.\n"},
    {"ThreeDefinitionsInNameOrder", {kBeta, kAlpha, kGamma}, false, nullptr, false, 0,
     {"Alpha Writer", "Beta Writer", "Gamma Writer"}, "Link created 3 services.\n"},
    {"EveryDefinitionRejected",
     {{"NoNoun", nullptr, "notepad.exe"}, {"NoExe", "No Exe", nullptr}}, false, nullptr, false, 0,
     {kAnyWordProcessor}, "Link created 1 services.\n"},
    {"NamesOverflowTheList", LongNamedDefinitions(), false, nullptr, false, 0, {kAnyWordProcessor},
     "Link created 1 services.\n"},
    {"OneDefinitionEndsInError", {kBeta, kAlpha, kGamma}, false, "Beta Writer", false, 2, {},
     nullptr},
    {"AnyWordProcessorTaken", {}, false, nullptr, true, 0, {}, "Link created 1 services.\n"},
};

using Initialisation = WithCases<OcrRelayLifecycle, InitCase>;

TEST_P(Initialisation, CreatesTheServicesOfItsDefinitions) {
  const InitCase& c = GetParam();
  // Definitions, refusals and taken names must all be in place before Initialize, which reads the
  // definitions and creates the services in one go.
  for (const Definition& d : c.definitions) Add(d);
  if (c.removeTextKey) devkit::DeleteKeyTree(HKEY_LOCAL_MACHINE, kSavedDefinitionsKey);
  if (c.failCreateFor) HostSim_FailCreateServiceNamed(c.failCreateFor);
  if (c.anyWordProcessorTaken) HostSim_AddTakenName(kAnyWordProcessor);

  ASSERT_EQ(Initialize(), c.result) << viewer_.Joined();
  EXPECT_EQ(ServiceNames(), c.services);
  if (c.countLine) {
    EXPECT_TRUE(viewer_.Contains(c.countLine)) << viewer_.Joined();
    EXPECT_TRUE(viewer_.Contains("Link initialized successfully.\n"));
  }
  if (c.result == 0) {
    // The two outcome lines exclude each other, so each branch also checks that the other line is
    // absent.
    EXPECT_FALSE(viewer_.Contains("Link failed to initialize.\n"));
    Uninitialize();
    EXPECT_GE(viewer_.closings(), 1);
  } else {
    // Everything made so far was destroyed again.
    EXPECT_TRUE(viewer_.Contains("Link failed to initialize.\n"));
    EXPECT_FALSE(viewer_.Contains("Link initialized successfully.\n"));
    // No Uninitialize here: a failed initialisation has to leave the host empty without it.
    ExpectNothingLeft();
  }
}

INSTANTIATE_TEST_SUITE_P(OcrRelay, Initialisation, ::testing::ValuesIn(kInitCases), NameOfCase());

// A SnapLink notifies the host about the service at the head of the module's list. With three
// definitions that must be Gamma, created last.
TEST_F(OcrRelayLifecycle, ServiceListHeadIsTheLastCreatedService) {
  for (const Definition& d : {kBeta, kAlpha, kGamma}) Add(d);
  ASSERT_EQ(Initialize(), 0);
  // With delivery off the host just records the call, so its arguments can be read and "later" is
  // never created.
  HostSim_SetNotifyDelivery(0);
  SnapLinkCreate("later");
  ASSERT_EQ(HostSim_GetNotifyCallCount(), 1u);
  HostSimNotifyCall call{};
  HostSim_GetNotifyCall(0, &call);
  EXPECT_EQ(call.serviceHandle, ServiceNamed("Gamma Writer"));
  EXPECT_EQ(call.word, 0u);
}

TEST_F(OcrRelayLifecycle, AnyWordProcessorTakenKeepsARecordWithoutHostService) {
  HostSim_AddTakenName(kAnyWordProcessor);
  ASSERT_EQ(Initialize(), 0);
  // Initialisation succeeds although the host has no service at all.
  EXPECT_EQ(HostSim_GetServiceCount(), 0u);
  ExpectCreationTrace(kAnyWordProcessorKey, "Not created: Duplicate Service.\n");
  ASSERT_EQ(link_.boxes().boxes().size(), 1u);
  EXPECT_EQ(link_.boxes().boxes()[0].caption, "Any Word Processor Link Problem");
  EXPECT_EQ(link_.boxes().boxes()[0].text,
            "Cannot create a link because specified link name is already in use");
  // The record is the head: a SnapLink asks the host about its (absent) service.
  HostSim_SetNotifyDelivery(0);
  SnapLinkCreate("later");
  // An empty list would have given no notification, so the single call shows that the record was
  // kept.
  EXPECT_EQ(HostSim_GetNotifyCallCount(), 1u);
}

struct RefusalCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*configure)();
};

// Each entry takes away one thing the module asks of the host and leaves the rest as the fixture
// set it up.
const RefusalCase kRefusals[] = {
    {"VersionRefused", [] { HostSim_SetVersionAccepted(10240, 0); }},
    {"NoOcrPackageList", [] { HostSim_SetOcrPackages(nullptr); }},
    {"NoFeature2", [] { HostSim_SetFeature(2, 0); }},
};

// Each refusal needs a fresh module.
using HostRefusal = WithCases<OcrRelayLifecycle, RefusalCase>;

// The saved definition would give a service if the module got that far, so zero creation calls
// shows that the refusal is noticed earlier.
TEST_P(HostRefusal, FailsInitialisationBeforeAnyService) {
  const RefusalCase& c = GetParam();
  Add(kAlpha);
  // Runs after SetUp has prepared the host and before Initialize asks it.
  c.configure();
  EXPECT_EQ(Initialize(), 2);
  EXPECT_EQ(CreateServiceCalls(), 0u);
  EXPECT_TRUE(viewer_.Contains("Link failed to initialize.\n")) << viewer_.Joined();
  EXPECT_FALSE(viewer_.Joined().find("Link created") != std::string::npos);
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(OcrRelay, HostRefusal, ::testing::ValuesIn(kRefusals), NameOfCase());

// ---------------------------------------------------------------------------
// Creation results of one saved definition and their trace lines.

struct CreationCase {
  const char* name;
  Definition definition;
  // For settings that Definition has no field for.
  const char* extraValue;  // a further value name and its text, or null
  const char* extraText;
  int result;
  const char* outcome;  // the line after "Service: <key>: "
};

// Must be defined above the table, which takes a pointer to its characters while it is being
// initialised.
const std::string kLongKey = Repeat('k', 210);

// Each result is 0, because a definition that is turned down does not fail initialisation; only
// the trace tells why. The text "abc" for dir_type is reported as 0, and an empty noun counts as a
// missing one.
const CreationCase kCreationCases[] = {
    {"Created", {"Plain", "Plain Writer", "notepad.exe"}, nullptr, nullptr, 0,
     "Created successfully.\n"},
    {"MissingNoun", {"NoNoun", nullptr, "notepad.exe"}, nullptr, nullptr, 0,
     "Not created: Missing Noun setting.\n"},
    {"EmptyNoun", {"EmptyNoun", "", "notepad.exe"}, nullptr, nullptr, 0,
     "Not created: Missing Noun setting.\n"},
    {"MissingExeName", {"NoExe", "No Exe", nullptr}, nullptr, nullptr, 0,
     "Not created: Missing ExeName setting.\n"},
    {"DirTypeNotANumber", {"Abc", "Abc Writer", "notepad.exe", "abc"}, nullptr, nullptr, 0,
     "Not created: Undefined dir_type 0.\n"},
    // Without "dir_type" the program is looked for on the search path.
    {"DirTypeMissing", {"NoDir", "NoDir Writer", "alive_no_such_wp.exe"}, nullptr, nullptr, 0,
     "Not created: \"alive_no_such_wp.exe\" not found in searchpath.\n"},
    {"NameTooLong", {kLongKey.c_str(), "Long Writer", "notepad.exe"}, nullptr, nullptr, 0,
     "Not created: Definition name too long.\n"},
};

using Creation = WithCases<OcrRelayLifecycle, CreationCase>;

// Relies on the outcome being the very next trace entry after the one with the key.
TEST_P(Creation, TracesItsResult) {
  const CreationCase& c = GetParam();
  Add(c.definition);
  if (c.extraValue) AddValue(c.definition.key, c.extraValue, c.extraText);
  ASSERT_EQ(Initialize(), c.result) << viewer_.Joined();
  // The key is cut with the trace line buffer's 127 characters.
  std::string key = std::string("Service: ") + c.definition.key + ": ";
  // For the 210-character key the full text has 9 + 210 + 2 = 221 characters. Cut to 127, it keeps
  // "Service: " and 118 of the k's, and loses the closing colon.
  if (key.size() > 127) key.resize(127);
  int at = viewer_.Find(key);
  ASSERT_GE(at, 0) << viewer_.Joined();
  EXPECT_EQ(viewer_.lines()[at + 1], c.outcome);
}

INSTANTIATE_TEST_SUITE_P(OcrRelay, Creation, ::testing::ValuesIn(kCreationCases), NameOfCase());

// The definition names a section and a key but no ini file of its own. The directory stored in
// win.ini turns up in the trace joined with the program name, which shows where it was read from.
TEST_F(OcrRelayLifecycle, PrivateIniMissingReadsWinIni) {
  devkit::ScopedWinIniEntry entry("AliveWinIniSection", "AliveDir");
  // The directory must not exist: the failed search is what makes the module trace the full path.
  ASSERT_TRUE(entry.Set("C:\\alive-no-such-dir"));
  Add({"NoIni", "NoIni Writer", "wp.exe", "2"});
  AddValue("NoIni", "ini_section", "AliveWinIniSection");
  AddValue("NoIni", "ini_dir_key", "AliveDir");
  ASSERT_EQ(Initialize(), 0);
  ExpectCreationTrace("NoIni",
                      "Not created: Unable to locate app: \"C:\\alive-no-such-dir\\wp.exe\".\n");
}

// A failing host call is an error and not a rejection: the result is 2, where a rejected
// definition would give 0 and let the remaining services be made.
TEST_F(OcrRelayLifecycle, CreateServiceFailureIsACreationError) {
  Add(kAlpha);
  HostSim_FailCreateServiceNamed("Alpha Writer");
  EXPECT_EQ(Initialize(), 2);
  ExpectCreationTrace("Alpha", "Creation error: CreateService() failed.\n");
  // The Any Word Processor service is not tried after an error.
  EXPECT_EQ(viewer_.Find("Service: _AnyWP: "), -1);
  ExpectNothingLeft();
}

TEST_F(OcrRelayLifecycle, FailedStringAllocationIsACreationError) {
  Add(kAlpha);
  // Set just before Initialize, so the allocation that fails is one the module makes there.
  HostSim_FailAllocations(1, 1);
  EXPECT_EQ(Initialize(), 2);
  ExpectCreationTrace("Alpha", "Creation error: Mem Alloc Failed.\n");
  ExpectNothingLeft();
}

struct AnyWordProcessorProgramCase {
  const char* name;
  // Stored in the host's settings under the service's key, not among the saved definitions.
  const char* setting;  // null: none stored
  const char* line;
};

const AnyWordProcessorProgramCase kAnyWordProcessorProgramCases[] = {
    {"stored", "C:\\tools\\wp.exe", "WP app = \"C:\\tools\\wp.exe\"; "},
    {"none", nullptr, "WP app = \"\"; "},  // accepted empty; the send asks for the page
};

using AnyWordProcessorProgram = WithCases<OcrRelayLifecycle, AnyWordProcessorProgramCase>;

// Three trace entries must follow each other: the program, the service's key and the result. An
// empty program is accepted and still gives a service.
TEST_P(AnyWordProcessorProgram, IsTraced) {
  const AnyWordProcessorProgramCase& c = GetParam();
  if (c.setting) HostSim_SetSettingString(kAnyWordProcessorKey, "WordProcessor", c.setting);
  ASSERT_EQ(Initialize(), 0);
  int at = viewer_.Find(c.line);
  ASSERT_GE(at, 0) << viewer_.Joined();
  EXPECT_EQ(viewer_.lines()[at + 1], "Service: _AnyWP: ");
  EXPECT_EQ(viewer_.lines()[at + 2], "Created successfully.\n");
  Uninitialize();
}

INSTANTIATE_TEST_SUITE_P(OcrRelay, AnyWordProcessorProgram,
                         ::testing::ValuesIn(kAnyWordProcessorProgramCases), NameOfCase());

// A name the host already has rejects one definition and shows a warning, but initialisation goes
// on. As Beta was created, the Any Word Processor service does not appear.
TEST_F(OcrRelayLifecycle, TakenNameShowsTheLinkWarning) {
  Add(kAlpha);
  Add(kBeta);
  HostSim_AddTakenName("Alpha Writer");
  ASSERT_EQ(Initialize(), 0);
  EXPECT_EQ(ServiceNames(), std::vector<std::string>{"Beta Writer"});
  ExpectCreationTrace("Alpha", "Not created: Duplicate Service.\n");
  // Stops the test on failure, because the first box is read next.
  ASSERT_EQ(link_.boxes().boxes().size(), 1u);
  const testkit::RecordedBox& box = link_.boxes().boxes()[0];
  EXPECT_EQ(box.owner, HostSim_GetMainWindow());
  EXPECT_EQ(box.caption, "Alpha Writer Link Problem");
  EXPECT_EQ(box.text, "Cannot create a link because specified link name is already in use");
  EXPECT_EQ(box.style, static_cast<UINT>(MB_TASKMODAL | MB_ICONEXCLAMATION | MB_OK));
}

struct SnapLinkDeleteCommandCase {
  const char* name;
  // Text of the saved value; null means that it is not written, which must act like "0".
  const char* createdBySnapLink;
  bool feature5;
  bool hasCommand;
};

// The command needs both the value "1" and feature 5; each of the other three rows lacks one of
// them.
const SnapLinkDeleteCommandCase kSnapLinkDeleteCommandCases[] = {
    {"SnapLinkWithFeature", "1", true, true},
    {"SnapLinkWithoutFeature", "1", false, false},
    {"SavedLinkWithFeature", "0", true, false},
    {"SavedLinkWithoutValue", nullptr, true, false},
};

using DeleteCommandOfASnapLink = WithCases<OcrRelayLifecycle, SnapLinkDeleteCommandCase>;

TEST_P(DeleteCommandOfASnapLink, IsOnlyThereWithFeature5) {
  const SnapLinkDeleteCommandCase& c = GetParam();
  // Set before Initialize, since the menu examined below was built during it.
  HostSim_SetFeature(5, c.feature5 ? 1 : 0);
  // The case name serves as both key and noun, so the service can be found by it.
  Add({c.name, c.name, "notepad.exe", nullptr, c.createdBySnapLink});
  ASSERT_EQ(Initialize(), 0);
  HostSimService service{};
  ASSERT_TRUE(HostSim_FindService(ServiceNamed(c.name), &service));
  EXPECT_EQ(service.active, 1u);
  char label[64] = {};
  // A service without a menu counts as having no command. GetMenuStringA returns the length of the
  // label, and 0 when the menu has no such item.
  int found = service.menu ? GetMenuStringA(service.menu, kDeleteCommand, label, sizeof(label),
                                            MF_BYCOMMAND)
                           : 0;
  EXPECT_EQ(found > 0, c.hasCommand);
  if (c.hasCommand) {
    EXPECT_STREQ(label, "Delete this SnapLink");
  }
  Uninitialize();
}

INSTANTIATE_TEST_SUITE_P(OcrRelay, DeleteCommandOfASnapLink,
                         ::testing::ValuesIn(kSnapLinkDeleteCommandCases), NameOfCase());

// ---------------------------------------------------------------------------
// Capabilities through DOCKLINK_GetCaps.

struct CapsCase {
  uint32_t request;
  // Whether the call writes to its output. The return value carries the flags and is the same for
  // each request of a table.
  bool storesSomething;
};

// The flags are 0xD925 for each request, known or not. What differs is the output, which stays
// untouched for the bitmap requests and for numbers that name nothing.
TEST_F(OcrRelayLifecycle, AnyWordProcessorAnswersEveryRequest) {
  ASSERT_EQ(Initialize(), 0);
  uint32_t handle = ServiceNamed(kAnyWordProcessor);
  ASSERT_NE(handle, 0u);
  // Besides the requests a host makes: 0, 32 and 0x40, which name nothing
  // the service answers.
  static const CapsCase cases[] = {
      {kNameRequest, true},         {kNormalBitmapRequest, false}, {kSelectedBitmapRequest, false},
      {kSetupTemplateRequest, true}, {kSmallIconRequest, true},    {kLargeIconRequest, true},
      {0, false},                   {32, false},                   {kFlagsOnlyRequest, false},
      {0x40, false}};
  for (const CapsCase& c : cases) {
    SCOPED_TRACE(c.request);
    // Filled anew for each request, so a value left by the one before cannot pass for an answer.
    uint32_t out = kUntouched;
    EXPECT_EQ(GetCaps(handle, c.request, &out), 0xD925u);
    EXPECT_EQ(out != kUntouched, c.storesSomething);
    if (c.request == kNameRequest) {
      // The answer is an address held in 32 bits; going through uintptr_t gives it the width of a
      // pointer before the cast.
      EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<uintptr_t>(out)), kAnyWordProcessor);
    }
    if (c.request == kSetupTemplateRequest) {
      EXPECT_EQ(out, 104u);
    }
    if (c.request == kSmallIconRequest || c.request == kLargeIconRequest) {
      EXPECT_NE(out, 0u);
      ICONINFO info{};
      ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(static_cast<uintptr_t>(out)), &info));
      BITMAP bitmap{};
      // An icon without colour has no colour bitmap, and the mask is measured instead. Just the
      // width is compared, because such a mask is twice as high as the icon.
      GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
      EXPECT_EQ(bitmap.bmWidth, c.request == kSmallIconRequest ? 16 : 32);
      // GetIconInfo makes new bitmaps for its caller, who has to delete both.
      if (info.hbmColor) DeleteObject(info.hbmColor);
      if (info.hbmMask) DeleteObject(info.hbmMask);
      DestroyIcon(reinterpret_cast<HICON>(static_cast<uintptr_t>(out)));
    }
  }
}

// With the setting at 0 the answer is 0xD925 less 0x20, which is 0xD905, and a request for flags
// alone still stores nothing.
TEST_F(OcrRelayLifecycle, DisplayIconSettingClearsFlag0x20) {
  HostSim_SetSettingInt(kAnyWordProcessorKey, "DisplayIcon", 0);
  ASSERT_EQ(Initialize(), 0);
  uint32_t out = kUntouched;
  EXPECT_EQ(GetCaps(ServiceNamed(kAnyWordProcessor), kFlagsOnlyRequest, &out), 0xD905u);
  EXPECT_EQ(out, kUntouched);
}

// A 1 by 1 pixel, 24-bit .bmp file.
std::string TinyBitmap() {
  // 14 bytes of file header, 40 of information header and 4 for the one row: 3 bytes of pixel
  // padded to a multiple of 4. Fields not set below stay 0.
  std::string bytes(58, '\0');
  // Writes the lowest byte first, as the format wants: 58 becomes 3A 00 00 00.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, 58);
  // The bits start after both headers, at 14 + 40 = 54.
  put32(10, 54);
  put32(14, 40);  // information header size
  put32(18, 1);   // width
  put32(22, 1);   // height
  bytes[26] = 1;  // planes
  // Bits per pixel, a 16-bit field whose high byte is already 0.
  bytes[28] = 24;
  return bytes;
}

// With both bitmaps present the flags change from 0xD925 to 0xC13D, and the two bitmap requests
// now store something.
TEST_F(OcrRelayLifecycle, StateBitmapPairAnswersWithBitmapFlags) {
  devkit::ScratchDirectory scratch;
  std::string normal = scratch.WriteFile("normal.bmp", TinyBitmap());
  std::string selected = scratch.WriteFile("selected.bmp", TinyBitmap());
  Add({"Pair", "Pair Writer", "notepad.exe"});
  AddValue("Pair", "icon_normal", normal.c_str());
  AddValue("Pair", "icon_selected", selected.c_str());
  ASSERT_EQ(Initialize(), 0);
  uint32_t handle = ServiceNamed("Pair Writer");
  static const CapsCase cases[] = {{kNormalBitmapRequest, true},
                                   {kSelectedBitmapRequest, true},
                                   {kSetupTemplateRequest, true},
                                   {kSmallIconRequest, true},
                                   {kLargeIconRequest, true}};
  for (const CapsCase& c : cases) {
    SCOPED_TRACE(c.request);
    uint32_t out = kUntouched;
    EXPECT_EQ(GetCaps(handle, c.request, &out), 0xC13Du);
    // Two checks, because an untouched output and a stored 0 are different failures.
    EXPECT_NE(out, kUntouched);
    EXPECT_NE(out, 0u);
    if (c.request == kSetupTemplateRequest) {
      EXPECT_EQ(out, 103u);
    }
    // The same 32 bits are a memory block, an icon or a plain number, depending on the request.
    // Each kind is released in its own way below, and the template number not at all.
    HANDLE given = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(out));
    if (c.request == kNormalBitmapRequest || c.request == kSelectedBitmapRequest) {
      // The host's now: a block still locked.
      GlobalUnlock(given);
      GlobalFree(given);
    }
    // Holds as long as the two icon requests have the highest values in this table; a handle of
    // another kind must not reach DestroyIcon.
    if (c.request >= kSmallIconRequest) DestroyIcon(static_cast<HICON>(given));
  }
  // A bitmap file gone since the service was made, without a fallback
  // resource 114: 0 is stored, and the flag stays set.
  ASSERT_TRUE(DeleteFileA(normal.c_str()));
  uint32_t out = kUntouched;
  // The changed answer shows that the file is read at each request and not kept from the service's
  // creation.
  EXPECT_EQ(GetCaps(handle, kNormalBitmapRequest, &out), 0xC13Du);
  EXPECT_EQ(out, 0u);
}

// One bitmap file exists and the other does not, so the pair is not used. The flags are those of a
// service with the default icon, and the bitmap request stores nothing.
TEST_F(OcrRelayLifecycle, UnequalBitmapKindsFallBackToTheDefaultIcon) {
  Add({"Odd", "Odd Writer", "notepad.exe"});
  devkit::ScratchDirectory scratch;
  AddValue("Odd", "icon_normal", scratch.WriteFile("normal.bmp", TinyBitmap()).c_str());
  AddValue("Odd", "icon_selected", "C:\\alive\\missing.bmp");
  ASSERT_EQ(Initialize(), 0);
  uint32_t out = kUntouched;
  EXPECT_EQ(GetCaps(ServiceNamed("Odd Writer"), kNormalBitmapRequest, &out), 0xD925u);
  EXPECT_EQ(out, kUntouched);
}

// ---------------------------------------------------------------------------
// SnapLinks: creation through a notification, and deletion.

TEST_F(OcrRelayLifecycle, SnapLinkIsCreatedAtTheNextNotificationOnly) {
  Add(kAlpha);
  ASSERT_EQ(Initialize(), 0);
  // Written after Initialize, so the module has not seen it and can learn of it only through
  // SnapLinkCreate.
  Add({"Snap", "Snap Writer", "notepad.exe", nullptr, "1"});
  // Without this the host would answer at once and create the service inside the call, as the next
  // test shows.
  HostSim_SetNotifyDelivery(0);
  SnapLinkCreate("Snap");
  EXPECT_EQ(ServiceNames(), std::vector<std::string>{"Alpha Writer"});
  // Any code of any service delivers it.
  Notify(ServiceNamed("Alpha Writer"), 7);
  EXPECT_EQ(ServiceNames(), (std::vector<std::string>{"Alpha Writer", "Snap Writer"}));
  ExpectCreationTrace("Snap", "Created successfully.\n");
  // Pending is cleared: a later notification creates nothing more.
  Notify(ServiceNamed("Alpha Writer"), 7);
  // Still Alpha and Snap: the second notification found nothing pending.
  EXPECT_EQ(HostSim_GetServiceCount(), 2u);
}

// Delivery is left on, so the host's notification comes back while SnapLinkCreate is still
// running. No Notify is needed.
TEST_F(OcrRelayLifecycle, SnapLinkNotifiesAndCreatesWithinTheHostsCall) {
  Add(kAlpha);
  ASSERT_EQ(Initialize(), 0);
  Add({"Snap", "Snap Writer", "notepad.exe", nullptr, "1"});
  SnapLinkCreate("Snap");
  EXPECT_EQ(ServiceNames(), (std::vector<std::string>{"Alpha Writer", "Snap Writer"}));
}

// There is room for one pending name. Both calls notify the host, but First is overwritten and
// just Second is created.
TEST_F(OcrRelayLifecycle, SecondSnapLinkBeforeANotificationReplacesTheFirst) {
  Add(kAlpha);
  ASSERT_EQ(Initialize(), 0);
  Add({"First", "First Writer", "notepad.exe"});
  Add({"Second", "Second Writer", "notepad.exe"});
  HostSim_SetNotifyDelivery(0);
  SnapLinkCreate("First");
  SnapLinkCreate("Second");
  EXPECT_EQ(HostSim_GetNotifyCallCount(), 2u);
  Notify(ServiceNamed("Alpha Writer"), devkit::kWatchNotification);
  EXPECT_EQ(ServiceNames(), (std::vector<std::string>{"Alpha Writer", "Second Writer"}));
}

TEST_F(OcrRelayLifecycle, OverlongSnapLinkNameIsRefusedAndKeepsThePendingName) {
  Add(kAlpha);
  ASSERT_EQ(Initialize(), 0);
  Add({"Second", "Second Writer", "notepad.exe"});
  HostSim_SetNotifyDelivery(0);
  SnapLinkCreate("Second");
  // The limits on both sides: 255 characters are taken, 256 refused.
  std::string longest = Repeat('x', 255);
  std::string overlong = Repeat('y', 256);
  EXPECT_EQ(SnapLinkCreate(overlong.c_str()), 0);
  // Still the one call from "Second": a refused name does not notify the host.
  EXPECT_EQ(HostSim_GetNotifyCallCount(), 1u);
  Notify(ServiceNamed("Alpha Writer"), 1);
  // The refusal left the earlier name pending, so this notification creates it.
  EXPECT_EQ(ServiceNames(), (std::vector<std::string>{"Alpha Writer", "Second Writer"}));
  // 255 characters are taken (and rejected later for their key path).
  EXPECT_NE(SnapLinkCreate(longest.c_str()), 0);
  Notify(ServiceNamed("Alpha Writer"), 1);
  EXPECT_TRUE(viewer_.Contains("Not created: Definition name too long.\n"));
}

// The pending name must not outlive Uninitialize. If it did, the notification after the restart
// would create Snap a second time, and the host would report its name as taken.
TEST_F(OcrRelayLifecycle, SnapLinkStillPendingAtShutDownIsNotCreatedTwiceAfterARestart) {
  Add(kAlpha);
  ASSERT_EQ(Initialize(), 0);
  Add({"Snap", "Snap Writer", "notepad.exe", nullptr, "1"});
  HostSim_SetNotifyDelivery(0);
  SnapLinkCreate("Snap");
  Uninitialize();
  // Delivery goes back on for the second run, where the test sends the notification itself.
  HostSim_SetNotifyDelivery(1);
  ASSERT_EQ(Initialize(), 0);  // reads "Snap" with the other definitions
  Notify(ServiceNamed("Alpha Writer"), 7);
  EXPECT_EQ(ServiceNames(), (std::vector<std::string>{"Alpha Writer", "Snap Writer"}));
  EXPECT_TRUE(link_.boxes().boxes().empty());  // no "name already in use" warning
}

// The name has no key, so creation ends at the first missing setting. The failure goes to the
// trace alone, without a box, and Alpha stays as it was.
TEST_F(OcrRelayLifecycle, PendingSnapLinkThatFailsIsDropped) {
  Add(kAlpha);
  ASSERT_EQ(Initialize(), 0);
  SnapLinkCreate("NotThere");
  ExpectCreationTrace("NotThere", "Not created: Missing Noun setting.\n");
  EXPECT_TRUE(link_.boxes().boxes().empty());
  EXPECT_EQ(ServiceNames(), std::vector<std::string>{"Alpha Writer"});
}

struct DeleteCase {
  const char* name;
  int answer;
  bool keyHasSubkey;  // RegDeleteKeyA cannot remove it
  // Whether the service goes, which depends on the answer and not on the key.
  bool removed;
};

// In the last row the service is removed although its key has to stay.
const DeleteCase kDeleteCases[] = {
    {"AnswerNo", IDNO, false, false},
    {"AnswerYes", IDYES, false, true},
    {"AnswerYesKeyNotDeletable", IDYES, true, true},
};

using SnapLinkDeletion = WithCases<OcrRelayLifecycle, DeleteCase>;

TEST_P(SnapLinkDeletion, AsksAndRemoves) {
  const DeleteCase& c = GetParam();
  Add(kAlpha);
  Add({"Snap", "Snap Writer", "notepad.exe", nullptr, "1"});
  // RegDeleteKeyA refuses a key that has subkeys, so the child makes the deletion fail.
  if (c.keyHasSubkey) AddValue("Snap\\child", "x", "y");
  ASSERT_EQ(Initialize(), 0);
  uint32_t handle = ServiceNamed("Snap Writer");
  // Must be set before Notify, because the box is answered while that call runs.
  link_.boxes().Answer(c.answer);
  Notify(handle, kDeleteCommand);
  ASSERT_EQ(link_.boxes().boxes().size(), 1u);
  const testkit::RecordedBox& box = link_.boxes().boxes()[0];
  EXPECT_EQ(box.owner, HostSim_GetMainWindow());
  EXPECT_EQ(box.caption, "Docklyn SnapLink");
  EXPECT_EQ(box.text, "Do you want to delete this link to\nSnap Writer?");
  // The second button is No, so pressing Enter by mistake deletes nothing.
  EXPECT_EQ(box.style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
  HostSimService service{};
  // HostSim_FindService returns 0 for a handle it no longer knows.
  EXPECT_EQ(HostSim_FindService(handle, &service) == 0, c.removed);
  bool keyGone =
      !devkit::KeyExists(HKEY_LOCAL_MACHINE, std::string(kSavedDefinitionsKey) + "\\Snap");
  // The key goes when the service was removed and there was no child: true for AnswerYes and false
  // in the other two rows.
  EXPECT_EQ(keyGone, c.removed && !c.keyHasSubkey);
  EXPECT_NE(ServiceNamed("Alpha Writer"), 0u);
  Uninitialize();
}

INSTANTIATE_TEST_SUITE_P(OcrRelay, SnapLinkDeletion, ::testing::ValuesIn(kDeleteCases),
                         NameOfCase());

// The Any Word Processor service keeps its settings under "_AnyWP"; a
// definition of that name that gave no link must survive a delete command
// sent for the service.
TEST_F(OcrRelayLifecycle, DeleteCommandForAnyWordProcessorDeletesNothing) {
  // Has no program and is therefore rejected, so the service of its own accord takes the same key
  // name.
  Add({kAnyWordProcessorKey, "Broken", nullptr});
  ASSERT_EQ(Initialize(), 0);
  uint32_t handle = ServiceNamed("Any Word Processor");
  ASSERT_NE(handle, 0u);
  // Were a box to appear, it would be answered with Yes, so the key could not survive merely
  // because of a No.
  link_.boxes().Answer(IDYES);
  Notify(handle, kDeleteCommand);
  EXPECT_TRUE(link_.boxes().boxes().empty());
  HostSimService service{};
  EXPECT_NE(HostSim_FindService(handle, &service), 0);
  EXPECT_TRUE(devkit::KeyExists(HKEY_LOCAL_MACHINE,
                                std::string(kSavedDefinitionsKey) + "\\" + kAnyWordProcessorKey));
  Uninitialize();
}

TEST_F(OcrRelayLifecycle, SnapLinkWithEmptyListWaitsWithoutNotification) {
  Add({"Snap", "Snap Writer", "notepad.exe", nullptr, "1"});
  ASSERT_EQ(Initialize(), 0);
  // Deletes the one service there is, which leaves the module's list empty.
  link_.boxes().Answer(IDYES);
  Notify(ServiceNamed("Snap Writer"), kDeleteCommand);
  ASSERT_EQ(HostSim_GetServiceCount(), 0u);
  // Counted after the deletion, so just the calls made by SnapLinkCreate could raise it.
  uint32_t notifications = HostSim_GetNotifyCallCount();
  Add({"Next", "Next Writer", "notepad.exe"});
  SnapLinkCreate("Next");
  // A notification needs a service to name, and the list has none. The name waits, and no service
  // is created.
  EXPECT_EQ(HostSim_GetNotifyCallCount(), notifications);
  EXPECT_EQ(HostSim_GetServiceCount(), 0u);
}

}  // namespace

// dllink.exe run as a real process against scratch definitions: ocrrelay's
// under HKLM (the key kept and put back as it was) and profrelay's in the
// prefix's own VEVAZAZ.INI (kept and put back byte for byte). The verdicts
// are compared with what both modules create when hostsim loads them on
// the same definitions.
#include "tests/kit/caller.h"
#include "tests/tools/dllink/dllink_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "devkit/paths.h"
#include "devkit/scoped_registry.h"
#include "devkit/scratch_files.h"
#include "dl_version.h"
#include "frame/trace.h"
#include "frame/unique_handle.h"
#include "tests/kit/code_page_names.h"
#include "hostsim/hostsim_api.h"
#include "ocrrelay/link_service.h"
#include "profrelay/link_service.h"
#include "tests/kit/hosted_link.h"

namespace dllinktest {
namespace {

using testkit::Caller;
using testkit::CallerTrace;

using devkit::kHostProfile;
using devkit::kLinkListSection;
// Stands in definitions that must fail on the program search, and again in the message expected
// for them, so the two can't drift apart.
constexpr char kAbsentProgram[] = "dllink-absent.exe";
// The exit codes the tests expect: 0 when the command did its work and no definition or store has
// a problem, 1 when some definition gives no link or a store can't be used, 2 when the command
// itself is refused.
constexpr int kAllWork = 0;
constexpr int kSomeFail = 1;
constexpr int kBadUsage = 2;

using Values = std::vector<std::pair<const char*, std::string>>;

// One definition and the verdict line dllink must give for it.
struct DefinitionCase {
  // A key name under ocrrelay's definitions or a section name in the profile file, depending on
  // the store it is added to.
  std::string name;
  Values values;
  // The verdict word and the text after it, in the form SplitVerdictLine takes them from a line of
  // list.
  const char* verdict;
  std::string detail;
};

// One definition per verdict, for either module. Names sort as listed, so
// ocrrelay reads them in this order too, and the first "Pad" keeps its noun.
std::vector<DefinitionCase> VerdictCases(bool profrelay) {
  std::string notFound = "\"";
  notFound += kAbsentProgram;
  notFound += "\" not found in searchpath";
  // Two of these are created, A_Made and H_DefaultIcon; CreatedLinesAreTheServicesTheModulesCreate
  // counts on that number. "PAD" collides with "Pad" because link names are compared without
  // regard to case, and it loses because it is read second.
  std::vector<DefinitionCase> cases = {
      {"A_Made",
       {{"noun", "Pad"}, {"exe_name", "notepad.exe"}, {"icon", "201"}, {"CreatedBySnapLink", "1"}},
       "created",
       R"(noun "Pad"  program "notepad.exe"  icon resource 201  user-made yes)"},
      {"B_SameNoun",
       {{"noun", "PAD"}, {"exe_name", "notepad.exe"}},
       "not created",
       "Duplicate Service"},
      {"C_NoNoun", {{"exe_name", "notepad.exe"}}, "not created", "Missing Noun setting"},
      {"D_NoExe", {{"noun", "D"}}, "not created", "Missing ExeName setting"},
      {"E_DirType",
       {{"noun", "E"}, {"exe_name", "notepad.exe"}, {"dir_type", "6"}},
       "not created",
       "Undefined dir_type 6"},
      {"F_NotFound", {{"noun", "F"}, {"exe_name", kAbsentProgram}}, "not created", notFound},
      {"G_NoSection",
       {{"noun", "G"}, {"exe_name", "notepad.exe"}, {"dir_type", "2"}},
       "not created",
       R"(Missing "ini_section" setting)"},
      {"H_DefaultIcon",
       {{"noun", "H"}, {"exe_name", "notepad.exe"}, {"icon", "no such icon"}},
       "created",
       R"x(noun "H"  program "notepad.exe"  icon resource 200 (default)  user-made no)x"},
  };
  // Only ocrrelay builds a registry path from the name, so the case has no counterpart for
  // profrelay.
  if (!profrelay) {
    // A name whose key path does not fit the module's 255 bytes.
    cases.push_back({std::string(205, 'x'),
                     {{"noun", "Long"}, {"exe_name", "notepad.exe"}},
                     "not created",
                     "Definition name too long"});
  }
  return cases;
}

// The verdict word and what follows it on a definition's line.
std::pair<std::string, std::string> SplitVerdictLine(const std::string& line,
                                                     const std::string& name) {
  // Cuts the two leading blanks and the name: from "  Pad   created  x" with the name "Pad", 5
  // characters go. The min keeps substr from throwing on a line shorter than that.
  std::string rest = line.substr(std::min(line.size(), name.size() + 2));
  // On a line of blanks only, find_first_not_of gives npos and erase clears the whole text.
  rest.erase(0, rest.find_first_not_of(' '));
  // Each word must stand at the very start, so "created" does not match inside "not created".
  for (const char* word : {"not created", "creation error", "created"}) {
    if (rest.rfind(word, 0) == 0) {
      std::string detail = rest.substr(strlen(word));
      detail.erase(0, detail.find_first_not_of(' '));
      return {word, detail};
    }
  }
  // No known word: the whole rest is handed back, so a failed comparison shows what dllink
  // printed.
  return {"", rest};
}

// The stores of both modules' definitions, each put back as it was when the
// test ends: ocrrelay's key under HKLM and profrelay's VEVAZAZ.INI.
class DefinitionStores {
 protected:
  // The body runs before the members are destroyed, so the cache is flushed before hostProfile_
  // puts the file back. The destructor is protected because the class serves only as a base.
  ~DefinitionStores() {
    // The profile cache must not keep the file open past the test.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
  }

  // The ASSERT macros here end this helper, not the test that called it; a failure is recorded and
  // the test goes on. The caller is passed along so that the trace can name the line in the test.
  void AddRegistryDefinition(const std::string& name, const Values& values,
                             Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    UniqueKey key;
    std::string path = devkit::kSavedDefinitionsKey;
    path += '\\';
    path += name;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, key.put(), nullptr),
              ERROR_SUCCESS)
        << name;
    for (const auto& [value, text] : values) {
      // The length counts the closing zero, which belongs to the data of a REG_SZ value.
      ASSERT_EQ(
          RegSetValueExA(key.get(), value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1)),
          ERROR_SUCCESS);
    }
  }

  void AddProfileDefinition(const std::string& section, const Values& values,
                            Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    // A profile definition has two parts: an entry name=1 in the list of link sections, and a
    // section of that name with the values. With no values only the list entry is written, which
    // is enough for a test of the list's length.
    ASSERT_TRUE(WritePrivateProfileStringA(kLinkListSection, section.c_str(), "1", kHostProfile));
    for (const auto& [entry, text] : values) {
      ASSERT_TRUE(WritePrivateProfileStringA(section.c_str(), entry, text.c_str(), kHostProfile));
    }
  }

  void AddDefinitions(bool profrelay, const std::vector<DefinitionCase>& cases) {
    for (const DefinitionCase& c : cases) {
      if (profrelay) {
        AddProfileDefinition(c.name, c.values);
      } else {
        AddRegistryDefinition(c.name, c.values);
      }
    }
    // Flushes the profile cache to disk, since dllink reads the file from a process of its own.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
  }

  // Both stores as they stand, to show that a refused command wrote nothing.
  std::pair<std::optional<KeptKeyTree::Node>, std::string> Stores() {
    // The file is read as raw bytes below, past the profile functions, so pending entries must
    // reach it first.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
    // A missing key gives nullopt and an empty key an empty node, so creating just the key counts
    // as a change. For the profile a missing file and an empty one compare equal.
    return {ReadKeyTree(HKEY_LOCAL_MACHINE, devkit::kSavedDefinitionsKey),
            devkit::FileContents(hostProfile_.path()).value_or("")};
  }

  // Its constructor empties the key, so a test sees only the ocrrelay definitions that it adds
  // itself.
  KeptKeyTree definitions_{HKEY_LOCAL_MACHINE, devkit::kSavedDefinitionsKey};
  devkit::ScopedWindowsProfileFile hostProfile_{kHostProfile};
};

class DllinkTest : public ::testing::Test, protected DefinitionStores {
 protected:
  // GoogleTest makes a new fixture object for every test, so neither the scratch files nor the
  // definitions pass from one test to the next.
  devkit::ScratchDirectory scratch_;
};

// ---------------------------------------------------------------------------
// list: one definition per verdict.

TEST_F(DllinkTest, ListGivesEachDefinitionTheVerdictOfItsModule) {
  // One test can take both modules in turn because their stores are separate, and --module keeps
  // the other module's definitions out of the report and out of the exit code.
  for (bool profrelay : {false, true}) {
    SCOPED_TRACE(profrelay ? "profrelay" : "ocrrelay");
    const auto cases = VerdictCases(profrelay);
    AddDefinitions(profrelay, cases);
    RunResult run = RunDllink({"list", "--module", profrelay ? "profrelay" : "ocrrelay"}, scratch_);
    EXPECT_EQ(run.exitCode, kSomeFail) << run.out << run.err;
    for (const DefinitionCase& c : cases) {
      SCOPED_TRACE(c.name);
      std::string line = run.LineOf(c.name);
      // Ends the test when the line is missing: splitting an empty line would only add a second,
      // less clear failure.
      ASSERT_FALSE(line.empty()) << run.out;
      // The detail is compared whole, so an additional or missing field on the line fails too.
      EXPECT_EQ(SplitVerdictLine(line, c.name), std::make_pair(std::string(c.verdict), c.detail));
    }
    // ocrrelay offers the Any Word Processor only when no definition gave
    // a link; profrelay always does.
    EXPECT_NE(run.out.find(profrelay ? "  Any Word Processor: created"
                                     : "  Any Word Processor: not offered"),
              std::string::npos)
        << run.out;
  }
}

TEST_F(DllinkTest, ListExitsZeroWhenEveryDefinitionWorks) {
  // list without --module covers both modules, and profrelay without a list of link sections
  // counts as a failure. Both stores therefore need a working definition for exit code 0.
  AddRegistryDefinition("Pad", {{"noun", "Pad"}, {"exe_name", "notepad.exe"}});
  AddProfileDefinition("Pad", {{"noun", "Pad"}, {"exe_name", "notepad.exe"}});
  RunResult run = RunDllink({"list"}, scratch_);
  EXPECT_EQ(run.exitCode, kAllWork) << run.out << run.err;
}

TEST_F(DllinkTest, DefinitionNamesTooLongForOcrRelaysListAreSaidToBeUnread) {
  // Six names of 200 characters need 1207 bytes as a list.
  for (char c : std::string("abcdef")) {
    // Each name takes 200 characters and a zero, and the list one more zero: 6 * 201 + 1 = 1207.
    // The nouns differ, so no definition fails as a duplicate of another.
    AddRegistryDefinition(std::string(200, c),
                          {{"noun", std::string(1, c)}, {"exe_name", "notepad.exe"}});
  }
  RunResult run = RunDllink({"list", "--module", "ocrrelay"}, scratch_);
  EXPECT_EQ(run.exitCode, kSomeFail);
  // Both lines are searched for as one text, which also checks that nothing is printed between the
  // reason and the empty result.
  EXPECT_NE(run.out.find("  the names of the definitions need more than 1024 bytes as a list: "
                         "ocrrelay reads none of them\n  no definitions\n"),
            std::string::npos)
      << run.out;
}

TEST_F(DllinkTest, AProfRelayListTooLongForItsRoomIsSaidToLoseItsLastName) {
  // 120 names of 9 characters need 1201 bytes; profrelay reads 1024.
  for (int i = 0; i < 120; ++i) {
    // "Link" and five digits are 9 characters, 10 bytes with the zero, so 120 names and the
    // closing zero make 120 * 10 + 1 = 1201 bytes.
    char name[16];
    snprintf(name, sizeof(name), "Link%05d", i);
    // No values are given: the names in the list alone decide this test.
    AddProfileDefinition(name, {});
  }
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
  RunResult run = RunDllink({"list", "--module", "profrelay"}, scratch_);
  EXPECT_EQ(run.exitCode, kSomeFail);
  // The profile read keeps two bytes of the 1024 for the zeros at the end. 102 names fill 1020 of
  // the remaining 1022, and the last 2 hold the start of the next name, "Li".
  EXPECT_NE(run.out.find("  the list of link sections does not fit its 1024 bytes: profrelay "
                         "leaves out the last name it reads, \"Li\"\n"),
            std::string::npos)
      << run.out;
  // 102 whole names fit before the cut one.
  EXPECT_FALSE(run.LineOf("Link00101").empty());
  // The names count from Link00000, so Link00101 is the 102nd and last whole one. Neither the cut
  // name nor the 103rd may have a line of its own.
  EXPECT_TRUE(run.LineOf("Li").empty());
  EXPECT_TRUE(run.LineOf("Link00102").empty());
}

TEST_F(DllinkTest, WithoutDefinitionsOcrRelayOffersTheAnyWordProcessor) {
  // The fixture has emptied ocrrelay's key, so nothing needs to be added. An empty store is no
  // failure for this module, in contrast to profrelay, which needs its list.
  RunResult run = RunDllink({"list", "--module", "ocrrelay"}, scratch_);
  EXPECT_EQ(run.exitCode, kAllWork);
  EXPECT_NE(run.out.find("  no definitions\n  Any Word Processor: created"), std::string::npos)
      << run.out;
}

TEST_F(DllinkTest, ProfRelaySettingsAreShownFromTheSettingsFileItIsGiven) {
  AddProfileDefinition("Pad", {{"noun", "Pad"}, {"exe_name", "notepad.exe"}});
  // The section bears the name that the definition and its noun share, and holds one entry for
  // each of the three settings expected in the output.
  std::string settings = scratch_.WriteFile("settings.ini",
                                            "[Pad]\r\nOCRVendor=Pkg\r\nDocumentFormat=Rich Text "
                                            "Format (*.rtf)\r\nWordProcessor=C:\\wp.exe\r\n");
  RunResult run = RunDllink({"list", "--module", "profrelay", "--settings", settings}, scratch_);
  EXPECT_EQ(run.exitCode, kAllWork) << run.err;
  // The delimiter x is needed because the text holds a closing parenthesis followed by a quote,
  // which would end a plain raw string after "*.rtf".
  EXPECT_NE(run.out.find(R"x(settings: OCRVendor "Pkg"  DocumentFormat "Rich Text Format (*.rtf)")x"
                         R"x(  WordProcessor "C:\wp.exe")x"),
            std::string::npos)
      << run.out;

  // The same definition without the option: dllink names no values, only where they would come
  // from.
  RunResult without = RunDllink({"list", "--module", "profrelay"}, scratch_);
  EXPECT_NE(without.out.find("settings: the host's settings file (give it with --settings FILE)"),
            std::string::npos)
      << without.out;
  RunResult ocr = RunDllink({"list", "--module", "ocrrelay"}, scratch_);
  EXPECT_NE(ocr.out.find("settings: kept by the host"), std::string::npos) << ocr.out;

  // Path only makes the name and no file is written there. An option that can't be followed is bad
  // usage, so the code is 2 and not 1.
  RunResult missing = RunDllink({"list", "--settings", scratch_.Path("absent.ini")}, scratch_);
  EXPECT_EQ(missing.exitCode, kBadUsage);
  EXPECT_NE(missing.err.find("cannot read the settings file"), std::string::npos) << missing.err;
}

// ---------------------------------------------------------------------------
// --json, parsed back.

TEST_F(DllinkTest, JsonListCarriesTheSameVerdicts) {
  // The noun holds a quote, a tab and a backslash, all of which JSON must escape. Reading the
  // document back has to give the same characters.
  AddRegistryDefinition(
      "Quote", {{"noun", "Say \"hi\"\t\\ now"}, {"exe_name", "notepad.exe"}, {"icon", "201"}});
  // Has no exe_name, so it is the failure that makes the exit code 1 for ocrrelay's part.
  AddRegistryDefinition("Zed", {{"noun", "Zed"}});
  AddProfileDefinition("Pad", {{"noun", "Pad"}, {"exe_name", kAbsentProgram}});
  RunResult run = RunDllink({"list", "--json"}, scratch_);
  ASSERT_EQ(run.exitCode, kSomeFail) << run.err;
  auto document = ParseJson(run.out);
  ASSERT_TRUE(document) << run.out;
  const Json& doc = *document;
  EXPECT_EQ(doc["exitCode"].number, kSomeFail);
  // The modules stand in a fixed order, ocrrelay first and profrelay second; the tests that read
  // both rely on it.
  const Json& ocr = doc["modules"][0];
  EXPECT_EQ(ocr["module"].text, "ocrrelay");
  // Stops here on a wrong count. An index past the end would give null values, and the checks
  // below would fail one by one without showing why.
  ASSERT_EQ(ocr["definitions"].items.size(), 2u);
  const Json& quote = ocr["definitions"][0];
  EXPECT_EQ(quote["name"].text, "Quote");
  EXPECT_EQ(quote["verdict"].text, "created");
  EXPECT_EQ(quote["result"].number, 1);
  EXPECT_EQ(quote["noun"].text, "Say \"hi\"\t\\ now");
  EXPECT_EQ(quote["program"].text, "notepad.exe");
  EXPECT_EQ(quote["icon"]["kind"].number, 3);
  EXPECT_EQ(quote["icon"]["spec"].text, "201");
  // The kind is checked first because a missing field reads as false too.
  EXPECT_EQ(quote["userMade"].kind, Json::Kind::kBool);
  EXPECT_FALSE(quote["userMade"].boolean);
  const Json& zed = ocr["definitions"][1];
  EXPECT_EQ(zed["verdict"].text, "notCreated");
  EXPECT_EQ(zed["reason"].text, "Missing ExeName setting");
  // Quote gives a link, so ocrrelay does not offer the service. profrelay below offers it although
  // its only definition fails.
  EXPECT_EQ(ocr["anyWordProcessor"]["verdict"].text, "notOffered");

  const Json& prof = doc["modules"][1];
  EXPECT_EQ(prof["module"].text, "profrelay");
  EXPECT_EQ(prof["definitions"][0]["reason"].text, "\"dllink-absent.exe\" not found in searchpath");
  EXPECT_EQ(prof["anyWordProcessor"]["verdict"].text, "created");
  EXPECT_EQ(prof["anyWordProcessor"]["noun"].text, "Any Word Processor");
}

// ---------------------------------------------------------------------------
// check: step by step.

TEST_F(DllinkTest, CheckNumbersTheReadsAndTriesThatLedToTheVerdict) {
  // The program can't be found, so the check has to go through every stage: the noun, the free
  // link name, the exe_name and the search.
  AddRegistryDefinition("Missing", {{"noun", "M"}, {"exe_name", kAbsentProgram}});
  AddProfileDefinition("FromIni", {{"noun", "I"},
                                   {"exe_name", "notepad.exe"},
                                   {"dir_type", "2"},
                                   {"ini_section", "DllinkDirs"},
                                   {"ini_dir_key", "Editor"}});
  // Given in lower case while the key is "Missing": check finds names without regard to case.
  RunResult run = RunDllink({"check", "missing"}, scratch_);
  EXPECT_EQ(run.exitCode, kSomeFail) << run.err;
  std::string keyPath = "HKLM\\";
  keyPath += devkit::kSavedDefinitionsKey;
  keyPath += "\\Missing";
  // Only the first step is expected with its number. The others begin at the dot, so further reads
  // between them do not break the test.
  for (std::string step :
       {std::string("1. registry ") + keyPath + " value noun = \"M\"",
        std::string(". host: link name \"M\" is free"),
        std::string(". registry ") + keyPath + " value exe_name = \"dllink-absent.exe\"",
        std::string(". search path for \"dllink-absent.exe\": not found"),
        std::string("  verdict: not created  \"dllink-absent.exe\" not found in searchpath")}) {
    EXPECT_NE(run.out.find(step), std::string::npos) << step << "\n" << run.out;
  }

  // dir_type 2 takes the program's directory from the entry ini_dir_key of the section
  // ini_section. No section DllinkDirs is written, so the read of Editor finds nothing and the
  // verdict names that entry.
  RunResult ini = RunDllink({"check", "FromIni", "--module", "profrelay"}, scratch_);
  EXPECT_EQ(ini.exitCode, kSomeFail);
  for (const char* step : {". profile VEVAZAZ.INI [FromIni] ini_section = \"DllinkDirs\"",
                           ". profile VEVAZAZ.INI [DllinkDirs] Editor: none",
                           "  verdict: not created  Can't read \"[DllinkDirs]\" \"Editor\" setting "
                           "from \"VEVAZAZ.INI\""}) {
    EXPECT_NE(ini.out.find(step), std::string::npos) << step << "\n" << ini.out;
  }

  // A class program: each key of the class that the locator tried.
  AddRegistryDefinition("ByClass", {{"noun", "C"},
                                    {"exe_name", "notepad.exe"},
                                    {"dir_type", "3"},
                                    {"reg_key", "DllinkNoSuchClass"}});
  // dir_type 3 finds the program through the class named by reg_key. The class does not exist, so
  // both places where its command could stand are tried and reported.
  RunResult byClass = RunDllink({"check", "ByClass"}, scratch_);
  EXPECT_EQ(byClass.exitCode, kSomeFail);
  for (const char* step :
       {". registry HKEY_CLASSES_ROOT\\DllinkNoSuchClass\\protocol\\StdFileEditing\\server "
        "default value: cannot be read",
        ". registry HKEY_CLASSES_ROOT\\DllinkNoSuchClass\\shell\\open\\command default value: "
        "cannot be read"}) {
    EXPECT_NE(byClass.out.find(step), std::string::npos) << step << "\n" << byClass.out;
  }

  RunResult json = RunDllink({"check", "Missing", "--json"}, scratch_);
  auto document = ParseJson(json.out);
  ASSERT_TRUE(document) << json.out;
  const Json& match = (*document)["matches"][0];
  EXPECT_EQ(match["definition"]["verdict"].text, "notCreated");
  // The text form above shows four steps for this definition: noun, link name, exe_name and
  // search. More are allowed, fewer are not.
  EXPECT_GE(match["definition"]["steps"].items.size(), 4u);

  // A name that no module has is a mistake in the command, so the exit code is 2, not the 1 of a
  // definition that fails.
  RunResult unknown = RunDllink({"check", "NoSuchDefinition"}, scratch_);
  EXPECT_EQ(unknown.exitCode, kBadUsage);
  EXPECT_NE(unknown.err.find("no definition named \"NoSuchDefinition\""), std::string::npos);
}

TEST_F(DllinkTest, CheckOfATakenNameShowsTheBoxInsteadOfShowingIt) {
  // First is read before Second and takes the link name; "same" then collides with "Same" since
  // the case of letters does not count.
  AddRegistryDefinition("First", {{"noun", "Same"}, {"exe_name", "notepad.exe"}});
  AddRegistryDefinition("Second", {{"noun", "same"}, {"exe_name", "notepad.exe"}});
  RunResult run = RunDllink({"check", "Second"}, scratch_);
  EXPECT_EQ(run.exitCode, kSomeFail);
  EXPECT_NE(run.out.find("host: link name \"same\" is taken by an earlier link"), std::string::npos)
      << run.out;
  // The box is printed as text with its title and message. A real box would keep the process
  // waiting, and RunProgram would end it with -2.
  EXPECT_NE(run.out.find("the module would show the box \"same Link Problem\": \"Cannot create a "
                         "link because specified link name is already in use\""),
            std::string::npos)
      << run.out;
}

// ---------------------------------------------------------------------------
// add and remove.

TEST_F(DllinkTest, AddRefusesEachBadValueAndWritesNothing) {
  // Serves two kinds of refusal in both stores: the new noun that differs from "Pad" only in case,
  // and the new definition that has the name of this one.
  AddRegistryDefinition("Existing", {{"noun", "Pad"}, {"exe_name", "notepad.exe"}});
  AddProfileDefinition("Existing", {{"noun", "Pad"}, {"exe_name", "notepad.exe"}});
  // Lengths are one past the limit named in the refusal: 260 for 259, 129 for 128 and 20 for 19.
  // The dir_type values 0 and 6 lie just outside the range 1 to 5, whose ends
  // AddAcceptsTheFirstAndLastDirType tries.
  static const struct {
    const char* module;
    std::vector<std::string> arguments;
    // A part of the message is enough, but it has to be the right reason: each case would also
    // fail with exit code 2 for some other mistake in its arguments.
    const char* refusal;
  } cases[] = {
      {"ocrrelay", {"New", "--noun", std::string(260, 'n'), "--exe", "a.exe"}, "reads at most 259"},
      {"profrelay",
       {"New", "--noun", std::string(129, 'n'), "--exe", "a.exe"},
       "reads at most 128"},
      {"ocrrelay",
       {"New", "--noun", "N", "--exe", "a.exe", "--check-file", std::string(20, 'c')},
       "reads at most 19"},
      {"profrelay",
       {"New", "--noun", "N", "--exe", "a.exe", "--icon", std::string(129, 'i')},
       "reads at most 128"},
      {"ocrrelay",
       {"New", "--noun", "N", "--exe", "a.exe", "--dir-type", "0"},
       "dir_type 0 is not one the locator knows"},
      {"profrelay",
       {"New", "--noun", "N", "--exe", "a.exe", "--dir-type", "6"},
       "dir_type 6 is not one the locator knows"},
      {"ocrrelay",
       {"New", "--noun", "N", "--exe", "a.exe", "--dir-type", "two"},
       "must be a whole number"},
      {"ocrrelay",
       {"New", "--noun", "pad", "--exe", "a.exe"},
       "the noun \"pad\" is used by Existing"},
      {"profrelay", {"New", "--noun", "PAD", "--exe", "a.exe"}, "is used by Existing"},
      {"profrelay",
       {"New", "--noun", "any word processor", "--exe", "a.exe"},
       "is used by the Any Word Processor service"},
      {"ocrrelay", {"Existing", "--noun", "Other", "--exe", "a.exe"}, "exists already"},
      {"profrelay", {"existing", "--noun", "Other", "--exe", "a.exe"}, "exists already"},
      {"ocrrelay", {"New", "--exe", "a.exe"}, "needs a noun"},
      {"profrelay", {"New", "--noun", "N"}, "needs a program file"},
      {"profrelay",
       {"New", "--noun", "N", "--exe", "a.exe", "--private-ini", "x.ini"},
       "profrelay reads no private_ini"},
      {"profrelay",
       {"IniTextLink", "--noun", "N", "--exe", "a.exe"},
       "is the list of link sections"},
      {"ocrrelay", {"Sub\\Key", "--noun", "N", "--exe", "a.exe"}, "holds no backslash"},
      {"ocrrelay", {"New", "--noun", "N\tM", "--exe", "a.exe"}, "control character"},
  };
  // Taken once, after the two existing definitions are in place, so each later comparison covers
  // the writes of all runs up to then.
  const auto before = Stores();
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The index is the trace because the module names repeat and don't tell which row failed.
    SCOPED_TRACE(i);
    std::vector<std::string> arguments = {"add", "--module", cases[i].module};
    arguments.insert(arguments.end(), cases[i].arguments.begin(), cases[i].arguments.end());
    RunResult run = RunDllink(arguments, scratch_);
    EXPECT_EQ(run.exitCode, kBadUsage) << run.out;
    EXPECT_NE(run.err.find("refused, nothing written"), std::string::npos) << run.err;
    // Both texts are looked for on standard error; import, in contrast, prints its refusals on
    // standard output.
    EXPECT_NE(run.err.find(cases[i].refusal), std::string::npos) << run.err;
    EXPECT_TRUE(Stores() == before);
  }
}

// A definition its module would give no link for is taken back, unless the
// user asks to keep it (a program to be installed later).
TEST_F(DllinkTest, AddTakesBackADefinitionTheModuleWouldNotCreateUnlessKept) {
  // Gives profrelay a list with a working entry. Without it the module would not start, and the
  // reason reported would be that and not the missing program.
  AddProfileDefinition("Keep", {{"noun", "Keep"}, {"exe_name", "notepad.exe"}});
  for (const char* module : {"ocrrelay", "profrelay"}) {
    SCOPED_TRACE(module);
    const std::vector<std::string> arguments = {"add",   "--module", module,
                                                "Later", "--noun",   "Later",
                                                "--exe", "notyetinstalled.exe"};
    // Taken anew for each module, since the round before may have left its store in another state,
    // such as a key that now exists.
    const auto before = Stores();
    RunResult refused = RunDllink(arguments, scratch_);
    // The code is 1 and not 2: the arguments are in order, and it is the module's verdict that
    // turns the definition down.
    EXPECT_EQ(refused.exitCode, kSomeFail) << refused.out;
    EXPECT_NE(refused.err.find("refused, nothing written: the module would not create it: "
                               "\"notyetinstalled.exe\" not found in searchpath"),
              std::string::npos)
        << refused.err;
    // The definition was tried in the module's own store, so this shows that nothing of the trial
    // stays there.
    EXPECT_TRUE(Stores() == before);

    // A copy with one more argument, so the two runs differ in nothing but --keep.
    std::vector<std::string> keep = arguments;
    keep.push_back("--keep");
    // Kept as asked: done, with the warning.
    RunResult kept = RunDllink(keep, scratch_);
    EXPECT_EQ(kept.exitCode, kAllWork) << kept.err;
    EXPECT_NE(kept.out.find("kept as asked: not created"), std::string::npos) << kept.out;
    EXPECT_NE(kept.err.find("warning: Later gives no link"), std::string::npos) << kept.err;
    // Shows that the definition really was written; the two messages alone would not prove it.
    EXPECT_FALSE(Stores() == before);
    RunResult remove = RunDllink({"remove", "Later", "--module", module}, scratch_);
    EXPECT_EQ(remove.exitCode, kAllWork) << remove.err;
    RunResult list = RunDllink({"list", "--module", module}, scratch_);
    // LineOf gives an empty text when no line begins with the name, so this is the check that the
    // definition is gone.
    EXPECT_EQ(list.LineOf("Later"), "") << list.out;
  }
}

TEST_F(DllinkTest, AddedDefinitionsAreListedCreatedAndRemovedOnesAreGone) {
  // Makes sure that profrelay's list is neither missing before the add nor empty after the remove.
  // Its entry is also checked at the end, to show that remove leaves other definitions alone.
  AddProfileDefinition("Keep", {{"noun", "Keep"}, {"exe_name", "notepad.exe"}});
  for (const char* module : {"ocrrelay", "profrelay"}) {
    SCOPED_TRACE(module);
    RunResult add = RunDllink({"add", "--module", module, "Fresh", "--noun", "Fresh", "--exe",
                               "notepad.exe", "--icon", "202", "--text-format-tokens", "$rtf"},
                              scratch_);
    EXPECT_EQ(add.exitCode, kAllWork) << add.err;
    // Compared whole: add reports the verdict and the icon that its module really gives, on one
    // line.
    EXPECT_EQ(add.out, std::string("added Fresh to ") + module + ": created  resource 202\n");
    RunResult list = RunDllink({"list", "--module", module}, scratch_);
    // user-made is "no" because add was not told to set CreatedBySnapLink, the value with which
    // A_Made gets its "yes".
    EXPECT_EQ(
        SplitVerdictLine(list.LineOf("Fresh"), "Fresh"),
        std::make_pair(
            std::string("created"),
            std::string(R"(noun "Fresh"  program "notepad.exe"  icon resource 202  user-made no)")))
        << list.out;

    RunResult remove = RunDllink({"remove", "Fresh", "--module", module}, scratch_);
    EXPECT_EQ(remove.exitCode, kAllWork) << remove.err;
    EXPECT_EQ(remove.out, std::string("removed Fresh from ") + module + "\n");
    list = RunDllink({"list", "--module", module}, scratch_);
    EXPECT_EQ(list.LineOf("Fresh"), "") << list.out;
  }
  // Here the stores are read directly, so a fault that both list and remove share can't hide a
  // definition left behind.
  EXPECT_FALSE(devkit::KeyExists(HKEY_LOCAL_MACHINE,
                                  std::string(devkit::kSavedDefinitionsKey) + "\\Fresh"));
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
  // Both parts must be gone, the entry in the list and the section itself. nullopt means absent,
  // which an empty value would not be.
  EXPECT_EQ(devkit::ReadProfileEntry(kHostProfile, kLinkListSection, "Fresh"), std::nullopt);
  EXPECT_EQ(devkit::ReadProfileEntry(kHostProfile, "Fresh", "noun"), std::nullopt);
  EXPECT_EQ(devkit::ReadProfileEntry(kHostProfile, kLinkListSection, "Keep"), "1");
  EXPECT_EQ(devkit::ReadProfileEntry(kHostProfile, "Keep", "noun"), "Keep");
}

// The first and the last dir_type the locator knows are accepted: 1, the
// search path, and 5, the program of the class that an extension's key
// names (its directory must hold the exe file).
TEST_F(DllinkTest, AddAcceptsTheFirstAndLastDirType) {
  // The file stands in for the word processor. It only has to exist in the directory that the
  // lookup for dir_type 5 arrives at.
  const std::string program = scratch_.WriteFile("app\\dlwp.exe");
  ASSERT_FALSE(program.empty());
  // The two keys form the chain for dir_type 5: the extension's default value names the class, and
  // the class's shell\open\command names the program. Unique names keep the test away from classes
  // that are really registered.
  devkit::ScratchKey classKey(HKEY_CLASSES_ROOT, devkit::UniqueName("DllinkClass"));
  ASSERT_TRUE(classKey.SetString("", program + " %1", "shell\\open\\command"));
  devkit::ScratchKey extensionKey(HKEY_CLASSES_ROOT, devkit::UniqueName(".dlk"));
  ASSERT_TRUE(extensionKey.SetString("", classKey.path()));
  const struct {
    const char* dirType;
    // The arguments that differ by dir_type: 1 needs only a program on the search path, 5 also the
    // key of the extension.
    std::vector<std::string> more;
  } cases[] = {
      {"1", {"--exe", "notepad.exe"}},
      {"5", {"--exe", "dlwp.exe", "--reg-key", extensionKey.path()}},
  };
  for (const char* module : {"ocrrelay", "profrelay"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(module) + " dir_type " + c.dirType);
      std::vector<std::string> arguments = {"add",   "--module", module,     "Edge",
                                            "--noun", "Edge",    "--dir-type", c.dirType};
      arguments.insert(arguments.end(), c.more.begin(), c.more.end());
      RunResult add = RunDllink(arguments, scratch_);
      EXPECT_EQ(add.exitCode, kAllWork) << add.err;
      // Only the beginning is compared, since the test is about the definition being accepted and
      // not about its icon.
      EXPECT_EQ(add.out.rfind(std::string("added Edge to ") + module + ": created", 0), 0u)
          << add.out;
      RunResult list = RunDllink({"list", "--module", module}, scratch_);
      EXPECT_EQ(SplitVerdictLine(list.LineOf("Edge"), "Edge").first, "created") << list.out;

      // The next round adds the name Edge to the same module again, which would be refused while
      // this definition exists.
      RunResult remove = RunDllink({"remove", "Edge", "--module", module}, scratch_);
      EXPECT_EQ(remove.exitCode, kAllWork) << remove.err;
      list = RunDllink({"list", "--module", module}, scratch_);
      EXPECT_EQ(list.LineOf("Edge"), "") << list.out;
    }
  }
}

// profrelay's values go into VEVAZAZ.INI so that its read gives them back as
// given: outer quotes and blanks are kept.
TEST_F(DllinkTest, AddedProfRelayValuesReadBackAsGiven) {
  // The profile functions strip one pair of outer quotes, single or double, and the blanks around
  // a value. Written as it is, 'Single Pad' would be read back without its quotes, so add has to
  // store more than the bare text.
  for (const char* noun : {"\"Quoted\" \"Pad\"", "'Single Pad'", "  Blank Pad  "}) {
    SCOPED_TRACE(noun);
    RunResult add = RunDllink(
        {"add", "--module", "profrelay", "Given", "--noun", noun, "--exe", "notepad.exe"},
        scratch_);
    EXPECT_EQ(add.exitCode, kAllWork) << add.err;
    // dllink wrote the file from another process, so this process drops what it has cached before
    // it reads the entry.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
    // Read through the profile file and not through list, so the check covers what is stored and
    // not how dllink prints it.
    EXPECT_EQ(devkit::ReadProfileEntry(kHostProfile, "Given", "noun"), std::string(noun));
    RunResult remove = RunDllink({"remove", "Given", "--module", "profrelay"}, scratch_);
    EXPECT_EQ(remove.exitCode, kAllWork) << remove.err;
  }
}

TEST_F(DllinkTest, RemoveNeverTouchesTheListOfLinkSections) {
  AddProfileDefinition("Keep", {{"noun", "Keep"}, {"exe_name", "notepad.exe"}});
  const auto before = Stores();
  // Section names ignore the case of letters, so the second spelling means the same section.
  // Removing it as if it were a definition would take the list of all definitions with it.
  for (const char* name : {"IniTextLink", "initextlink"}) {
    RunResult run = RunDllink({"remove", name, "--module", "profrelay"}, scratch_);
    EXPECT_EQ(run.exitCode, kBadUsage) << name;
    EXPECT_NE(run.err.find("is the list of link sections"), std::string::npos) << run.err;
    // Keep is still in the list and its section is unchanged, byte for byte.
    EXPECT_TRUE(Stores() == before) << name;
  }
}

TEST_F(DllinkTest, RemoveAsksWhichModuleWhenBothHaveTheName) {
  AddRegistryDefinition("Both", {{"noun", "B"}, {"exe_name", "notepad.exe"}});
  AddProfileDefinition("Both", {{"noun", "B"}, {"exe_name", "notepad.exe"}});
  const auto before = Stores();
  // Without --module the name matches in both stores. dllink must not choose one, so it refuses
  // the command and asks.
  RunResult run = RunDllink({"remove", "Both"}, scratch_);
  EXPECT_EQ(run.exitCode, kBadUsage);
  EXPECT_NE(run.err.find("say which with --module"), std::string::npos) << run.err;
  // A name in neither store is refused with the same code. The comparison below covers both runs.
  RunResult none = RunDllink({"remove", "Nobody"}, scratch_);
  EXPECT_EQ(none.exitCode, kBadUsage);
  EXPECT_TRUE(Stores() == before);
}

// ---------------------------------------------------------------------------
// Usage.

TEST_F(DllinkTest, BadUsageGivesOneLineOnStandardErrorAndExitCodeTwo) {
  // From no command at all to commands that lack what they need; the add is complete but for
  // --module, which it can't do without.
  static const std::vector<std::string> cases[] = {
      {},
      {"frobnicate"},
      {"list", "--frobnicate"},
      {"list", "--module", "nomodule"},
      {"list", "--settings"},
      {"check"},
      {"add", "Name", "--noun", "N", "--exe", "a.exe"},
      {"remove"},
  };
  for (const auto& arguments : cases) {
    // back() on an empty vector is undefined, so the first case gets a fixed text.
    SCOPED_TRACE(arguments.empty() ? "(none)" : arguments.back());
    RunResult run = RunDllink(arguments, scratch_);
    EXPECT_EQ(run.exitCode, kBadUsage);
    // A script that reads standard output must not take an error message for a result.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("dllink", 0), 0u) << run.err;
    // Counting the line ends shows that there is exactly one line and that it is finished.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

TEST_F(DllinkTest, EveryCommandHasItsHelp) {
  for (const char* command : {"list", "check", "add", "remove"}) {
    SCOPED_TRACE(command);
    RunResult run = RunDllink({command, "--help"}, scratch_);
    EXPECT_EQ(run.exitCode, kAllWork);
    // The usage line has to name the command asked for, so the general help does not pass for it.
    EXPECT_EQ(run.out.rfind(std::string("usage: dllink ") + command, 0), 0u) << run.out;
  }
  RunResult general = RunDllink({"--help"}, scratch_);
  EXPECT_EQ(general.exitCode, kAllWork);
  EXPECT_NE(general.out.find("exit codes: 0"), std::string::npos);
}

// ---------------------------------------------------------------------------
// What a script can rely on: the stores' states, the values' types, no write
// by list and check, export and import, one JSON document of the schema.

// profrelay does not start without its list; dllink says which store is
// missing, empty or unreadable, with exit code 1.
TEST_F(DllinkTest, AProfRelayThatWouldNotStartSaysWhichStoreAndWhy) {
  static const struct {
    const char* name;
    // The row with binary data gives its length explicitly, because a zero byte would otherwise
    // end the string early.
    std::optional<std::string> bytes;  // nullopt: no file
    // The state is the fixed word of the JSON document, for programs to compare. The reason is
    // part of the sentence that both the text and the JSON show.
    const char* state;
    const char* reason;
  } cases[] = {
      {"missing", std::nullopt, "missing", "VEVAZAZ.INI is missing"},
      {"no list", "[Other]\r\nkey=1\r\n", "noList", "has no [IniTextLink] section"},
      {"empty list", "[IniTextLink]\r\n[Pad]\r\nnoun=Pad\r\n", "emptyList",
       "[IniTextLink] in C:\\windows\\VEVAZAZ.INI lists no link section"},
      {"binary junk", std::string("\x00\x01\xfe[IniTextLink]\x00Pad=1\x00\xff", 25), "notText",
       "holds binary data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Flushed first, or entries still in the cache could be written over the file that is put in
    // place or deleted next.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
    if (c.bytes) {
      ASSERT_TRUE(devkit::ReplaceFileContents(hostProfile_.path(), *c.bytes));
    } else {
      DeleteFileA(hostProfile_.path().c_str());
    }
    RunResult text = RunDllink({"list", "--module", "profrelay"}, scratch_);
    // A store that can't be used is a result about the definitions and not bad usage, so the code
    // is 1 in all four cases.
    EXPECT_EQ(text.exitCode, kSomeFail) << text.out << text.err;
    EXPECT_NE(text.out.find(c.reason), std::string::npos) << text.out;
    RunResult json = RunDllink({"list", "--module", "profrelay", "--json"}, scratch_);
    EXPECT_EQ(json.exitCode, kSomeFail);
    auto document = ParseJson(json.out);
    ASSERT_TRUE(document) << json.out;
    const Json& module = (*document)["modules"][0];
    EXPECT_EQ(module["store"]["state"].text, c.state);
    EXPECT_FALSE(module["starts"].boolean);
    // The same part of the reason is looked for as in the text, so the two forms can't give
    // different causes.
    EXPECT_NE(module["startProblem"].text.find(c.reason), std::string::npos)
        << module["startProblem"].text;
  }
}

// A value of another type than REG_SZ is named with its type and what to
// write instead.
TEST_F(DllinkTest, ValuesOfAnotherTypeAreNamedWithWhatToWriteInstead) {
  static const struct {
    const char* value;
    DWORD type;
    // The raw data as the registry keeps it. A REG_DWORD is stored lowest byte first, so c9 00 00
    // 00 is 12 * 16 + 9 = 201, the number in the advice. The path has 24 characters and a closing
    // zero, hence the 25.
    std::string bytes;
    const char* typeName;
    const char* advice;
  } cases[] = {
      {"dir_type", REG_DWORD, std::string("\x02\0\0\0", 4), "REG_DWORD",
       "write it as the string \"2\""},
      {"noun", REG_DWORD, std::string("\x07\0\0\0", 4), "REG_DWORD", "write it as the string \"7\""},
      {"exe_name", REG_EXPAND_SZ, std::string("%SystemRoot%\\notepad.exe", 25), "REG_EXPAND_SZ",
       "expands no %variables%"},
      {"icon", REG_DWORD, std::string("\xc9\0\0\0", 4), "REG_DWORD",
       "write it as the string \"201\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Clears the definition of the round before, so that Typed has no value but the two added here
    // and the one under test.
    devkit::DeleteKeyTree(HKEY_LOCAL_MACHINE, devkit::kSavedDefinitionsKey);
    AddRegistryDefinition("Typed", {{"noun", "Typed"}, {"exe_name", "notepad.exe"}});
    const std::string key = std::string(devkit::kSavedDefinitionsKey) + "\\Typed";
    // Puts the value of the wrong type over the string just written, or beside the strings for
    // dir_type and icon, which the definition does not have.
    devkit::ScopedRegistryValue value(HKEY_LOCAL_MACHINE, key, c.value);
    ASSERT_TRUE(value.SetRaw(c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size())));
    RunResult text = RunDllink({"list", "--module", "ocrrelay"}, scratch_);
    EXPECT_NE(text.out.find(std::string("value ") + c.value + " is a " + c.typeName),
              std::string::npos)
        << text.out;
    RunResult json = RunDllink({"list", "--module", "ocrrelay", "--json"}, scratch_);
    auto document = ParseJson(json.out);
    ASSERT_TRUE(document) << json.out;
    // Typed is the only definition and just one of its values has another type, so index 0 is the
    // right entry at each level.
    const Json& problem = (*document)["modules"][0]["definitions"][0]["valueProblems"][0];
    EXPECT_EQ(problem["value"].text, c.value);
    EXPECT_EQ(problem["type"].text, c.typeName);
    EXPECT_NE(problem["advice"].text.find(c.advice), std::string::npos) << problem["advice"].text;
  }
}

// list and check run the modules' start against copies: the stores stay
// byte for byte as they were, and the conversion the start would make is
// named; --convert makes it.
TEST_F(DllinkTest, ListAndCheckChangeNoStoreAndNameTheConversionThatConvertMakes) {
  // icon_normal is the old form of the icon setting: the value 106 there becomes 201 in icon. The
  // same values go into both stores, so both modules have the same conversion to report.
  const Values old = {{"noun", "Old"}, {"exe_name", "notepad.exe"}, {"icon_normal", "106"}};
  AddRegistryDefinition("Old", old);
  AddProfileDefinition("Old", old);
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
  // The definitions are flushed before this, so the bytes compared after the runs already hold
  // them.
  const auto before = Stores();
  const char* named =
      "would convert on the module's next start: icon \"201\" written, icon_normal \"106\" removed";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"list"}, {"list", "--json"}, {"check", "Old"},
        {"check", "Old", "--json"}}) {
    SCOPED_TRACE(arguments.back());
    RunResult run = RunDllink(arguments, scratch_);
    // A definition that still has to be converted works all the same, so the exit code stays 0.
    EXPECT_EQ(run.exitCode, kAllWork) << run.out << run.err;
    // The JSON form carries the conversion as separate fields, which are checked after the loop.
    if (arguments.back() != "--json") {
      EXPECT_NE(run.out.find(named), std::string::npos) << run.out;
    }
    EXPECT_TRUE(Stores() == before);
  }
  RunResult json = RunDllink({"list", "--json"}, scratch_);
  auto document = ParseJson(json.out);
  ASSERT_TRUE(document) << json.out;
  for (size_t m : {0u, 1u}) {
    const Json& conversions = (*document)["modules"][m]["definitions"][0]["conversions"];
    // One entry for the value written and one for the value removed. Ending here on another count
    // matters, because an absent entry would read as null and pass the null checks below.
    ASSERT_EQ(conversions.items.size(), 2u) << json.out;
    EXPECT_EQ(conversions[0]["value"].text, "icon");
    // Null before means that the value did not exist, and null after, as for icon_normal below,
    // that it is removed.
    EXPECT_EQ(conversions[0]["before"].kind, Json::Kind::kNull);
    EXPECT_EQ(conversions[0]["after"].text, "201");
    EXPECT_EQ(conversions[1]["value"].text, "icon_normal");
    EXPECT_EQ(conversions[1]["before"].text, "106");
    EXPECT_EQ(conversions[1]["after"].kind, Json::Kind::kNull);
  }

  // The same list command, now allowed to write. Its message says "converted" where the runs
  // before said "would convert".
  RunResult convert = RunDllink({"list", "--convert"}, scratch_);
  EXPECT_EQ(convert.exitCode, kAllWork) << convert.err;
  EXPECT_NE(convert.out.find("converted: icon \"201\" written, icon_normal \"106\" removed"),
            std::string::npos)
      << convert.out;
  // The conversion was written by the other process; the cache of this one may still hold the old
  // entries.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
  EXPECT_EQ(devkit::ReadProfileEntry(kHostProfile, "Old", "icon"), "201");
  EXPECT_EQ(devkit::ReadProfileEntry(kHostProfile, "Old", "icon_normal"), std::nullopt);
  auto tree = ReadKeyTree(HKEY_LOCAL_MACHINE, devkit::kSavedDefinitionsKey);
  ASSERT_TRUE(tree);
  // If Old were missing, subkeys["Old"] would insert an empty node and this check would pass. The
  // next one, that icon is there, then fails.
  EXPECT_EQ(tree->subkeys["Old"].values.count("icon_normal"), 0u);
  EXPECT_EQ(tree->subkeys["Old"].values.count("icon"), 1u);
}

// A key name longer than ocrrelay lists (255 bytes or more of the code
// page: double-byte characters make such a name of fewer characters) is
// listed with that reason, and check finds it; check also finds a
// definition by the name the user sees.
TEST_F(DllinkTest, CheckFindsADefinitionByItsNounAndAKeyTheModuleNeverLists) {
  // The key name and the noun have nothing in common, so check can find the definition only by its
  // noun. It is also asked for in other letter case.
  AddRegistryDefinition("Key1", {{"noun", "Visible Name"}, {"exe_name", "notepad.exe"}});
  RunResult byNoun = RunDllink({"check", "visible name"}, scratch_);
  EXPECT_EQ(byNoun.exitCode, kAllWork) << byNoun.err;
  // The output starts with the key name, so the user learns where the definition is stored.
  EXPECT_EQ(byNoun.out.rfind("ocrrelay definition \"Key1\"", 0), 0u) << byNoun.out;

  // Grows by whole characters until it has 255 bytes or more, so the name never ends in half a
  // double-byte character.
  std::string longName;
  while (longName.size() < 255) longName += testkit::NamesOfThisCodePage().backslashTrail;
  {
    UniqueKey key;
    const std::string path = std::string(devkit::kSavedDefinitionsKey) + "\\" + longName;
    // The registry limits a key name by its characters, so it depends on the code page whether a
    // name of this many bytes fits. Where it does not, the case can't arise and the rest of the
    // test is skipped.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        key.put(), nullptr) != ERROR_SUCCESS) {
      GTEST_SKIP() << "the registry takes no key name of " << longName.size()
                   << " bytes in this code page";
    }
  }
  RunResult list = RunDllink({"list", "--module", "ocrrelay"}, scratch_);
  // Key1 works, so the code 1 comes from the key that the module does not list.
  EXPECT_EQ(list.exitCode, kSomeFail);
  EXPECT_NE(list.LineOf(longName).find("not read      the key name is " +
                                       std::to_string(longName.size()) +
                                       " bytes long in this code page; ocrrelay lists key names "
                                       "of at most 254 bytes"),
            std::string::npos)
      << list.out;
  // Found by its noun: a name whose last byte is a trail byte 0x5C does not
  // pass a command line unchanged.
  AddRegistryDefinition(longName, {{"noun", "Unlisted"}, {"exe_name", "notepad.exe"}});
  // The long key has a noun by now, and check finds it by that. The verdict remains "not read":
  // the values don't matter for a key that the module never gets to.
  RunResult check = RunDllink({"check", "Unlisted"}, scratch_);
  EXPECT_EQ(check.exitCode, kSomeFail) << check.err;
  EXPECT_NE(check.out.find("verdict: not read"), std::string::npos) << check.out;
}

// Both modules' definitions of one name are one document; an unknown name
// is an error document.
TEST_F(DllinkTest, CheckGivesOneDocumentForTwoMatchesAndForNone) {
  AddRegistryDefinition("Both", {{"noun", "B"}, {"exe_name", "notepad.exe"}});
  AddProfileDefinition("Both", {{"noun", "B"}, {"exe_name", "notepad.exe"}});
  // Two matches go into one array, ocrrelay's first. Two documents one after the other would fail
  // in ParseJson, which accepts just one value.
  RunResult two = RunDllink({"check", "Both", "--json"}, scratch_);
  auto document = ParseJson(two.out);
  ASSERT_TRUE(document) << two.out;
  ASSERT_EQ((*document)["matches"].items.size(), 2u);
  EXPECT_EQ((*document)["matches"][0]["module"].text, "ocrrelay");
  EXPECT_EQ((*document)["matches"][1]["module"].text, "profrelay");
  RunResult none = RunDllink({"check", "Nobody", "--json"}, scratch_);
  EXPECT_EQ(none.exitCode, kBadUsage);
  // Even the refusal is a document on standard output, so a script can parse what it gets without
  // looking at the exit code first.
  auto error = ParseJson(none.out);
  ASSERT_TRUE(error) << none.out;
  EXPECT_NE((*error)["error"].text.find("no definition named \"Nobody\""), std::string::npos);
}

TEST_F(DllinkTest, EveryJsonOutputIsOneDocumentOfTheSchema) {
  AddRegistryDefinition("Pad", {{"noun", "Pad"}, {"exe_name", "notepad.exe"}});
  AddProfileDefinition("Pad", {{"noun", "Pad"}, {"exe_name", "notepad.exe"}});
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
  // A real export serves as the input for the import row below, so that row runs on a file in the
  // form dllink itself writes.
  const std::string exported = scratch_.Path("pad.reg");
  ASSERT_EQ(RunDllink({"export", "--module", "ocrrelay", "--output", exported}, scratch_).exitCode,
            kAllWork);
  static const struct {
    // The rows mix successful and refused commands, options before the command and a module name
    // in capitals. What they share is that --json is among the arguments.
    std::vector<std::string> arguments;
    const char* command;
  } cases[] = {
      {{"list", "--json"}, "list"},
      {{"--json", "list", "--module=PROFRELAY"}, "list"},
      {{"check", "Pad", "--json"}, "check"},
      {{"check", "Nobody", "--json"}, "check"},
      {{"list", "--json", "--no-such-option"}, "list"},
      {{"list", "--json", "--settings", "Z:\\no\\such.ini"}, "list"},
      {{"export", "--module", "ocrrelay", "--json"}, "export"},
      {{"import", "--dry-run", "--json", "placeholder"}, "import"},
  };
  // A copy of the row, since the table is constant and the path of the exported file is known only
  // at run time.
  for (auto c : cases) {
    if (c.arguments.back() == "placeholder") c.arguments.back() = exported;
    // Every row has at least two arguments, so both indexes exist.
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    RunResult run = RunDllink(c.arguments, scratch_);
    auto document = ParseJson(run.out);
    ASSERT_TRUE(document) << run.out;
    const Json& doc = *document;
    EXPECT_EQ(doc["schemaVersion"].number, 1);
    EXPECT_EQ(doc["tool"].text, "dllink");
    EXPECT_EQ(doc["toolVersion"].text, DL_VERSION_TEXT);
    EXPECT_EQ(doc["command"].text, c.command);
    // Compared with the code of the process and not with a fixed number, because some rows end
    // with 0 and others with 2.
    EXPECT_EQ(doc["exitCode"].number, run.exitCode);
    EXPECT_EQ(doc["outcome"].kind, Json::Kind::kString);
  }
}

// export writes each store's own format; import on a wiped store recreates
// the definitions exactly, so a second export is the same file.
TEST_F(DllinkTest, ExportWipeImportExportGivesTheSameFile) {
  // The quotes and the backslashes in these values need escaping in a registry file, so they show
  // whether export and import agree on it.
  AddRegistryDefinition("Pad", {{"noun", "Pad \"quoted\""}, {"exe_name", "notepad.exe"},
                                {"icon", "C:\\windows\\notepad.exe#0"}});
  // No section DllinkDirs is written, so this definition gives no link. It still has to be
  // exported and imported unchanged.
  AddRegistryDefinition("Dir", {{"noun", "Dir"}, {"exe_name", "notepad.exe"}, {"dir_type", "2"},
                                {"ini_section", "DllinkDirs"}, {"ini_dir_key", "Editor"}});
  AddProfileDefinition("Pad", {{"noun", "Pad"}, {"exe_name", "notepad.exe"}, {"icon", "202"}});
  AddProfileDefinition("Dir", {{"noun", "Dir"}, {"exe_name", "notepad.exe"}, {"dir_type", "2"},
                               {"ini_section", "DirSection"}, {"ini_dir_key", "Directory"}});
  // The directory that profrelay's Dir refers to stands in a section of the same file that is
  // itself no link definition.
  ASSERT_TRUE(WritePrivateProfileStringA("DirSection", "Directory", "C:\\windows", kHostProfile));
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
  for (const char* module : {"ocrrelay", "profrelay"}) {
    SCOPED_TRACE(module);
    const std::string first = scratch_.Path(std::string(module) + "-1.txt");
    const std::string second = scratch_.Path(std::string(module) + "-2.txt");
    RunResult out = RunDllink({"export", "--module", module, "--output", first}, scratch_);
    ASSERT_EQ(out.exitCode, kAllWork) << out.err;
    if (std::string(module) == "ocrrelay") {
      // Wipes the store, so what the second export finds can only come from the import.
      devkit::DeleteKeyTree(HKEY_LOCAL_MACHINE, devkit::kSavedDefinitionsKey);
    } else {
      // Flushed before the file is emptied, or cached entries could find their way back into it.
      WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
      ASSERT_TRUE(devkit::ReplaceFileContents(hostProfile_.path(), ""));
    }
    RunResult in = RunDllink({"import", first}, scratch_);
    // Any code but 2: the imported file holds a definition that gives no link, so 0 can't be
    // expected for both modules.
    EXPECT_NE(in.exitCode, kBadUsage) << in.out << in.err;
    RunResult again = RunDllink({"export", "--module", module, "--output", second}, scratch_);
    ASSERT_EQ(again.exitCode, kAllWork) << again.err;
    // Both files exist at this point, since the two exports are asserted. Otherwise two missing
    // files would compare equal and the test would pass on nothing.
    EXPECT_EQ(devkit::FileContents(second), devkit::FileContents(first));
    DeleteFileA(first.c_str());
    DeleteFileA(second.c_str());
  }
}

// All or nothing: one refused definition, and nothing of the file is written.
TEST_F(DllinkTest, AnImportWithOneBadDefinitionWritesNothing) {
  static const struct {
    const char* name;
    // Where a file holds two definitions, the first is in order and the second is refused, so an
    // import that wrote as it read would leave the first behind. The row with the DWORD has one
    // definition with one bad value.
    std::string file;
    const char* refusal;
  } cases[] = {
      {"reg, unknown dir_type",
       "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brightmoor\\PersistentData\\FlowLinks\\Text\\Good]\r\n"
       "\"noun\"=\"Good\"\r\n\"exe_name\"=\"notepad.exe\"\r\n\r\n"
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brightmoor\\PersistentData\\FlowLinks\\Text\\Bad]\r\n"
       "\"noun\"=\"Bad\"\r\n\"exe_name\"=\"notepad.exe\"\r\n\"dir_type\"=\"9\"\r\n",
       "dir_type 9 is not one the locator knows"},
      {"reg, a DWORD value",
       "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brightmoor\\PersistentData\\FlowLinks\\Text\\Good]\r\n"
       "\"noun\"=\"Good\"\r\n\"exe_name\"=\"notepad.exe\"\r\n\"dir_type\"=dword:00000001\r\n",
       "value dir_type is no string"},
      {"ini, two nouns alike",
       "[IniTextLink]\r\nGood=1\r\nSame=1\r\n\r\n[Good]\r\nnoun=Good\r\nexe_name=notepad.exe\r\n"
       "\r\n[Same]\r\nnoun=good\r\nexe_name=notepad.exe\r\n",
       "is used by another definition of the file"},
      {"ini, no noun",
       "[IniTextLink]\r\nGood=1\r\nBad=1\r\n\r\n[Good]\r\nnoun=Good\r\nexe_name=notepad.exe\r\n"
       "\r\n[Bad]\r\nexe_name=notepad.exe\r\n",
       "needs a noun"},
  };
  // The store is not empty at the start, so the comparison also shows that existing definitions
  // are neither changed nor lost.
  AddProfileDefinition("Keep", {{"noun", "Keep"}, {"exe_name", "notepad.exe"}});
  const auto before = Stores();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = scratch_.WriteFile("import.txt", c.file);
    RunResult run = RunDllink({"import", file}, scratch_);
    EXPECT_EQ(run.exitCode, kBadUsage) << run.out << run.err;
    // import reports on the definitions of the file on standard output, so the refusal is looked
    // for there and not in err.
    EXPECT_NE(run.out.find("refused, nothing written"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.refusal), std::string::npos) << run.out;
    EXPECT_TRUE(Stores() == before);
  }
  const std::string good = scratch_.WriteFile(
      "good.txt", "[IniTextLink]\r\nNew=1\r\n\r\n[New]\r\nnoun=New\r\nexe_name=notepad.exe\r\n");
  // A file that would be accepted, to show that it is --dry-run and not a refusal that keeps the
  // store as it is.
  RunResult dry = RunDllink({"import", "--dry-run", good}, scratch_);
  EXPECT_EQ(dry.exitCode, kAllWork) << dry.out << dry.err;
  EXPECT_NE(dry.out.find("  New  accepted"), std::string::npos) << dry.out;
  EXPECT_TRUE(Stores() == before);
}

TEST_F(DllinkTest, AddWarnsWhenTheIconFallsBackToIcon200) {
  // The missing icon is no reason to refuse: the definition works with the default icon, so add
  // exits with 0 and puts the warning on standard error.
  RunResult add = RunDllink(
      {"add", "--module=ocrrelay", "Iconless", "--noun=Iconless", "--exe", "notepad.exe", "--icon",
       "205"},
      scratch_);
  EXPECT_EQ(add.exitCode, kAllWork) << add.err;
  EXPECT_NE(add.err.find("warning: icon \"205\" gives the default icon 200: the modules have no "
                         "icon 205"),
            std::string::npos)
      << add.err;
  // Needs no --module, because only ocrrelay has the name.
  EXPECT_EQ(RunDllink({"remove", "Iconless"}, scratch_).exitCode, kAllWork);
}

// Names of the code page (a trail byte that is a backslash in 932) reach the
// text as they are and the JSON as UTF-8.
TEST_F(DllinkTest, NamesOfTheCodePageReachTheTextAsTheyAreAndJsonAsUtf8) {
  // The noun depends on the code page of the machine, so the expected texts are built from it at
  // run time.
  const std::string noun = testkit::NamesOfThisCodePage().All();
  AddRegistryDefinition("CodePage", {{"noun", noun}, {"exe_name", "notepad.exe"}});
  RunResult text = RunDllink({"list", "--module", "ocrrelay"}, scratch_);
  EXPECT_NE(text.out.find("noun \"" + noun + "\""), std::string::npos) << text.out;
  RunResult json = RunDllink({"list", "--module", "ocrrelay", "--json"}, scratch_);
  auto document = ParseJson(json.out);
  ASSERT_TRUE(document) << json.out;
  wchar_t wide[256] = {};
  // From the code page to UTF-16 and on to UTF-8, as Windows has no direct conversion. The length
  // -1 includes the closing zero, so both buffers end properly.
  int units = MultiByteToWideChar(CP_ACP, 0, noun.c_str(), -1, wide, 256);
  ASSERT_GT(units, 0);
  char utf8[1024] = {};
  ASSERT_GT(WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, sizeof(utf8), nullptr, nullptr), 0);
  EXPECT_EQ((*document)["modules"][0]["definitions"][0]["noun"].text, utf8);
}

// On 64-bit Windows a definition that a 64-bit tool wrote lies in the other
// view, which the modules never read: dllink says so and how to import it.
TEST_F(DllinkTest, ADefinitionOnlyInThe64BitViewIsWarnedOf) {
  // Stays FALSE if the call fails. The value is TRUE only for a 32-bit process on 64-bit Windows,
  // the case where this process and a 64-bit tool see different views of the key.
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  if (!wow64) GTEST_SKIP() << "a single registry view: not 64-bit Windows";
  const std::string key = std::string(devkit::kSavedDefinitionsKey) + "\\Only64";
  {
    // KEY_WOW64_64KEY creates the key in the view that a plain open from this process does not
    // reach. The block closes it before dllink runs.
    UniqueKey written;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, written.put(), nullptr),
              ERROR_SUCCESS);
  }
  // definitions_ keeps only the view this process sees by default, so the other one needs its own
  // cleanup. A destructor does it even when an ASSERT leaves the test early.
  struct Removed {
    std::string key;
    ~Removed() {
      // The inner key goes first, since a key with subkeys can't be deleted. For the same reason
      // the second call leaves the parent in place while other definitions are below it.
      RegDeleteKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_64KEY, 0);
      RegDeleteKeyExA(HKEY_LOCAL_MACHINE, devkit::kSavedDefinitionsKey, KEY_WOW64_64KEY, 0);
    }
  } removed{key};
  RunResult text = RunDllink({"list", "--module", "ocrrelay"}, scratch_);
  // The 32-bit view has no definitions, which alone would give 0. The code 1 comes from the
  // definition that the module can't see.
  EXPECT_EQ(text.exitCode, kSomeFail);
  EXPECT_NE(text.out.find("registry view: the 32-bit view"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("warning: definition \"Only64\" is only in the 64-bit view"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("reg import FILE /reg:32"), std::string::npos);
  RunResult json = RunDllink({"list", "--module", "ocrrelay", "--json"}, scratch_);
  auto document = ParseJson(json.out);
  ASSERT_TRUE(document) << json.out;
  // The entries of this array are plain strings, not objects with a name.
  EXPECT_EQ((*document)["modules"][0]["onlyInOtherRegistryView"][0].text, "Only64");
  EXPECT_TRUE((*document)["registryView"]["wow64"].boolean);
}

TEST_F(DllinkTest, ModuleFileVersionIsTheProjectsAndDllNamesAnotherFile) {
  RunResult version = RunDllink({"--version"}, scratch_);
  // Two forms of the version are in use: this text for the programs and DL_VERSION_RESOURCE_TEXT
  // for the version resource of the module files below.
  EXPECT_EQ(version.out, std::string("dllink ") + DL_VERSION_TEXT + "\n");
  RunResult list = RunDllink({"list", "--json"}, scratch_);
  auto document = ParseJson(list.out);
  ASSERT_TRUE(document) << list.out;
  EXPECT_EQ((*document)["modules"][0]["moduleFile"]["version"].text, DL_VERSION_RESOURCE_TEXT);
  EXPECT_EQ((*document)["modules"][1]["moduleFile"]["version"].text, DL_VERSION_RESOURCE_TEXT);

  const std::string copy = scratch_.Path("copy.dll");
  // A copy under another name shows that the report comes from the file given with --dll and not
  // from the module in bin.
  ASSERT_TRUE(CopyFileA(devkit::BinPath("ocrrelay.dll").c_str(), copy.c_str(), FALSE));
  // One file can't stand for two modules, and list without --module covers both, so the command is
  // refused.
  RunResult unnamed = RunDllink({"list", "--dll", copy}, scratch_);
  EXPECT_EQ(unnamed.exitCode, kBadUsage);
  EXPECT_NE(unnamed.err.find("--dll needs --module"), std::string::npos) << unnamed.err;
  RunResult named = RunDllink({"list", "--dll=" + copy, "--module", "OcrRelay"}, scratch_);
  // The version is joined to the text around it at compile time, which works only while the macro
  // is a string literal.
  EXPECT_NE(named.out.find("module file: " + copy + " (version " DL_VERSION_RESOURCE_TEXT ")"),
            std::string::npos)
      << named.out;
  DeleteFileA(copy.c_str());
}

// ---------------------------------------------------------------------------
// Every program's command line: --help, --version, an unknown option and
// options in another order come back at once with the stated exit code.

TEST_F(DllinkTest, EveryProgramAnswersHelpVersionAndUnknownOptionsAtOnce) {
  static const struct {
    const char* program;
    const char* name;
    // For some programs the order is accepted, for others the arguments are refused. Either way
    // the program has to end by itself with the code in swappedExit.
    std::vector<std::string> swapped;  // options in another order, refused or done
    int swappedExit;
  } cases[] = {
      {"dllink.exe", "dllink", {"--module=OCRRELAY", "--json", "list"}, kAllWork},
      {"dltrace.exe", "dltrace", {"--enable", "ocrrelay.dll"}, kBadUsage},
      {"demohost.exe", "demohost", {"--simulated", "--wait-for-viewer=x"}, kBadUsage},
      {"bench.exe", "bench", {"--host-calls", "--quick", "--nope"}, kBadUsage},
      {"pictures.exe", "pictures", {"one", "two"}, kBadUsage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    // The limit of 30 seconds turns a program that opens a window or waits for input into exit
    // code -2, so the test fails and does not hang.
    RunResult help = RunProgram(c.program, {"--help"}, scratch_, 30);
    EXPECT_EQ(help.exitCode, kAllWork);
    EXPECT_EQ(help.out.rfind("usage: ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("exit codes: 0"), std::string::npos) << help.out;
    RunResult version = RunProgram(c.program, {"--version"}, scratch_, 30);
    EXPECT_EQ(version.exitCode, kAllWork);
    EXPECT_EQ(version.out, std::string(c.name) + " " + DL_VERSION_TEXT + "\n");
    RunResult unknown = RunProgram(c.program, {"--no-such-option"}, scratch_, 30);
    EXPECT_EQ(unknown.exitCode, kBadUsage);
    // One line, and the next check wants the option named in it, so the user sees which word was
    // not understood.
    EXPECT_EQ(std::count(unknown.err.begin(), unknown.err.end(), '\n'), 1) << unknown.err;
    EXPECT_NE(unknown.err.find("--no-such-option"), std::string::npos) << unknown.err;
    RunResult swapped = RunProgram(c.program, c.swapped, scratch_, 30);
    EXPECT_EQ(swapped.exitCode, c.swappedExit) << swapped.out << swapped.err;
  }
}

// dltrace takes a registered module or a tracing one, in any letter case,
// never a file name; --forget removes the module's key.
TEST_F(DllinkTest, DltraceSwitchesOnlyModulesItKnowsAndForgetsThem) {
  // Built from the constants of the trace code itself, so the test follows if the place of the
  // keys changes.
  std::string modules = kTraceRootKey;
  modules += "\\";
  modules += kTraceDebugKey;
  modules += "\\";
  modules += kTraceModulesKey;
  const std::string key = modules + "\\DlTestModule";
  // Declared before the registered value, so it is destroyed after it: the value goes first, then
  // the whole key with any parents that did not exist.
  KeptKeyTree kept(HKEY_LOCAL_MACHINE, key);
  // The key with this value is what makes the module known to dltrace; 0 means that it is switched
  // off at the start.
  devkit::ScopedRegistryValue registered(HKEY_LOCAL_MACHINE, key, kTraceSendMessagesValue);
  ASSERT_TRUE(registered.SetDword(0));
  EXPECT_EQ(RunProgram("dltrace.exe", {"--enable=dltestmodule"}, scratch_, 30).exitCode, kAllWork);
  auto tree = ReadKeyTree(HKEY_LOCAL_MACHINE, key);
  ASSERT_TRUE(tree);
  // Switching on turns the value from 0 to 1. A DWORD is stored lowest byte first, so 1 reads as
  // the bytes 1, 0, 0, 0.
  EXPECT_EQ(tree->values[kTraceSendMessagesValue].data, (std::vector<BYTE>{1, 0, 0, 0}));
  // A file name of the known module, a name nobody has, and a module of the project that has no
  // key here.
  for (const char* refused : {"DlTestModule.dll", "NoSuchModule", "profrelay"}) {
    SCOPED_TRACE(refused);
    RunResult run = RunProgram("dltrace.exe", {"--enable", refused}, scratch_, 30);
    EXPECT_EQ(run.exitCode, kBadUsage);
    // Refusing is not enough: a key created on the way would make the wrong name a known module
    // for the next call.
    EXPECT_FALSE(devkit::KeyExists(HKEY_LOCAL_MACHINE, modules + "\\" + refused));
  }
  EXPECT_EQ(RunProgram("dltrace.exe", {"--forget", "DLTESTMODULE"}, scratch_, 30).exitCode,
            kAllWork);
  EXPECT_FALSE(devkit::KeyExists(HKEY_LOCAL_MACHINE, key));
  // The key is gone after the first --forget, so the same name is now unknown and refused.
  EXPECT_EQ(RunProgram("dltrace.exe", {"--forget", "DlTestModule"}, scratch_, 30).exitCode,
            kBadUsage);
}

// ---------------------------------------------------------------------------
// The verdicts agree with what the modules create when a host loads them.

// A built module under hostsim on the same definitions; the parameter says
// which module (true: profrelay).
class DllinkAgreement : public ::testing::WithParamInterface<bool>,
                        public testkit::HostedLinkTest,
                        protected DefinitionStores {
 protected:
  DllinkAgreement() : HostedLinkTest(GetParam() ? "profrelay.dll" : "ocrrelay.dll") {}
  void SetUp() override {
    HostedLinkTest::SetUp();
    // A failed ASSERT in the base's SetUp only returns from that function, so without this check
    // the code would go on with a host that is not ready.
    if (HasFatalFailure()) return;
    // A settings file in the scratch directory, so that the run neither reads nor changes one from
    // elsewhere.
    settingsFile_ = scratch_.Path("hostsim.ini");
    HostSim_SetSettingsFile(settingsFile_.c_str());
  }

  // What a created link is: its name, its program and its icon.
  static std::string Described(const std::string& noun, const std::string& program, long long kind,
                               const std::string& iconText) {
    // Both sides of the comparison go through here, the JSON report and the module's records. Icon
    // 201 of A_Made, with kind 3, gives "Pad | notepad.exe | 3 201".
    std::string text = noun;
    text.append(" | ").append(program).append(" | ").append(std::to_string(kind));
    text.append(" ").append(iconText);
    return text;
  }

  template <class Record>
  static std::string DescribedRecord(const HostSimService& service) {
    // The cast is not checked: Record has to be the record type of the module that is loaded,
    // since each module keeps its own.
    const auto* r = static_cast<const Record*>(service.service);
    return Described(service.displayName, r->wordProcessor.c_str(), r->iconKind,
                     r->iconSpec.c_str());
  }

  // The services the module created in hostsim, read from its own records.
  std::multiset<std::string> ServicesOf(bool profrelay, Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    // A multiset ignores the order in which the services come but still counts equal ones, so a
    // link created twice would be noticed.
    std::multiset<std::string> services;
    EXPECT_EQ(link_.Initialize(), 0);
    for (uint32_t i = 0; i < HostSim_GetServiceCount(); ++i) {
      HostSimService service{};
      HostSim_GetService(i, &service);
      services.insert(profrelay ? DescribedRecord<profrelay::LinkService>(service)
                                : DescribedRecord<ocrrelay::LinkService>(service));
    }
    // Called after the loop, because the descriptions are read from records that belong to the
    // module. What is returned are strings of the test's own.
    link_.Uninitialize();
    return services;
  }

  std::string settingsFile_;
};

TEST_P(DllinkAgreement, CreatedLinesAreTheServicesTheModulesCreate) {
  const bool profrelay = GetParam();
  AddDefinitions(profrelay, VerdictCases(profrelay));
  // dllink runs and ends before the module is loaded here, so both start from the same
  // definitions.
  RunResult run =
      RunDllink({"list", "--json", "--module", profrelay ? "profrelay" : "ocrrelay"}, scratch_);
  auto document = ParseJson(run.out);
  ASSERT_TRUE(document) << run.out;
  const Json& report = (*document)["modules"][0];
  std::multiset<std::string> created;
  std::vector<Json> links = report["definitions"].items;
  // The Any Word Processor is reported apart from the definitions but is a service like the others
  // in the host. For ocrrelay its verdict is not "created", so the loop drops it.
  links.push_back(report["anyWordProcessor"]);
  for (const Json& link : links) {
    if (link["verdict"].text != "created") continue;
    created.insert(Described(link["noun"].text, link["program"].text, link["icon"]["kind"].number,
                             link["icon"]["spec"].text));
  }
  // A_Made and H_DefaultIcon make 2, and profrelay's Any Word Processor is the third. The count
  // also keeps two empty sets from passing as agreement.
  EXPECT_EQ(created.size(), profrelay ? 3u : 2u);
  EXPECT_EQ(created, ServicesOf(profrelay));
}

// Bool() runs the test with false and with true, and the function below turns the value into the
// module's name, so a failure shows at once which module disagrees.
INSTANTIATE_TEST_SUITE_P(BothModules, DllinkAgreement, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "profrelay" : "ocrrelay");
                         });

}  // namespace
}  // namespace dllinktest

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

#include "devkit/scratch_files.h"
#include "frame/unique_handle.h"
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
constexpr char kAbsentProgram[] = "dllink-absent.exe";
constexpr int kAllWork = 0;
constexpr int kSomeFail = 1;
constexpr int kBadUsage = 2;

using Values = std::vector<std::pair<const char*, std::string>>;

// One definition and the verdict line dllink must give for it.
struct DefinitionCase {
  std::string name;
  Values values;
  const char* verdict;
  std::string detail;
};

// One definition per verdict, for either module. Names sort as listed, so
// ocrrelay reads them in this order too, and the first "Pad" keeps its noun.
std::vector<DefinitionCase> VerdictCases(bool profrelay) {
  std::string notFound = "\"";
  notFound += kAbsentProgram;
  notFound += "\" not found in searchpath";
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
  std::string rest = line.substr(std::min(line.size(), name.size() + 2));
  rest.erase(0, rest.find_first_not_of(' '));
  for (const char* word : {"not created", "creation error", "created"}) {
    if (rest.rfind(word, 0) == 0) {
      std::string detail = rest.substr(strlen(word));
      detail.erase(0, detail.find_first_not_of(' '));
      return {word, detail};
    }
  }
  return {"", rest};
}

// The stores of both modules' definitions, each put back as it was when the
// test ends: ocrrelay's key under HKLM and profrelay's VEVAZAZ.INI.
class DefinitionStores {
 protected:
  ~DefinitionStores() {
    // The profile cache must not keep the file open past the test.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
  }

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
      ASSERT_EQ(
          RegSetValueExA(key.get(), value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1)),
          ERROR_SUCCESS);
    }
  }

  void AddProfileDefinition(const std::string& section, const Values& values,
                            Caller caller = Caller::current()) {
    CallerTrace trace(caller);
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
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
  }

  // Both stores as they stand, to show that a refused command wrote nothing.
  std::pair<std::optional<KeptKeyTree::Node>, std::string> Stores() {
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
    return {ReadKeyTree(HKEY_LOCAL_MACHINE, devkit::kSavedDefinitionsKey),
            devkit::FileContents(hostProfile_.path()).value_or("")};
  }

  KeptKeyTree definitions_{HKEY_LOCAL_MACHINE, devkit::kSavedDefinitionsKey};
  devkit::ScopedWindowsProfileFile hostProfile_{kHostProfile};
};

class DllinkTest : public ::testing::Test, protected DefinitionStores {
 protected:
  devkit::ScratchDirectory scratch_;
};

// ---------------------------------------------------------------------------
// list: one definition per verdict.

TEST_F(DllinkTest, ListGivesEachDefinitionTheVerdictOfItsModule) {
  for (bool profrelay : {false, true}) {
    SCOPED_TRACE(profrelay ? "profrelay" : "ocrrelay");
    const auto cases = VerdictCases(profrelay);
    AddDefinitions(profrelay, cases);
    RunResult run = RunDllink({"list", "--module", profrelay ? "profrelay" : "ocrrelay"}, scratch_);
    EXPECT_EQ(run.exitCode, kSomeFail) << run.out << run.err;
    for (const DefinitionCase& c : cases) {
      SCOPED_TRACE(c.name);
      std::string line = run.LineOf(c.name);
      ASSERT_FALSE(line.empty()) << run.out;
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
  AddRegistryDefinition("Pad", {{"noun", "Pad"}, {"exe_name", "notepad.exe"}});
  AddProfileDefinition("Pad", {{"noun", "Pad"}, {"exe_name", "notepad.exe"}});
  RunResult run = RunDllink({"list"}, scratch_);
  EXPECT_EQ(run.exitCode, kAllWork) << run.out << run.err;
}

TEST_F(DllinkTest, DefinitionNamesTooLongForOcrRelaysListAreSaidToBeUnread) {
  // Six names of 200 characters need 1207 bytes as a list.
  for (char c : std::string("abcdef")) {
    AddRegistryDefinition(std::string(200, c),
                          {{"noun", std::string(1, c)}, {"exe_name", "notepad.exe"}});
  }
  RunResult run = RunDllink({"list", "--module", "ocrrelay"}, scratch_);
  EXPECT_EQ(run.exitCode, kSomeFail);
  EXPECT_NE(run.out.find("  the names of the definitions need more than 1024 bytes as a list: "
                         "ocrrelay reads none of them\n  no definitions\n"),
            std::string::npos)
      << run.out;
}

TEST_F(DllinkTest, AProfRelayListTooLongForItsRoomIsSaidToLoseItsLastName) {
  // 120 names of 9 characters need 1201 bytes; profrelay reads 1024.
  for (int i = 0; i < 120; ++i) {
    char name[16];
    snprintf(name, sizeof(name), "Link%05d", i);
    AddProfileDefinition(name, {});
  }
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
  RunResult run = RunDllink({"list", "--module", "profrelay"}, scratch_);
  EXPECT_EQ(run.exitCode, kSomeFail);
  EXPECT_NE(run.out.find("  the list of link sections does not fit its 1024 bytes: profrelay "
                         "leaves out the last name it reads, \"Li\"\n"),
            std::string::npos)
      << run.out;
  // 102 whole names fit before the cut one.
  EXPECT_FALSE(run.LineOf("Link00101").empty());
  EXPECT_TRUE(run.LineOf("Li").empty());
  EXPECT_TRUE(run.LineOf("Link00102").empty());
}

TEST_F(DllinkTest, WithoutDefinitionsOcrRelayOffersTheAnyWordProcessor) {
  RunResult run = RunDllink({"list", "--module", "ocrrelay"}, scratch_);
  EXPECT_EQ(run.exitCode, kAllWork);
  EXPECT_NE(run.out.find("  no definitions\n  Any Word Processor: created"), std::string::npos)
      << run.out;
}

TEST_F(DllinkTest, ProfRelaySettingsAreShownFromTheSettingsFileItIsGiven) {
  AddProfileDefinition("Pad", {{"noun", "Pad"}, {"exe_name", "notepad.exe"}});
  std::string settings = scratch_.WriteFile("settings.ini",
                                            "[Pad]\r\nOCRVendor=Pkg\r\nDocumentFormat=Rich Text "
                                            "Format (*.rtf)\r\nWordProcessor=C:\\wp.exe\r\n");
  RunResult run = RunDllink({"list", "--module", "profrelay", "--settings", settings}, scratch_);
  EXPECT_EQ(run.exitCode, kAllWork) << run.err;
  EXPECT_NE(run.out.find(R"x(settings: OCRVendor "Pkg"  DocumentFormat "Rich Text Format (*.rtf)")x"
                         R"x(  WordProcessor "C:\wp.exe")x"),
            std::string::npos)
      << run.out;

  RunResult without = RunDllink({"list", "--module", "profrelay"}, scratch_);
  EXPECT_NE(without.out.find("settings: the host's settings file (give it with --settings FILE)"),
            std::string::npos)
      << without.out;
  RunResult ocr = RunDllink({"list", "--module", "ocrrelay"}, scratch_);
  EXPECT_NE(ocr.out.find("settings: kept by the host"), std::string::npos) << ocr.out;

  RunResult missing = RunDllink({"list", "--settings", scratch_.Path("absent.ini")}, scratch_);
  EXPECT_EQ(missing.exitCode, kBadUsage);
  EXPECT_NE(missing.err.find("cannot read the settings file"), std::string::npos) << missing.err;
}

// ---------------------------------------------------------------------------
// --json, parsed back.

TEST_F(DllinkTest, JsonListCarriesTheSameVerdicts) {
  AddRegistryDefinition(
      "Quote", {{"noun", "Say \"hi\"\t\\ now"}, {"exe_name", "notepad.exe"}, {"icon", "201"}});
  AddRegistryDefinition("Zed", {{"noun", "Zed"}});
  AddProfileDefinition("Pad", {{"noun", "Pad"}, {"exe_name", kAbsentProgram}});
  RunResult run = RunDllink({"list", "--json"}, scratch_);
  ASSERT_EQ(run.exitCode, kSomeFail) << run.err;
  auto document = ParseJson(run.out);
  ASSERT_TRUE(document) << run.out;
  const Json& doc = *document;
  EXPECT_EQ(doc["exitCode"].number, kSomeFail);
  const Json& ocr = doc["modules"][0];
  EXPECT_EQ(ocr["module"].text, "ocrrelay");
  ASSERT_EQ(ocr["definitions"].items.size(), 2u);
  const Json& quote = ocr["definitions"][0];
  EXPECT_EQ(quote["name"].text, "Quote");
  EXPECT_EQ(quote["verdict"].text, "created");
  EXPECT_EQ(quote["result"].number, 1);
  EXPECT_EQ(quote["noun"].text, "Say \"hi\"\t\\ now");
  EXPECT_EQ(quote["program"].text, "notepad.exe");
  EXPECT_EQ(quote["icon"]["kind"].number, 3);
  EXPECT_EQ(quote["icon"]["spec"].text, "201");
  EXPECT_EQ(quote["userMade"].kind, Json::Kind::kBool);
  EXPECT_FALSE(quote["userMade"].boolean);
  const Json& zed = ocr["definitions"][1];
  EXPECT_EQ(zed["verdict"].text, "not created");
  EXPECT_EQ(zed["reason"].text, "Missing ExeName setting");
  EXPECT_EQ(ocr["anyWordProcessor"]["verdict"].text, "not offered");

  const Json& prof = doc["modules"][1];
  EXPECT_EQ(prof["module"].text, "profrelay");
  EXPECT_EQ(prof["definitions"][0]["reason"].text, "\"dllink-absent.exe\" not found in searchpath");
  EXPECT_EQ(prof["anyWordProcessor"]["verdict"].text, "created");
  EXPECT_EQ(prof["anyWordProcessor"]["noun"].text, "Any Word Processor");
}

// ---------------------------------------------------------------------------
// check: step by step.

TEST_F(DllinkTest, CheckNumbersTheReadsAndTriesThatLedToTheVerdict) {
  AddRegistryDefinition("Missing", {{"noun", "M"}, {"exe_name", kAbsentProgram}});
  AddProfileDefinition("FromIni", {{"noun", "I"},
                                   {"exe_name", "notepad.exe"},
                                   {"dir_type", "2"},
                                   {"ini_section", "DllinkDirs"},
                                   {"ini_dir_key", "Editor"}});
  RunResult run = RunDllink({"check", "missing"}, scratch_);
  EXPECT_EQ(run.exitCode, kSomeFail) << run.err;
  std::string keyPath = "HKLM\\";
  keyPath += devkit::kSavedDefinitionsKey;
  keyPath += "\\Missing";
  for (std::string step :
       {std::string("1. registry ") + keyPath + " value noun = \"M\"",
        std::string(". host: link name \"M\" is free"),
        std::string(". registry ") + keyPath + " value exe_name = \"dllink-absent.exe\"",
        std::string(". search path for \"dllink-absent.exe\": not found"),
        std::string("  verdict: not created  \"dllink-absent.exe\" not found in searchpath")}) {
    EXPECT_NE(run.out.find(step), std::string::npos) << step << "\n" << run.out;
  }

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
  EXPECT_EQ((*document)["definition"]["verdict"].text, "not created");
  EXPECT_GE((*document)["definition"]["steps"].items.size(), 4u);

  RunResult unknown = RunDllink({"check", "NoSuchDefinition"}, scratch_);
  EXPECT_EQ(unknown.exitCode, kBadUsage);
  EXPECT_NE(unknown.err.find("no definition named \"NoSuchDefinition\""), std::string::npos);
}

TEST_F(DllinkTest, CheckOfATakenNameShowsTheBoxInsteadOfShowingIt) {
  AddRegistryDefinition("First", {{"noun", "Same"}, {"exe_name", "notepad.exe"}});
  AddRegistryDefinition("Second", {{"noun", "same"}, {"exe_name", "notepad.exe"}});
  RunResult run = RunDllink({"check", "Second"}, scratch_);
  EXPECT_EQ(run.exitCode, kSomeFail);
  EXPECT_NE(run.out.find("host: link name \"same\" is taken by an earlier link"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("the module would show the box \"same Link Problem\": \"Cannot create a "
                         "link because specified link name is already in use\""),
            std::string::npos)
      << run.out;
}

// ---------------------------------------------------------------------------
// add and remove.

TEST_F(DllinkTest, AddRefusesEachBadValueAndWritesNothing) {
  AddRegistryDefinition("Existing", {{"noun", "Pad"}, {"exe_name", "notepad.exe"}});
  AddProfileDefinition("Existing", {{"noun", "Pad"}, {"exe_name", "notepad.exe"}});
  static const struct {
    const char* module;
    std::vector<std::string> arguments;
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
  const auto before = Stores();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    std::vector<std::string> arguments = {"add", "--module", cases[i].module};
    arguments.insert(arguments.end(), cases[i].arguments.begin(), cases[i].arguments.end());
    RunResult run = RunDllink(arguments, scratch_);
    EXPECT_EQ(run.exitCode, kBadUsage) << run.out;
    EXPECT_NE(run.err.find("refused, nothing written"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(cases[i].refusal), std::string::npos) << run.err;
    EXPECT_TRUE(Stores() == before);
  }
}

// A definition its module would give no link for is taken back, unless the
// user asks to keep it (a program to be installed later).
TEST_F(DllinkTest, AddTakesBackADefinitionTheModuleWouldNotCreateUnlessKept) {
  AddProfileDefinition("Keep", {{"noun", "Keep"}, {"exe_name", "notepad.exe"}});
  for (const char* module : {"ocrrelay", "profrelay"}) {
    SCOPED_TRACE(module);
    const std::vector<std::string> arguments = {"add",   "--module", module,
                                                "Later", "--noun",   "Later",
                                                "--exe", "notyetinstalled.exe"};
    const auto before = Stores();
    RunResult refused = RunDllink(arguments, scratch_);
    EXPECT_EQ(refused.exitCode, kSomeFail) << refused.out;
    EXPECT_NE(refused.err.find("refused, nothing written: the module would not create it: "
                               "\"notyetinstalled.exe\" not found in searchpath"),
              std::string::npos)
        << refused.err;
    EXPECT_TRUE(Stores() == before);

    std::vector<std::string> keep = arguments;
    keep.push_back("--keep");
    RunResult kept = RunDllink(keep, scratch_);
    EXPECT_EQ(kept.exitCode, kSomeFail) << kept.err;
    EXPECT_NE(kept.out.find("kept as asked: not created"), std::string::npos) << kept.out;
    EXPECT_FALSE(Stores() == before);
    RunResult remove = RunDllink({"remove", "Later", "--module", module}, scratch_);
    EXPECT_EQ(remove.exitCode, kAllWork) << remove.err;
    RunResult list = RunDllink({"list", "--module", module}, scratch_);
    EXPECT_EQ(list.LineOf("Later"), "") << list.out;
  }
}

TEST_F(DllinkTest, AddedDefinitionsAreListedCreatedAndRemovedOnesAreGone) {
  AddProfileDefinition("Keep", {{"noun", "Keep"}, {"exe_name", "notepad.exe"}});
  for (const char* module : {"ocrrelay", "profrelay"}) {
    SCOPED_TRACE(module);
    RunResult add = RunDllink({"add", "--module", module, "Fresh", "--noun", "Fresh", "--exe",
                               "notepad.exe", "--icon", "202", "--text-format-tokens", "$rtf"},
                              scratch_);
    EXPECT_EQ(add.exitCode, kAllWork) << add.err;
    EXPECT_EQ(add.out, std::string("added Fresh to ") + module + ": created  resource 202\n");
    RunResult list = RunDllink({"list", "--module", module}, scratch_);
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
  EXPECT_FALSE(devkit::KeyExists(HKEY_LOCAL_MACHINE,
                                  std::string(devkit::kSavedDefinitionsKey) + "\\Fresh"));
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
  EXPECT_EQ(devkit::ReadProfileEntry(kHostProfile, kLinkListSection, "Fresh"), std::nullopt);
  EXPECT_EQ(devkit::ReadProfileEntry(kHostProfile, "Fresh", "noun"), std::nullopt);
  EXPECT_EQ(devkit::ReadProfileEntry(kHostProfile, kLinkListSection, "Keep"), "1");
  EXPECT_EQ(devkit::ReadProfileEntry(kHostProfile, "Keep", "noun"), "Keep");
}

// The first and the last dir_type the locator knows are accepted: 1, the
// search path, and 5, the program of the class that an extension's key
// names (its directory must hold the exe file).
TEST_F(DllinkTest, AddAcceptsTheFirstAndLastDirType) {
  const std::string program = scratch_.WriteFile("app\\dlwp.exe");
  ASSERT_FALSE(program.empty());
  devkit::ScratchKey classKey(HKEY_CLASSES_ROOT, devkit::UniqueName("DllinkClass"));
  ASSERT_TRUE(classKey.SetString("", program + " %1", "shell\\open\\command"));
  devkit::ScratchKey extensionKey(HKEY_CLASSES_ROOT, devkit::UniqueName(".dlk"));
  ASSERT_TRUE(extensionKey.SetString("", classKey.path()));
  const struct {
    const char* dirType;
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
      EXPECT_EQ(add.out.rfind(std::string("added Edge to ") + module + ": created", 0), 0u)
          << add.out;
      RunResult list = RunDllink({"list", "--module", module}, scratch_);
      EXPECT_EQ(SplitVerdictLine(list.LineOf("Edge"), "Edge").first, "created") << list.out;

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
  for (const char* noun : {"\"Quoted\" \"Pad\"", "'Single Pad'", "  Blank Pad  "}) {
    SCOPED_TRACE(noun);
    RunResult add = RunDllink(
        {"add", "--module", "profrelay", "Given", "--noun", noun, "--exe", "notepad.exe"},
        scratch_);
    EXPECT_EQ(add.exitCode, kAllWork) << add.err;
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, kHostProfile);
    EXPECT_EQ(devkit::ReadProfileEntry(kHostProfile, "Given", "noun"), std::string(noun));
    RunResult remove = RunDllink({"remove", "Given", "--module", "profrelay"}, scratch_);
    EXPECT_EQ(remove.exitCode, kAllWork) << remove.err;
  }
}

TEST_F(DllinkTest, RemoveNeverTouchesTheListOfLinkSections) {
  AddProfileDefinition("Keep", {{"noun", "Keep"}, {"exe_name", "notepad.exe"}});
  const auto before = Stores();
  for (const char* name : {"IniTextLink", "initextlink"}) {
    RunResult run = RunDllink({"remove", name, "--module", "profrelay"}, scratch_);
    EXPECT_EQ(run.exitCode, kBadUsage) << name;
    EXPECT_NE(run.err.find("is the list of link sections"), std::string::npos) << run.err;
    EXPECT_TRUE(Stores() == before) << name;
  }
}

TEST_F(DllinkTest, RemoveAsksWhichModuleWhenBothHaveTheName) {
  AddRegistryDefinition("Both", {{"noun", "B"}, {"exe_name", "notepad.exe"}});
  AddProfileDefinition("Both", {{"noun", "B"}, {"exe_name", "notepad.exe"}});
  const auto before = Stores();
  RunResult run = RunDllink({"remove", "Both"}, scratch_);
  EXPECT_EQ(run.exitCode, kBadUsage);
  EXPECT_NE(run.err.find("say which with --module"), std::string::npos) << run.err;
  RunResult none = RunDllink({"remove", "Nobody"}, scratch_);
  EXPECT_EQ(none.exitCode, kBadUsage);
  EXPECT_TRUE(Stores() == before);
}

// ---------------------------------------------------------------------------
// Usage.

TEST_F(DllinkTest, BadUsageGivesTheUsageOnStandardErrorAndExitCodeTwo) {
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
    SCOPED_TRACE(arguments.empty() ? "(none)" : arguments.back());
    RunResult run = RunDllink(arguments, scratch_);
    EXPECT_EQ(run.exitCode, kBadUsage);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("dllink", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("usage: dllink"), std::string::npos) << run.err;
  }
}

TEST_F(DllinkTest, EveryCommandHasItsHelp) {
  for (const char* command : {"list", "check", "add", "remove"}) {
    SCOPED_TRACE(command);
    RunResult run = RunDllink({command, "--help"}, scratch_);
    EXPECT_EQ(run.exitCode, kAllWork);
    EXPECT_EQ(run.out.rfind(std::string("usage: dllink ") + command, 0), 0u) << run.out;
  }
  RunResult general = RunDllink({"--help"}, scratch_);
  EXPECT_EQ(general.exitCode, kAllWork);
  EXPECT_NE(general.out.find("exit codes: 0"), std::string::npos);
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
    if (HasFatalFailure()) return;
    settingsFile_ = scratch_.Path("hostsim.ini");
    HostSim_SetSettingsFile(settingsFile_.c_str());
  }

  // What a created link is: its name, its program and its icon.
  static std::string Described(const std::string& noun, const std::string& program, long long kind,
                               const std::string& iconText) {
    std::string text = noun;
    text.append(" | ").append(program).append(" | ").append(std::to_string(kind));
    text.append(" ").append(iconText);
    return text;
  }

  template <class Record>
  static std::string DescribedRecord(const HostSimService& service) {
    const auto* r = static_cast<const Record*>(service.service);
    return Described(service.displayName, r->wordProcessor.c_str(), r->iconKind,
                     r->iconSpec.c_str());
  }

  // The services the module created in hostsim, read from its own records.
  std::multiset<std::string> ServicesOf(bool profrelay, Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    std::multiset<std::string> services;
    EXPECT_EQ(link_.Initialize(), 0);
    for (uint32_t i = 0; i < HostSim_GetServiceCount(); ++i) {
      HostSimService service{};
      HostSim_GetService(i, &service);
      services.insert(profrelay ? DescribedRecord<profrelay::LinkService>(service)
                                : DescribedRecord<ocrrelay::LinkService>(service));
    }
    link_.Uninitialize();
    return services;
  }

  std::string settingsFile_;
};

TEST_P(DllinkAgreement, CreatedLinesAreTheServicesTheModulesCreate) {
  const bool profrelay = GetParam();
  AddDefinitions(profrelay, VerdictCases(profrelay));
  RunResult run =
      RunDllink({"list", "--json", "--module", profrelay ? "profrelay" : "ocrrelay"}, scratch_);
  auto document = ParseJson(run.out);
  ASSERT_TRUE(document) << run.out;
  const Json& report = (*document)["modules"][0];
  std::multiset<std::string> created;
  std::vector<Json> links = report["definitions"].items;
  links.push_back(report["anyWordProcessor"]);
  for (const Json& link : links) {
    if (link["verdict"].text != "created") continue;
    created.insert(Described(link["noun"].text, link["program"].text, link["icon"]["kind"].number,
                             link["icon"]["spec"].text));
  }
  EXPECT_EQ(created.size(), profrelay ? 3u : 2u);
  EXPECT_EQ(created, ServicesOf(profrelay));
}

INSTANTIATE_TEST_SUITE_P(BothModules, DllinkAgreement, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "profrelay" : "ocrrelay");
                         });

}  // namespace
}  // namespace dllinktest

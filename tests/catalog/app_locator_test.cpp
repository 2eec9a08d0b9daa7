// The application locator against scratch definitions (registry keys and
// VEVAZAZ.INI sections), profile files, class registrations and files.
#include "catalog/app_locator.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "devkit/scoped_registry.h"
#include "devkit/scratch_files.h"
#include "tests/kit/caller.h"
#include "tests/kit/code_page_names.h"
#include "tests/kit/test_data.h"

namespace {

using testkit::Caller;
using testkit::CallerTrace;

using devkit::ScratchDirectory;
using devkit::ScratchKey;
using devkit::ScratchProfileFile;
using devkit::ScratchProfileSections;

constexpr unsigned char kGuard = 0xbd;
// Fills the error text before a run. No diagnostic expected in these tests begins with Q, so a
// first byte that is still Q means the locator wrote nothing there.
constexpr char kPoison = 'Q';
constexpr size_t kGuardBytes = 16;

using Values = std::vector<std::pair<const char*, const char*>>;

// What one case puts on the machine. Paths in it may use the tokens {root},
// {app}, {appshort} (the 8.3 form of {app}), {ini}, {class} and {ext}. The
// directory {app} is named "app" followed by a name of the code page the test
// runs in (tests/kit/code_page_names.h): in a double-byte one it ends in a
// character whose second byte is a backslash, which no rule may take for a
// directory's closing backslash. Files below "app\" go into {app}.
struct Machine {
  Values values = {};                   // the definition's own values
  std::vector<const char*> files = {};  // below {root}; a trailing backslash makes a directory
  // Stored in the private INI file, not in the definition: types 2 and 4 reach it through
  // ini_section and ini_dir_key.
  const char* setting = nullptr;        // [Word] Dir of {ini}
  const char* command = nullptr;        // HKCR\{class}\shell\open\command
  const char* extClass = nullptr;       // default value of HKCR\{ext}; nullptr: no such key
  const char* extCommand = nullptr;     // HKCR\{ext}\shell\open\command
  bool inAppDirectory = false;          // the current directory is {app}
};

// Scratch state of one case; everything is removed when it goes.
class Scene {
 public:
  explicit Scene(DefinitionSource source) : source_(source) {
    app_ = dir_.AddDirectory(appName_);
    tokens_ = {{"{root}", dir_.path()},
               {"{app}", app_},
               {"{appshort}", devkit::ShortPathOf(app_)},
               {"{ini}", privateIni_.path()},
               {"{class}", className_},
               {"{ext}", ext_}};
  }
  ~Scene() {
    if (!oldDirectory_.empty()) SetCurrentDirectoryA(oldDirectory_.c_str());
  }

  void Apply(const Machine& machine, Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    for (const auto& [name, value] : machine.values) Define(name, Expand(value));
    for (const char* file : machine.files) {
      std::string relative = file;
      if (relative.rfind("app\\", 0) == 0) relative = appName_ + relative.substr(3);
      if (relative.back() == '\\') {
        dir_.AddDirectory(relative.substr(0, relative.size() - 1));
      } else {
        dir_.WriteFile(relative);
      }
    }
    if (machine.setting) {
      ASSERT_TRUE(privateIni_.Set("Word", "Dir", Expand(machine.setting)));
    }
    if (machine.command) {
      ASSERT_TRUE(class_.SetString("", Expand(machine.command), "shell\\open\\command"));
    }
    if (machine.extClass) {
      extKey_.emplace(HKEY_CLASSES_ROOT, ext_);
      if (*machine.extClass) {
        ASSERT_TRUE(extKey_->SetString("", Expand(machine.extClass)));
      }
      if (machine.extCommand) {
        ASSERT_TRUE(extKey_->SetString("", Expand(machine.extCommand), "shell\\open\\command"));
      }
    }
    if (machine.inAppDirectory) {
      char current[MAX_PATH];
      GetCurrentDirectoryA(sizeof(current), current);
      oldDirectory_ = current;
      ASSERT_TRUE(SetCurrentDirectoryA(app_.c_str()));
    }
  }

  void Define(const std::string& name, const std::string& value,
              Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    if (source_ == SourceRegistry) {
      ASSERT_TRUE(definition_.SetString(name, value));
    } else {
      ASSERT_TRUE(hostProfile_.Set(section_, name, value));
    }
  }

  std::string Expand(const std::string& text) const {
    return testkit::ExpandTokens(text, tokens_);
  }

  // The definitionKey of the source.
  const char* definitionKey() const {
    return source_ == SourceRegistry ? definition_.path().c_str() : section_.c_str();
  }
  const std::string& privateIni() const { return privateIni_.path(); }
  ScratchProfileSections& hostProfile() { return hostProfile_; }
  const std::string& section() const { return section_; }

 private:
  DefinitionSource source_;
  ScratchDirectory dir_;
  const std::string appName_ = "app" + testkit::NamesOfThisCodePage().backslashTrail;
  std::string app_;
  ScratchKey definition_{HKEY_LOCAL_MACHINE, std::string(kFlowLinksKeyPath) + "\\" + kTextCategory +
                                                 "\\" + devkit::UniqueName("CatalogLocator")};
  std::string section_ = devkit::UniqueName("CatalogLocator");
  ScratchProfileSections hostProfile_{kHostProfileFile};
  ScratchProfileFile privateIni_{dir_, "private.ini"};
  std::string className_ = devkit::UniqueName("DlCatalogClass");
  std::string ext_ = devkit::UniqueName(".dlc");
  ScratchKey class_{HKEY_CLASSES_ROOT, className_};
  std::optional<ScratchKey> extKey_;
  devkit::ScopedSearchPath searchPath_{dir_.Path("path")};
  std::string oldDirectory_;
  std::vector<std::pair<std::string, std::string>> tokens_;
};

// The locator's outputs, with guard bytes behind both buffers.
struct LocatorOutcome {
  int result;
  std::string exeName;
  std::string errorText;
  bool errorTextTouched;
  bool guardsIntact;
};

LocatorOutcome Locate(const LocatorOptions& options, const Scene& scene, int dirType,
                      const char* exeName, bool withErrorText) {
  std::vector<char> exe(kExeNameSize + kGuardBytes, static_cast<char>(kGuard));
  snprintf(exe.data(), kExeNameSize, "%s", exeName);
  std::vector<char> error(kLocatorErrorTextSize + kGuardBytes, static_cast<char>(kGuard));
  std::fill(error.begin(), error.begin() + kLocatorErrorTextSize, kPoison);
  int result =
      LocateApplicationFrom(options, scene.definitionKey(), dirType, exe.data(),
                            scene.privateIni().c_str(), withErrorText ? error.data() : nullptr);
  auto intact = [](const std::vector<char>& bytes, size_t size) {
    return std::all_of(bytes.begin() + size, bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) == kGuard; });
  };
  bool touched = error[0] != kPoison;
  return {result, exe.data(),
          touched ? std::string(error.data(), strnlen(error.data(), kLocatorErrorTextSize)) : "",
          touched, intact(exe, kExeNameSize) && intact(error, kLocatorErrorTextSize)};
}

// Runs with a text buffer and without one: the same answer either way.
void ExpectLocates(const LocatorOptions& options, Scene& scene, int dirType, const char* exeName,
                   int expected, const std::string& program, const std::string& text) {
  LocatorOutcome withText = Locate(options, scene, dirType, exeName, true);
  EXPECT_EQ(withText.result, expected);
  EXPECT_EQ(withText.exeName, program);
  EXPECT_EQ(withText.errorText, text);
  EXPECT_TRUE(withText.guardsIntact);
  LocatorOutcome withoutText = Locate(options, scene, dirType, exeName, false);
  EXPECT_EQ(withoutText.result, expected);
  EXPECT_EQ(withoutText.exeName, program);
}

struct LocatorCase {
  const char* label;
  int dirType;
  const char* exeName;
  Machine machine;
  int expected;
  const char* program;  // exeName afterwards
  const char* text;     // "" on success
};

const Values kIniWord = {{"ini_section", "Word"}, {"ini_dir_key", "Dir"}};
const char* const kWordInApp[] = {"app\\WORD.EXE"};

// The types differ in how they find the directory. Type 1 asks the search path. Type 2 takes the
// INI entry as a directory, while type 4 takes it as a file path and drops the last part, so
// {app}\WINWORD.EXE leads to {app}\WORD.EXE. Type 3 uses the directory of the program registered
// for the class in reg_key, and type 5 first goes from an extension to its class. The numbers -1,
// 0 and 6 are refused as undefined.
TEST(Locator, EveryDirectoryTypeAndItsDiagnostics) {
  // The failing rows stop at successive steps: a missing definition value, an INI entry or class
  // that cannot be read, a program that is not in the directory found. In type 3 the registered
  // REG.EXE must itself exist: without it the answer is "Unable to query", although WORD.EXE is
  // there. Types 3 and 5 give the directory back in its 8.3 form.
  const LocatorCase cases[] = {
      {"dir_type 0",
       0,
       "WORD.EXE",
       {.values = {{"check_file", "CHECK.DAT"}}},
       0,
       "WORD.EXE",
       "Undefined dir_type 0"},
      {"dir_type 6", 6, "WORD.EXE", {}, 0, "WORD.EXE", "Undefined dir_type 6"},
      {"dir_type -1", -1, "WORD.EXE", {}, 0, "WORD.EXE", "Undefined dir_type -1"},

      {"1: not on the search path",
       1,
       "DLCATNONE.EXE",
       {},
       0,
       "DLCATNONE.EXE",
       "\"DLCATNONE.EXE\" not found in searchpath"},
      {"1: found, check file plays no part",
       1,
       "DLCATWP.EXE",
       {.values = {{"check_file", "MISSING.DAT"}}, .files = {"path\\DLCATWP.EXE"}},
       1,
       "DLCATWP.EXE",
       ""},
      {"1: upgrade file on the search path",
       1,
       "DLCATWP.EXE",
       {.values = {{"upgrade_file", "DLCATUP.DAT"}},
        .files = {"path\\DLCATWP.EXE", "path\\DLCATUP.DAT"}},
       0,
       "DLCATWP.EXE",
       "Found upgrade file: \"DLCATUP.DAT\""},
      {"1: upgrade file named, not installed",
       1,
       "DLCATWP.EXE",
       {.values = {{"upgrade_file", "DLCATUP.DAT"}}, .files = {"path\\DLCATWP.EXE"}},
       1,
       "DLCATWP.EXE",
       ""},

      {"2: no ini_section",
       2,
       "WORD.EXE",
       {.values = {{"ini_dir_key", "Dir"}}},
       0,
       "WORD.EXE",
       "Missing \"ini_section\" setting"},
      {"4: no ini_dir_key",
       4,
       "WORD.EXE",
       {.values = {{"ini_section", "Word"}}},
       0,
       "WORD.EXE",
       "Missing \"ini_dir_key\" setting"},
      {"2: setting missing",
       2,
       "WORD.EXE",
       {.values = kIniWord},
       0,
       "WORD.EXE",
       "Can't read \"[Word]\" \"Dir\" setting from \"{ini}\""},
      {"2: directory without backslash",
       2,
       "WORD.EXE",
       {.values = kIniWord, .files = {"app\\WORD.EXE"}, .setting = "{app}"},
       1,
       "{app}\\WORD.EXE",
       ""},
      {"2: directory with backslash",
       2,
       "WORD.EXE",
       {.values = kIniWord, .files = {"app\\WORD.EXE"}, .setting = "{app}\\"},
       1,
       "{app}\\WORD.EXE",
       ""},
      {"2: program missing",
       2,
       "WORD.EXE",
       {.values = kIniWord, .setting = "{app}"},
       0,
       "WORD.EXE",
       "Unable to locate app: \"{app}\\WORD.EXE\""},
      {"4: file path cut to its directory",
       4,
       "WORD.EXE",
       {.values = kIniWord, .files = {"app\\WORD.EXE"}, .setting = "{app}\\WINWORD.EXE"},
       1,
       "{app}\\WORD.EXE",
       ""},
      {"4: no directory, current directory",
       4,
       "WORD.EXE",
       {.values = kIniWord,
        .files = {"app\\WORD.EXE"},
        .setting = "WINWORD.EXE",
        .inAppDirectory = true},
       1,
       "WORD.EXE",
       ""},
      {"4: no directory, program missing",
       4,
       "WORD.EXE",
       {.values = kIniWord, .setting = "WINWORD.EXE"},
       0,
       "WORD.EXE",
       "Unable to locate app: \"WORD.EXE\""},

      {"3: no reg_key", 3, "WORD.EXE", {}, 0, "WORD.EXE", "Missing \"reg_key\" setting"},
      {"3: registered program's directory",
       3,
       "WORD.EXE",
       {.values = {{"reg_key", "{class}"}},
        .files = {"app\\REG.EXE", "app\\WORD.EXE"},
        .command = "{app}\\REG.EXE /n %1"},
       1,
       "{appshort}\\WORD.EXE",
       ""},
      {"3: registered program missing",
       3,
       "WORD.EXE",
       {.values = {{"reg_key", "{class}"}},
        .files = {"app\\WORD.EXE"},
        .command = "{app}\\REG.EXE /n %1"},
       0,
       "WORD.EXE",
       "Unable to query \"{class}\""},
      {"3: nothing registered",
       3,
       "WORD.EXE",
       {.values = {{"reg_key", "{class}"}}},
       0,
       "WORD.EXE",
       "Unable to query \"{class}\""},
      {"3: program missing beside the registered one",
       3,
       "WORD.EXE",
       {.values = {{"reg_key", "{class}"}}, .files = {"app\\REG.EXE"}, .command = "{app}\\REG.EXE"},
       0,
       "WORD.EXE",
       "Unable to locate app: \"{appshort}\\WORD.EXE\""},

      {"5: extension names the class",
       5,
       "WORD.EXE",
       {.values = {{"reg_key", "{ext}"}},
        .files = {"app\\REG.EXE", "app\\WORD.EXE"},
        .command = "\"{app}\\REG.EXE\" %1",
        .extClass = "{class}"},
       1,
       "{appshort}\\WORD.EXE",
       ""},
      {"5: extension not registered",
       5,
       "WORD.EXE",
       {.values = {{"reg_key", "{ext}"}}},
       0,
       "WORD.EXE",
       "Unable to resolve: \"{ext}\""},
      {"5: empty extension value is the class",
       5,
       "WORD.EXE",
       {.values = {{"reg_key", "{ext}"}},
        .files = {"app\\REG.EXE", "app\\WORD.EXE"},
        .extClass = "",
        .extCommand = "{app}\\REG.EXE"},
       1,
       "{appshort}\\WORD.EXE",
       ""},
      {"5: class not registered",
       5,
       "WORD.EXE",
       {.values = {{"reg_key", "{ext}"}}, .extClass = "{class}"},
       0,
       "WORD.EXE",
       "Unable to query \"{class}\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A new scene for each row, so no file, key or INI entry of one row can satisfy the next.
    Scene scene(SourceRegistry);
    scene.Apply(c.machine);
    ExpectLocates(kOcrRelayLocator, scene, c.dirType, c.exeName, c.expected,
                  scene.Expand(c.program), scene.Expand(c.text));
  }
}

// The order is upgrade file, check file, program. An upgrade file that is there ends the search
// even when the check file is missing too, and its diagnostic is the one reported. A check file
// must exist when it is named, yet it does not replace the program: with CHECK.DAT alone the
// locator still fails on WORD.EXE.
TEST(Locator, MarkerFilesInTheirFixedOrder) {
  static const struct {
    const char* label;
    const char* upgrade;
    const char* check;
    std::vector<const char*> files;
    int expected;
    const char* text;
  } cases[] = {
      {"upgrade present",
       "UPGRADE.DAT",
       "",
       {"app\\UPGRADE.DAT", "app\\WORD.EXE"},
       0,
       "Upgrade file exists: \"{app}\\UPGRADE.DAT\""},
      {"upgrade present, check missing",
       "UPGRADE.DAT",
       "CHECK.DAT",
       {"app\\UPGRADE.DAT"},
       0,
       "Upgrade file exists: \"{app}\\UPGRADE.DAT\""},
      {"check missing",
       "UPGRADE.DAT",
       "CHECK.DAT",
       {"app\\WORD.EXE"},
       0,
       "Unable to locate checkfile: \"{app}\\CHECK.DAT\""},
      {"check present, program missing",
       "",
       "CHECK.DAT",
       {"app\\CHECK.DAT"},
       0,
       "Unable to locate app: \"{app}\\WORD.EXE\""},
      {"check present, upgrade absent",
       "UPGRADE.DAT",
       "CHECK.DAT",
       {"app\\CHECK.DAT", "app\\WORD.EXE"},
       1,
       ""},
      {"a directory counts as a check file",
       "",
       "CHECK.DAT",
       {"app\\CHECK.DAT\\", "app\\WORD.EXE"},
       1,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Scene scene(SourceRegistry);
    Machine machine{.values = kIniWord, .setting = "{app}"};
    machine.files = c.files;
    machine.values.push_back({"upgrade_file", c.upgrade});
    machine.values.push_back({"check_file", c.check});
    scene.Apply(machine);
    // A failed search must leave the bare name in exeName, not a path it tried.
    ExpectLocates(kOcrRelayLocator, scene, DIR_INI_DIRECTORY, "WORD.EXE", c.expected,
                  c.expected ? scene.Expand("{app}\\WORD.EXE") : "WORD.EXE", scene.Expand(c.text));
  }
}

// A name of 20 characters needs 21 bytes with its terminator. The registry read gives nothing for
// it, so no check file is asked for and the program alone decides. The profile read gives the
// first 19 characters, and the search then depends on whether a file named ABCDEFGHIJKLMNOPQRS
// exists.
TEST(Locator, RegistryAndProfileReadALongCheckFileDifferently) {
  // 20 characters: too long for the registry read, cut to 19 from the profile.
  const char* const checkFile = "ABCDEFGHIJKLMNOPQRST";
  static const struct {
    DefinitionSource source;
    bool cutNamePresent;
    int expected;
    const char* text;
  } cases[] = {
      {SourceRegistry, false, 1, ""},
      {SourceProfile, false, 0, "Unable to locate checkfile: \"{app}\\ABCDEFGHIJKLMNOPQRS\""},
      {SourceProfile, true, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "source " << c.source << " present " << c.cutNamePresent);
    Scene scene(c.source);
    Machine machine{.values = kIniWord, .files = {"app\\WORD.EXE"}, .setting = "{app}"};
    machine.values.push_back({"check_file", checkFile});
    if (c.cutNamePresent) machine.files.push_back("app\\ABCDEFGHIJKLMNOPQRS");
    scene.Apply(machine);
    // Only the source is changed in the copy, so ocrrelay's path rules apply to both reads. It
    // must be the scene's source, or the locator would look for the definition where nothing was
    // written.
    LocatorOptions options = kOcrRelayLocator;
    options.source = c.source;
    ExpectLocates(options, scene, DIR_INI_DIRECTORY, "WORD.EXE", c.expected,
                  c.expected ? scene.Expand("{app}\\WORD.EXE") : "WORD.EXE", scene.Expand(c.text));
  }
}

TEST(Locator, ProfRelayDifferences) {
  // Both read the definition from the profile; only the rules differ.
  LocatorOptions ocrFromProfile = kOcrRelayLocator;
  ocrFromProfile.source = SourceProfile;
  const Values iniCheck = {
      {"ini_section", "Word"}, {"ini_dir_key", "Dir"}, {"check_file", "CHECK.DAT"}};
  const struct {
    const char* label;
    int dirType;
    Machine machine;
    int ocrRelay;
    const char* ocrProgram;
    int profRelay;
    const char* profProgram;
  } cases[] = {
      {"check file present, program missing",
       2,
       {.values = iniCheck, .files = {"app\\CHECK.DAT"}, .setting = "{app}"},
       0,
       "WORD.EXE",
       1,
       "{app}\\WORD.EXE"},
      {"no check file, program missing",
       2,
       {.values = kIniWord, .setting = "{app}"},
       0,
       "WORD.EXE",
       0,
       "WORD.EXE"},
      {"check file is a directory",
       2,
       {.values = iniCheck, .files = {"app\\CHECK.DAT\\", "app\\WORD.EXE"}, .setting = "{app}"},
       1,
       "{app}\\WORD.EXE",
       0,
       "WORD.EXE"},
      {"program is a directory",
       2,
       {.values = kIniWord, .files = {"app\\WORD.EXE\\"}, .setting = "{app}"},
       1,
       "{app}\\WORD.EXE",
       0,
       "WORD.EXE"},
      {"upgrade file is a directory",
       2,
       {.values = {{"ini_section", "Word"}, {"ini_dir_key", "Dir"}, {"upgrade_file", "UP.DAT"}},
        .files = {"app\\UP.DAT\\", "app\\WORD.EXE"},
        .setting = "{app}"},
       0,
       "WORD.EXE",
       1,
       "{app}\\WORD.EXE"},
      {"5: empty extension value stays the class name",
       5,
       {.values = {{"reg_key", "{ext}"}},
        .files = {"app\\REG.EXE", "app\\WORD.EXE"},
        .extClass = "",
        .extCommand = "{app}\\REG.EXE"},
       1,
       "{appshort}\\WORD.EXE",
       0,
       "WORD.EXE"},
      {"3: quoted program never accepted",
       3,
       {.values = {{"reg_key", "{class}"}},
        .files = {"app\\REG.EXE", "app\\WORD.EXE"},
        .command = "\"{app}\\REG.EXE\" %1"},
       1,
       "{appshort}\\WORD.EXE",
       0,
       "WORD.EXE"},
      {"3: no short form",
       3,
       {.values = {{"reg_key", "{class}"}},
        .files = {"app\\REG.EXE", "app\\WORD.EXE"},
        .command = "{app}\\REG.EXE %1"},
       1,
       "{appshort}\\WORD.EXE",
       1,
       "{app}\\WORD.EXE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Scene scene(SourceProfile);
    scene.Apply(c.machine);
    LocatorOutcome ocr = Locate(ocrFromProfile, scene, c.dirType, "WORD.EXE", true);
    EXPECT_EQ(ocr.result, c.ocrRelay);
    EXPECT_EQ(ocr.exeName, scene.Expand(c.ocrProgram));
    LocatorOutcome prof = Locate(kProfRelayLocator, scene, c.dirType, "WORD.EXE", true);
    EXPECT_EQ(prof.result, c.profRelay);
    EXPECT_EQ(prof.exeName, scene.Expand(c.profProgram));
    EXPECT_TRUE(ocr.guardsIntact && prof.guardsIntact);
  }
}

// This entry takes no options, no private INI path and no error buffer, so the test puts the
// definition and the directory setting into the host profile.
TEST(Locator, ProfRelayEntryReadsTheHostProfileAndGivesNoText) {
  for (bool programPresent : {true, false}) {
    SCOPED_TRACE(programPresent);
    Scene scene(SourceProfile);
    // Types 2 and 4 read their setting from VEVAZAZ.INI too.
    std::string settings = scene.section() + "Dirs";
    // No setting is given here, since Apply would write it to the private INI file. With OTHER.EXE
    // in place of WORD.EXE the directory still exists, and only the program is missing.
    scene.Apply({.values = {{"ini_section", settings.c_str()}, {"ini_dir_key", "Dir"}},
                 .files = {programPresent ? "app\\WORD.EXE" : "app\\OTHER.EXE"}});
    ASSERT_TRUE(scene.hostProfile().Set(settings, "Dir", scene.Expand("{app}")));
    char exeName[kExeNameSize] = "WORD.EXE";
    EXPECT_EQ(LocateProfileApplication(scene.section().c_str(), DIR_INI_DIRECTORY, exeName),
              programPresent ? 1 : 0);
    EXPECT_EQ(std::string(exeName), programPresent ? scene.Expand("{app}\\WORD.EXE") : "WORD.EXE");
  }
}

// Repeats the plain INI directory success through the entry without a LocatorOptions argument,
// which has to choose the registry by itself.
TEST(Locator, OcrRelayEntryReadsTheRegistryDefinition) {
  Scene scene(SourceRegistry);
  scene.Apply({.values = kIniWord, .files = {"app\\WORD.EXE"}, .setting = "{app}"});
  char exeName[kExeNameSize] = "WORD.EXE";
  char errorText[kLocatorErrorTextSize] = "";
  EXPECT_EQ(LocateApplication(scene.definitionKey(), DIR_INI_DIRECTORY, exeName,
                              scene.privateIni().c_str(), errorText),
            1);
  EXPECT_EQ(std::string(exeName), scene.Expand("{app}\\WORD.EXE"));
}

// Paths that would pass 259 characters are never built: they cannot exist,
// and their diagnostic is cut at the end of the 256-byte buffer.
TEST(Locator, OverlongJoinsAreRefusedAndTheirTextsCut) {
  // With a backslash and WORD.EXE these 255 characters come to 264, past the limit of 259, though
  // the directory alone fits.
  const std::string longDirectory = "C:\\" + std::string(252, 'd');  // 255 characters
  const std::string fullDirectory = "C:\\" + std::string(256, 'd');  // 259, no room for "\"
  const struct {
    const char* label;
    const std::string* directory;
    const char* checkFile;
    const char* prefix;
    const char* name;
  } cases[] = {
      {"program", &longDirectory, "", "Unable to locate app: \"", "WORD.EXE"},
      {"check file", &longDirectory, "CHECK.DAT", "Unable to locate checkfile: \"", "CHECK.DAT"},
      {"directory filling its buffer", &fullDirectory, "", "Unable to locate app: \"", "WORD.EXE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Scene scene(SourceRegistry);
    Machine machine{.values = kIniWord, .setting = c.directory->c_str()};
    machine.values.push_back({"check_file", c.checkFile});
    scene.Apply(machine);
    std::vector<char> exe(kExeNameSize + kGuardBytes, static_cast<char>(kGuard));
    snprintf(exe.data(), kExeNameSize, "WORD.EXE");
    std::vector<char> error(kLocatorErrorTextSize + kGuardBytes, static_cast<char>(kGuard));
    EXPECT_EQ(LocateApplicationFrom(kOcrRelayLocator, scene.definitionKey(), DIR_INI_DIRECTORY,
                                    exe.data(), scene.privateIni().c_str(), error.data()),
              0);
    // The text as it would read uncut. For the program, the opening up to the quotation mark takes
    // 23 characters, so of the 255 that fit beside the terminator 232 are left for the directory,
    // and neither the file name nor the closing mark appears. For the check file the opening takes
    // 29 and 226 are left.
    std::string full = std::string(c.prefix) + *c.directory + "\\" + c.name + "\"";
    EXPECT_EQ(std::string(error.data()), full.substr(0, kLocatorErrorTextSize - 1));
    EXPECT_STREQ(exe.data(), "WORD.EXE");
    // The cut must fall inside the buffer: a terminator written one byte late would change the
    // first guard byte.
    EXPECT_TRUE(std::all_of(error.begin() + kLocatorErrorTextSize, error.end(),
                            [](char ch) { return static_cast<unsigned char>(ch) == kGuard; }));
    EXPECT_TRUE(std::all_of(exe.begin() + kExeNameSize, exe.end(),
                            [](char ch) { return static_cast<unsigned char>(ch) == kGuard; }));
  }
}

// profrelay does not test the program when the check file is there: a
// program path too long to build is still refused, never handed back cut.
TEST(Locator, ProfRelayRefusesAProgramPathTooLongToBuild) {
  Scene scene(SourceProfile);
  std::string deep = "deep";
  while (deep.size() < 200) deep += "\\directory";
  const std::string checkFile = deep + "\\C.DAT";
  const std::string setting = "{root}\\" + deep;
  scene.Apply({.values = {{"ini_section", "Word"}, {"ini_dir_key", "Dir"}, {"check_file", "C.DAT"}},
               .files = {checkFile.c_str()},
               .setting = setting.c_str()});
  ASSERT_EQ(FileExists(scene.Expand("{root}\\" + checkFile).c_str(), kProfRelayPathRules), 1);
  const std::string exeName = std::string(240, 'P') + ".EXE";
  LocatorOutcome prof = Locate(kProfRelayLocator, scene, DIR_INI_DIRECTORY, exeName.c_str(), true);
  EXPECT_EQ(prof.result, 0);
  EXPECT_EQ(prof.exeName, exeName);
  EXPECT_TRUE(prof.guardsIntact);
}

}  // namespace

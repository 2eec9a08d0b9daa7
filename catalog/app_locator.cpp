#include "catalog/app_locator.h"

#include "catalog/definition_values.h"
#include "catalog/read_observer.h"
#include "frame/bounded_text.h"

namespace {

// Writes the diagnostic (cut to the 256-byte buffer) when there is a buffer
// for it; always the locator's refusal, 0.
__attribute__((format(printf, 2, 3))) int Refuse(char* errorText, const char* format, ...) {
  if (errorText != nullptr) {
    va_list args;
    va_start(args, format);
    text::FormatV(errorText, kLocatorErrorTextSize, format, args);
    va_end(args);
  }
  return 0;
}

// A value of the definition; "" when it is absent. From the registry a value
// that does not fit reads as absent. From the profile a marker file name is
// cut to fit; any other value that does not fit reads as absent, since its
// cut start may name another section, key or class.
enum class ProfileLength { kCut, kWhole };
void ReadDefinitionValue(const LocatorOptions& options, const char* definitionKey,
                         const char* valueName, char* out, size_t size,
                         ProfileLength length = ProfileLength::kWhole) {
  if (options.source == SourceRegistry) {
    ReadLinkString(definitionKey, valueName, "", out, size);
  } else if (length == ProfileLength::kWhole) {
    ReadWholeProfileString(definitionKey, valueName, out, size, kHostProfileFile);
  } else {
    ReadCutProfileString(definitionKey, valueName, out, size, kHostProfileFile);
  }
}

bool OnSearchPath(const char* name) {
  char found[kLocatorValueSize];
  // A longer full path is still a program that was found.
  bool onPath = SearchPathA(nullptr, name, nullptr, sizeof(found), found, nullptr) != 0;
  NoteRead({ReadStepKind::kSearchPath, nullptr, nullptr, name, onPath ? found : nullptr, onPath});
  return onPath;
}

// The program's directory, and the backslash that a profile setting may lack.
// Joined paths are formatted from the parts, so a path too long for its
// 260-byte buffer is never built: it cannot exist, and its diagnostic is the
// same text, cut.
struct ProgramDirectory {
  char path[kLocatorValueSize] = "";
  const char* separator = "";

  bool Join(const char* name, char (&out)[kLocatorValueSize]) const {
    return catalog_text::JoinPath(path, separator, name, out, sizeof(out));
  }
  bool Holds(const char* name, const PathRules& rules) const {
    char joined[kLocatorValueSize];
    return Join(name, joined) && FileExists(joined, rules) != 0;
  }
};

// Types 2 and 4: the directory from a setting of privateIni.
int DirectoryFromProfile(const LocatorOptions& options, const char* definitionKey, int dirType,
                         const char* privateIni, ProgramDirectory& directory, char* errorText) {
  char section[kLocatorValueSize];
  char dirKey[kLocatorValueSize];
  ReadDefinitionValue(options, definitionKey, kIniSectionValue, section, sizeof(section));
  ReadDefinitionValue(options, definitionKey, kIniDirKeyValue, dirKey, sizeof(dirKey));
  if (section[0] == '\0') return Refuse(errorText, "Missing \"%s\" setting", kIniSectionValue);
  if (dirKey[0] == '\0') return Refuse(errorText, "Missing \"%s\" setting", kIniDirKeyValue);
  // A setting too long for the room reads as none: cut, and then cut to its
  // directory, it would name another directory.
  ReadWholeProfileString(section, dirKey, directory.path, sizeof(directory.path), privateIni);
  if (directory.path[0] == '\0') {
    return Refuse(errorText, "Can't read \"[%s]\" \"%s\" setting from \"%s\"", section, dirKey,
                  privateIni);
  }
  if (dirType == DIR_INI_FILE_PATH) CutToDirectory(directory.path, SystemLeadBytes());
  directory.separator = catalog_text::SeparatorAfter(directory.path, SystemLeadBytes());
  return 1;
}

// Types 3 and 5: the directory of the program registered for a class.
int DirectoryFromClass(const LocatorOptions& options, const char* definitionKey, int dirType,
                       ProgramDirectory& directory, char* errorText) {
  char regKey[kLocatorValueSize];
  ReadDefinitionValue(options, definitionKey, kRegKeyValue, regKey, sizeof(regKey));
  if (regKey[0] == '\0') return Refuse(errorText, "Missing \"%s\" setting", kRegKeyValue);
  if (dirType == DIR_EXTENSION_PROGRAM) {
    char className[kLocatorValueSize];
    if (!ReadDefaultValue(HKEY_CLASSES_ROOT, regKey, className, sizeof(className))) {
      return Refuse(errorText, "Unable to resolve: \"%s\"", regKey);
    }
    if (className[0] != '\0' || options.emptyClassReplacesKey) text::Copy(regKey, className);
  }
  if (FindAssociatedProgram(regKey, directory.path, sizeof(directory.path), options.pathRules) ==
      0) {
    return Refuse(errorText, "Unable to query \"%s\"", regKey);
  }
  CutToDirectory(directory.path, SystemLeadBytes());
  return 1;
}

}  // namespace

int LocateApplicationFrom(const LocatorOptions& options, const char* definitionKey, int dirType,
                          char* exeName, const char* privateIni, char* errorText) {
  // Without a definition there is nothing to read (a null profile section
  // would list the file's sections instead).
  if (definitionKey == nullptr || exeName == nullptr) return 0;

  char checkFile[kMarkerFileSize];
  char upgradeFile[kMarkerFileSize];
  ReadDefinitionValue(options, definitionKey, kCheckFileValue, checkFile, sizeof(checkFile),
                      ProfileLength::kCut);
  ReadDefinitionValue(options, definitionKey, kUpgradeFileValue, upgradeFile, sizeof(upgradeFile),
                      ProfileLength::kCut);

  if (dirType < DIR_SEARCH_PATH || dirType > DIR_EXTENSION_PROGRAM) {
    return Refuse(errorText, "Undefined dir_type %d", dirType);
  }
  if (dirType == DIR_SEARCH_PATH) {
    if (!OnSearchPath(exeName)) return Refuse(errorText, "\"%s\" not found in searchpath", exeName);
    if (upgradeFile[0] != '\0' && OnSearchPath(upgradeFile)) {
      return Refuse(errorText, "Found upgrade file: \"%s\"", upgradeFile);
    }
    return 1;
  }

  ProgramDirectory directory;
  int found =
      (dirType == DIR_INI_DIRECTORY || dirType == DIR_INI_FILE_PATH)
          ? DirectoryFromProfile(options, definitionKey, dirType, privateIni, directory, errorText)
          : DirectoryFromClass(options, definitionKey, dirType, directory, errorText);
  if (found == 0) return 0;

  const PathRules& rules = options.pathRules;
  const char* dir = directory.path;
  const char* sep = directory.separator;
  if (upgradeFile[0] != '\0' && directory.Holds(upgradeFile, rules)) {
    return Refuse(errorText, "Upgrade file exists: \"%s%s%s\"", dir, sep, upgradeFile);
  }
  bool hasCheckFile = checkFile[0] != '\0';
  if (hasCheckFile && !directory.Holds(checkFile, rules)) {
    return Refuse(errorText, "Unable to locate checkfile: \"%s%s%s\"", dir, sep, checkFile);
  }
  char program[kLocatorValueSize];
  bool testProgram = !(hasCheckFile && options.checkFileStandsForProgram);
  if (!directory.Join(exeName, program) || (testProgram && FileExists(program, rules) == 0)) {
    return Refuse(errorText, "Unable to locate app: \"%s%s%s\"", dir, sep, exeName);
  }
  text::Copy(exeName, kExeNameSize, program);
  return 1;
}

int LocateApplication(const char* definitionKey, int dirType, char* exeName, const char* privateIni,
                      char* errorText) {
  return LocateApplicationFrom(kOcrRelayLocator, definitionKey, dirType, exeName, privateIni,
                               errorText);
}

int LocateProfileApplication(const char* section, int dirType, char* exeName, char* errorText) {
  return LocateApplicationFrom(kProfRelayLocator, section, dirType, exeName, kHostProfileFile,
                               errorText);
}

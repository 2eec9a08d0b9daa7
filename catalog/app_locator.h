// The application locator: finds the word processor of a link definition on
// this machine by the definition's directory type, checks its marker files,
// and either gives the program to start or refuses the definition with a
// one-line diagnostic. Both modules share it; what differs in profrelay is
// passed in a LocatorOptions value.
#pragma once

#include "catalog/registry_helpers.h"
#include "frame/platform.h"

// The host's profile file, found in the Windows directory.
inline constexpr char kHostProfileFile[] = "VEVAZAZ.INI";
// ocrrelay's "private_ini" when a definition names none.
inline constexpr char kDefaultPrivateIni[] = "win.ini";

// Where a definition's own values are read.
enum DefinitionSource : int {
  SourceProfile = 0,   // section definitionKey of kHostProfileFile
  SourceRegistry = 1,  // key definitionKey under HKEY_LOCAL_MACHINE
};

enum DirType : int {
  DIR_SEARCH_PATH = 1,        // the program is found on the system search path
  DIR_INI_DIRECTORY = 2,      // a profile setting names the directory
  DIR_CLASS_PROGRAM = 3,      // the program registered for class reg_key
  DIR_INI_FILE_PATH = 4,      // a profile setting names a file in the directory
  DIR_EXTENSION_PROGRAM = 5,  // reg_key's default value names the class, then as 3
};

// The caller's buffers: exeName holds a path (kExeNameSize), errorText a
// diagnostic.
inline constexpr size_t kLocatorErrorTextSize = 256;
// Room of the definition's marker file names (at most 19 characters).
inline constexpr size_t kMarkerFileSize = 20;
// The definition's other values, the directory and the joined paths have
// kLocatorValueSize bytes each.

struct LocatorOptions {
  DefinitionSource source;
  PathRules pathRules;             // FileExists and FindAssociatedProgram forms
  bool checkFileStandsForProgram;  // a present check file is enough; the program is not tested
  bool emptyClassReplacesKey;      // type 5: an empty default value still replaces reg_key
};
inline constexpr LocatorOptions kOcrRelayLocator{SourceRegistry, kOcrRelayPathRules, false, false};
inline constexpr LocatorOptions kProfRelayLocator{SourceProfile, kProfRelayPathRules, true, true};

// 1 when the program was found: exeName then holds the program to start (the
// bare name for DIR_SEARCH_PATH, directory + name otherwise). 0 when the
// definition is refused: exeName is unchanged and errorText (256 bytes, may be
// null) holds the reason, cut to fit.
int LocateApplicationFrom(const LocatorOptions& options, const char* definitionKey, int dirType,
                          char* exeName, const char* privateIni, char* errorText);

// ocrrelay: definitionKey is the definition's key path under HKEY_LOCAL_MACHINE.
int LocateApplication(const char* definitionKey, int dirType, char* exeName, const char* privateIni,
                      char* errorText);
// profrelay: definitionKey is the definition's section of kHostProfileFile,
// which is also the profile file of types 2 and 4. profrelay writes no trace;
// the diagnostic (errorText may be null) is its creation's reason.
int LocateProfileApplication(const char* section, int dirType, char* exeName,
                             char* errorText = nullptr);

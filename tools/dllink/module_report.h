// What dllink says about a module's definitions: for each, in the order the
// module reads them, the verdict its own creation code reached, and what a
// created link would be (program, icon, user-made flag, settings).
#pragma once

#include "frame/unique_handle.h"
#include "tools/dllink/store_access.h"
#include "tools/dllink/tool_host.h"

#include <string>
#include <vector>

namespace dllink {

enum class ModuleId { kOcrRelay, kProfRelay };

inline const char* ModuleName(ModuleId module) {
  return module == ModuleId::kOcrRelay ? "ocrrelay" : "profrelay";
}

struct IconReport {
  int kind = 0;  // SpecKind of the icon; 0: the pair of state bitmaps
  std::string value;
  int normalKind = 0;
  int selectedKind = 0;
  std::string normalValue;
  std::string selectedValue;
};

// A stored value of a type the module does not read as intended.
struct ValueProblem {
  std::string value;   // its name
  std::string type;    // REG_DWORD, ...
  std::string data;    // what it holds, for people
  std::string advice;  // what to write instead
};

// The verdict of a definition the module never reads (its key name is too
// long for the module's list).
inline constexpr int kNotRead = -2;

struct Verdict {
  std::string name;  // registry key or profile section
  int result = 0;    // 1 created, 0 not created, -1 creation error, -2 not read
  std::string reason;
  std::string noun;
  std::string program;  // what the link would start, after the locator
  IconReport icon;
  bool userMade = false;
  // The per-link settings, where this tool can read them.
  bool settingsRead = false;
  std::string ocrPackage;
  std::string documentFormat;
  std::string wordProcessorSetting;
  int displayIcon = -1;  // profrelay's DisplayIcon setting; -1 when not read
  StepList steps;
  std::vector<ValueProblem> valueProblems;
  // What the module's start changes in the definition (old icon values
  // turned into an "icon" value).
  std::vector<StoreChange> conversions;
};

struct ModuleReport {
  ModuleId module = ModuleId::kOcrRelay;
  std::string moduleName;
  std::string store;     // where the definitions live
  std::string settings;  // where the per-link settings live
  bool settingsReadable = false;
  bool moduleLoaded = false;
  std::string problem;   // why nothing could be said; "" otherwise
  std::string listNote;  // why definitions in the store are not read; "" otherwise
  std::string moduleFile;         // the module file read for strings and icons
  std::string moduleFileVersion;  // its FileVersion; "" when it has none
  std::string storeState;         // present, missing, empty, noList, ...
  std::string startProblem;       // why the module would not start; "" when it starts
  bool storeUnreadable = false;   // the store cannot be read at all
  bool converted = false;         // the conversions were written (--convert)
  // Definitions that only the other registry view holds, which the module
  // does not see.
  std::vector<std::string> otherViewOnly;
  std::string registryView;
  std::vector<Verdict> definitions;
  bool anyWordProcessorMade = false;  // its creation ran
  Verdict anyWordProcessor;
  std::string anyWordProcessorNote;  // why it is not offered
};

// What a list or check asks of a module.
struct RunRequest {
  std::string settingsFile;  // profrelay: the host's settings file; "" none
  std::string moduleFile;    // the module file to read; "" the one beside dllink.exe
  bool convert = false;      // let the module's start write its conversions
};

// The module file, loaded as data for its strings and icons; empty, with the
// report's problem said, when it cannot be.
UniqueModule LoadModuleFor(const char* fileName, const RunRequest& request, ModuleReport& report);

// The changes of a run that belong to a definition.
std::vector<StoreChange> ChangesOf(const std::vector<StoreChange>& changes,
                                   const std::string& definition);

ModuleReport RunOcrRelay(const RunRequest& request);
ModuleReport RunProfRelay(const RunRequest& request);
inline ModuleReport RunModule(ModuleId module, const RunRequest& request = {}) {
  return module == ModuleId::kOcrRelay ? RunOcrRelay(request) : RunProfRelay(request);
}

// A module's record, as created, into its verdict (both records have the
// same field names).
template <class Record>
void TakeRecord(const Record& r, Verdict& v) {
  v.noun = r.linkName.c_str();
  v.program = r.wordProcessor.c_str();
  v.icon.kind = r.iconKind;
  v.icon.value = r.iconSpec.c_str();
  v.icon.normalKind = r.iconNormalKind;
  v.icon.selectedKind = r.iconSelectedKind;
  v.icon.normalValue = r.iconNormalSpec.c_str();
  v.icon.selectedValue = r.iconSelectedSpec.c_str();
  v.userMade = r.createdBySnapLink != 0;
  v.ocrPackage = r.ocrPackage.c_str();
  v.documentFormat = r.documentFormat.c_str();
  v.displayIcon = r.displayIcon;
}

// The verdicts of a run: each creation the host saw, matched with the record
// the module kept for it; the Any Word Processor's creation is the last one
// and carries anyKey.
template <class Record>
void CollectVerdicts(const ToolHost& host, const Record* head, const char* anyKey,
                     ModuleReport& report) {
  const auto& creations = host.creations();
  for (size_t i = 0; i < creations.size(); ++i) {
    const CreationNote& note = creations[i];
    Verdict v;
    v.name = note.name;
    v.result = note.result;
    v.reason = note.reason;
    v.steps = note.steps;
    const bool isAny = i + 1 == creations.size() && note.name == anyKey;
    for (const Record* r = head; r != nullptr; r = r->next) {
      if ((r->isAnyWordProcessor != 0) == isAny && note.name == r->keyName.c_str()) {
        if (note.result == 1) TakeRecord(*r, v);
        break;
      }
    }
    if (isAny) {
      report.anyWordProcessorMade = true;
      report.anyWordProcessor = std::move(v);
    } else {
      report.definitions.push_back(std::move(v));
    }
  }
}

}  // namespace dllink

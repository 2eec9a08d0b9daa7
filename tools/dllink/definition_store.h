// Writing and removing definitions where each module reads them: a saved
// definition's registry key (ocrrelay), or a link section of the host's
// profile file and its entry in the list of link sections (profrelay).
#pragma once

#include "tools/dllink/module_report.h"

#include <string>
#include <utility>
#include <vector>

namespace dllink {

// One value the user may give to `add`: its option, the name the module
// reads, and the size of the buffer each module reads it into (bytes,
// terminator included; 0: that module does not read it).
struct ValueOption {
  const char* option;
  const char* valueName;
  size_t ocrRelaySize;
  size_t profRelaySize;
  bool number;
};
const std::vector<ValueOption>& ValueOptions();
const ValueOption* FindValueOption(const std::string& option);
// The option of a value by the name the module reads, in any letter case;
// null for a value no module reads.
const ValueOption* FindValueNamed(const std::string& valueName);

struct NewDefinition {
  ModuleId module = ModuleId::kOcrRelay;
  std::string name;
  std::vector<std::pair<const ValueOption*, std::string>> values;  // in the order given
};

// The text given for the value of that name; "" when none is given.
std::string ValueOf(const NewDefinition& definition, const char* valueName);

// Empty when every value can be read whole by the module, the dir_type is
// one the locator knows and the name can be a definition; otherwise why not.
std::string CheckNewDefinition(const NewDefinition& definition);
// What already shows the noun among the links the module creates: a
// definition's name or the Any Word Processor service; "" when it is free.
std::string NounTakenBy(const ModuleReport& report, const std::string& noun);
// Whether the module already has a definition of that name.
bool DefinitionExists(ModuleId module, const std::string& name);
// Writes it; "" on success, otherwise what failed (nothing is left written).
std::string WriteDefinition(const NewDefinition& definition);
// The keys above ocrrelay's definitions that are missing now, deepest
// first: what writing a definition creates besides its own key.
std::vector<std::string> MissingDefinitionAncestors();
// Deletes those of the keys (under HKEY_LOCAL_MACHINE) that have nothing
// below them, in the order given.
void DeleteEmptyKeys(const std::vector<std::string>& paths);
// Removes it the way deleting a user-made link does; "" on success.
std::string RemoveDefinition(ModuleId module, const std::string& name);

}  // namespace dllink

#include "tools/dllink/definition_store.h"

#include "catalog/app_locator.h"
#include "catalog/definition_values.h"
#include "catalog/path_text.h"
#include "catalog/registry_helpers.h"
#include "frame/unique_handle.h"
#include "icons/link_icons.h"
#include "ocrrelay/link_lifecycle.h"
#include "profrelay/link_lifecycle.h"
#include "profrelay/link_service.h"
#include "ocrrelay/link_service.h"
#include "services/link_record.h"
#include "tools/dllink/join_text.h"

namespace dllink {
namespace {

using profrelay::kProfilePathSize;
using profrelay::kProfileTextSize;

// A number is read into a buffer of the same size on both sides.
constexpr size_t kNumberTextSize = kLinkIntTextSize;

const std::vector<ValueOption> kValueOptions = {
    {"--noun", kNounValue, kPathBufferSize, kProfileTextSize, false},
    {"--exe", kExeNameValue, kPathBufferSize, kProfilePathSize, false},
    {"--dir-type", kDirTypeValue, kNumberTextSize, kNumberTextSize, true},
    {"--private-ini", kPrivateIniValue, kPathBufferSize, 0, false},
    {"--check-file", kCheckFileValue, kMarkerFileSize, kMarkerFileSize, false},
    {"--upgrade-file", kUpgradeFileValue, kMarkerFileSize, kMarkerFileSize, false},
    {"--reg-key", kRegKeyValue, kLocatorValueSize, kLocatorValueSize, false},
    {"--ini-section", kIniSectionValue, kLocatorValueSize, kLocatorValueSize, false},
    {"--ini-dir-key", kIniDirKeyValue, kLocatorValueSize, kLocatorValueSize, false},
    {"--text-format-tokens", kFormatTokensValue, ocrrelay::kFormatTokensTextSize, kProfileTextSize,
     false},
    {"--icon", kIconValue, kPathBufferSize, kProfileTextSize, false},
    {"--icon-normal", kIconNormalValue, kPathBufferSize, kProfileTextSize, false},
    {"--icon-selected", kIconSelectedValue, kPathBufferSize, kProfileTextSize, false},
    {"--created-by-snaplink", kCreatedBySnapLinkValue, kNumberTextSize, kNumberTextSize, true},
};

size_t BufferSizeIn(ModuleId module, const ValueOption& option) {
  return module == ModuleId::kOcrRelay ? option.ocrRelaySize : option.profRelaySize;
}

// Accepts digits with at most one leading minus: "12" and "-3" pass, while "", "-", "+3" and " 3"
// do not. There is no range check here.
bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  size_t start = text[0] == '-' ? 1 : 0;
  if (start == text.size()) return false;
  return text.find_first_not_of("0123456789", start) == std::string::npos;
}

bool HasControlCharacter(const std::string& text) {
  // The cast matters where char is signed: the byte 0xE9 would be negative there, so below 0x20,
  // and accented letters would be refused.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::string CheckValue(ModuleId module, const ValueOption& option, const std::string& text) {
  const size_t bufferSize = BufferSizeIn(module, option);
  if (bufferSize == 0) {
    return Join(
        {ModuleName(module), " reads no ", option.valueName, " value (", option.option, ")"});
  }
  if (text.size() + 1 > bufferSize) {
    return Join({option.valueName, " is ", std::to_string(text.size()), " characters long; ",
                    ModuleName(module), " reads at most ", std::to_string(bufferSize - 1),
                    " and takes a longer one as missing"});
  }
  if (HasControlCharacter(text)) {
    return Join({option.valueName, " holds a control character"});
  }
  if (option.number && !IsNumber(text)) {
    return Join({option.valueName, " must be a whole number, not \"", text, "\""});
  }
  if (option.valueName == std::string_view(kDirTypeValue)) {
    int dirType = catalog_text::ParseLinkInt(text.c_str());
    if (dirType < DIR_SEARCH_PATH || dirType > DIR_EXTENSION_PROGRAM) {
      return Join({"dir_type ", text, " is not one the locator knows (1 to 5)"});
    }
  }
  return {};
}

// The key names of the list of link sections, as the profile functions give them.
std::vector<std::string> ListedSections(DWORD* length) {
  char names[profrelay::kLinkListSize] = {};
  DWORD got = GetPrivateProfileStringA(profrelay::kLinkListSection, nullptr, "", names,
                                       sizeof(names), kHostProfileFile);
  if (length != nullptr) *length = got;
  std::vector<std::string> list;
  for (const char* name = names; name < names + got && *name != '\0'; name += strlen(name) + 1) {
    list.emplace_back(name);
  }
  return list;
}

std::string CheckName(ModuleId module, const std::string& name) {
  if (name.empty()) return "the definition needs a name";
  if (HasControlCharacter(name)) return "the name holds a control character";
  if (module == ModuleId::kOcrRelay) {
    char path[kFlowLinkKeyPathSize];
    if (name.find('\\') != std::string::npos) return "a registry key name holds no backslash";
    if (name.size() + 1 > kSubkeyNameSize ||
        !FlowLinkKeyPath(kTextCategory, name.c_str(), path, sizeof(path))) {
      return "the name is too long for ocrrelay to list or read its key";
    }
    return {};
  }
  if (profrelay::IsLinkListSection(name.c_str())) {
    return Join({"\"", name, "\" is the list of link sections, not a link"});
  }
  if (name.find_first_of("[]=;") != std::string::npos || name.front() == ' ' ||
      name.back() == ' ') {
    return "a profile section name holds no [, ], = or ; and no blank at either end";
  }
  if (name.size() + 1 > profrelay::kPendingNameSize) return "the section name is too long";
  DWORD length = 0;
  ListedSections(&length);
  // The list is read into kLinkListSize bytes; one that fills it to its last
  // two bytes looks cut, and its last name is left out.
  if (length + name.size() + 1 + 2 >= profrelay::kLinkListSize) {
    return Join({"the list of link sections has no room for \"", name, "\""});
  }
  return {};
}

std::string WriteRegistryDefinition(const NewDefinition& d) {
  char path[kFlowLinkKeyPathSize];
  // The result is not looked at: CheckName has already built the same path in a buffer of this
  // size.
  FlowLinkKeyPath(kTextCategory, d.name.c_str(), path, sizeof(path));
  UniqueKey key;
  DWORD disposition = 0;
  // This call also creates missing parent keys, which is why Add notes them beforehand.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                      nullptr, key.put(), &disposition) != ERROR_SUCCESS) {
    return Join({"cannot create HKLM\\", path});
  }
  // The call opens a key that is already there and succeeds. Stopping here leaves that key's
  // values as they were, even if it appeared after DefinitionExists was asked.
  if (disposition != REG_CREATED_NEW_KEY) return Join({"HKLM\\", path, " exists already"});
  for (const auto& [option, text] : d.values) {
    if (RegSetValueExA(key.get(), option->valueName, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1)) != ERROR_SUCCESS) {
      // The handle is closed first, since a deleted key lingers until its last open handle is
      // gone.
      key.reset();
      DeleteSavedDefinition(d.name.c_str());
      return Join({"cannot write ", option->valueName, " into HKLM\\", path});
    }
  }
  return {};
}

std::string WriteProfileDefinition(const NewDefinition& d) {
  for (const auto& [option, text] : d.values) {
    // Read back as given, outer quotes and blanks included.
    if (!WriteWholeProfileString(d.name.c_str(), option->valueName, text.c_str(),
                                 kHostProfileFile)) {
      profrelay::RemoveIniTextLink(d.name.c_str());
      return Join({"cannot write ", option->valueName, " into ", kHostProfileFile});
    }
  }
  if (!WritePrivateProfileStringA(profrelay::kLinkListSection, d.name.c_str(), "1",
                                  kHostProfileFile)) {
    profrelay::RemoveIniTextLink(d.name.c_str());
    return Join({"cannot list \"", d.name, "\" in ", kHostProfileFile});
  }
  return {};
}

bool SectionHasEntries(const std::string& name) {
  // Four bytes are enough: key names that do not fit are cut and the call then returns 2, still
  // above 0. A section without keys looks the same as a missing one.
  char keys[4] = {};
  return GetPrivateProfileStringA(name.c_str(), nullptr, "", keys, sizeof(keys), kHostProfileFile) >
         0;
}

}  // namespace

const std::vector<ValueOption>& ValueOptions() { return kValueOptions; }

// The match is exact, case included. The pointer leads into the constant table, so it stays valid
// in a NewDefinition for as long as the program runs.
const ValueOption* FindValueOption(const std::string& option) {
  for (const ValueOption& o : kValueOptions) {
    if (option == o.option) return &o;
  }
  return nullptr;
}

const ValueOption* FindValueNamed(const std::string& valueName) {
  for (const ValueOption& o : kValueOptions) {
    if (_stricmp(o.valueName, valueName.c_str()) == 0) return &o;
  }
  return nullptr;
}

std::string ValueOf(const NewDefinition& definition, const char* valueName) {
  for (const auto& [option, text] : definition.values) {
    if (option->valueName == std::string_view(valueName)) return text;
  }
  return {};
}

std::string NounTakenBy(const ModuleReport& report, const std::string& noun) {
  for (const Verdict& v : report.definitions) {
    if (v.result == kCreated && _stricmp(v.noun.c_str(), noun.c_str()) == 0) return v.name;
  }
  const Verdict& any = report.anyWordProcessor;
  if (report.anyWordProcessorMade && any.result == kCreated &&
      report.module == ModuleId::kProfRelay && _stricmp(any.noun.c_str(), noun.c_str()) == 0) {
    return "the Any Word Processor service";
  }
  return {};
}

std::string CheckNewDefinition(const NewDefinition& definition) {
  std::string problem = CheckName(definition.module, definition.name);
  if (!problem.empty()) return problem;
  bool haveNoun = false;
  bool haveExe = false;
  for (const auto& [option, text] : definition.values) {
    problem = CheckValue(definition.module, *option, text);
    if (!problem.empty()) return problem;
    // An empty noun or program passes CheckValue but does not count as given.
    haveNoun |= option->valueName == std::string_view(kNounValue) && !text.empty();
    haveExe |= option->valueName == std::string_view(kExeNameValue) && !text.empty();
  }
  if (!haveNoun) return "a definition needs a noun (--noun TEXT)";
  if (!haveExe) return "a definition needs a program file (--exe FILE)";
  return {};
}

bool DefinitionExists(ModuleId module, const std::string& name) {
  if (module == ModuleId::kOcrRelay) {
    char path[kFlowLinkKeyPathSize];
    if (!FlowLinkKeyPath(kTextCategory, name.c_str(), path, sizeof(path))) return false;
    UniqueKey key;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
  }
  // Either trace is enough: a listed name without a section, or a section that is not listed.
  // Otherwise a new definition could mix with entries left in an old section.
  for (const std::string& listed : ListedSections(nullptr)) {
    if (_stricmp(listed.c_str(), name.c_str()) == 0) return true;
  }
  return SectionHasEntries(name);
}

std::string WriteDefinition(const NewDefinition& definition) {
  return definition.module == ModuleId::kOcrRelay ? WriteRegistryDefinition(definition)
                                                  : WriteProfileDefinition(definition);
}

std::vector<std::string> MissingDefinitionAncestors() {
  std::string path = DefinitionsKeyPath();
  std::vector<std::string> missing;
  for (;;) {
    UniqueKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
      break;
    }
    missing.push_back(path);
    size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos) break;
    path.resize(slash);
  }
  return missing;
}

// With the deepest key first, each parent has lost its child by its own turn. A key with values
// but no subkeys is deleted as well, so pass only keys that were missing before the write.
void DeleteEmptyKeys(const std::vector<std::string>& paths) {
  // RegDeleteKeyA leaves a key that has subkeys.
  for (const std::string& path : paths) RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
}

std::string RemoveDefinition(ModuleId module, const std::string& name) {
  if (module == ModuleId::kOcrRelay) {
    if (DeleteSavedDefinition(name.c_str())) return {};
    return Join({"cannot delete the key of \"", name, "\" (a key with subkeys stays)"});
  }
  if (!profrelay::RemoveIniTextLink(name.c_str())) {
    return Join({"\"", name, "\" is the list of link sections, not a link"});
  }
  return {};
}

}  // namespace dllink

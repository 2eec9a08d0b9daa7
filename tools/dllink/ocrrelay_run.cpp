// ocrrelay's definitions through ocrrelay's own start-up code: the saved
// definitions it lists and creates in their order, then, when none gave a
// link, the Any Word Processor service. The run reads and writes a copy of
// the definitions unless the conversions are asked for; what the tool
// reads itself adds the values of a wrong type, the keys the module never
// lists and the definitions of the other registry view.
#include "tools/dllink/module_report.h"

#include "catalog/definition_values.h"

#include "catalog/registry_helpers.h"
#include "icons/link_icons.h"
#include "ocrrelay/link_lifecycle.h"
#include "ocrrelay/link_service.h"
#include "tools/dllink/definition_store.h"
#include "tools/dllink/join_text.h"

#include <initializer_list>

namespace dllink {
namespace {

std::string Expanded(const std::string& text) {
  char expanded[kPathBufferSize * 4] = {};
  DWORD length = ExpandEnvironmentStringsA(text.c_str(), expanded, sizeof(expanded));
  return length > 0 && length <= sizeof(expanded) ? std::string(expanded) : text;
}

ValueProblem ProblemOf(const StoredValue& value) {
  ValueProblem p;
  p.value = value.name;
  p.type = RegistryTypeName(value.type);
  const std::string asString = " (REG_SZ): ocrrelay reads every value as a string";
  if ((value.type == REG_DWORD && value.data.size() == 4) ||
      (value.type == REG_QWORD && value.data.size() == 8)) {
    uint64_t number = 0;
    memcpy(&number, value.data.data(), value.data.size());
    p.data = std::to_string(number);
    p.advice = Join({"write it as the string \"", p.data, "\"", asString});
  } else if (value.type == REG_EXPAND_SZ) {
    p.data = value.DataText();
    p.advice = Join({"write it as a string", asString, " and expands no %variables%; here "
                     "that is \"", Expanded(p.data), "\""});
  } else if (value.type == REG_MULTI_SZ) {
    p.data = value.DataText();
    p.advice = Join({"write one text as a string, such as \"", p.data, "\"", asString});
  } else {
    p.data = HexBytes(value.data, 16);
    p.advice = Join({"write it as a string", asString});
  }
  return p;
}

std::vector<ValueProblem> ValueProblemsOf(const StoredDefinition& definition) {
  std::vector<ValueProblem> problems;
  for (const StoredValue& value : definition.values) {
    if (value.type != REG_SZ && FindValueNamed(value.name) != nullptr) problems.push_back(ProblemOf(value));
  }
  return problems;
}

// What the tool reads of the store itself, added to the module's verdicts.
void AddStoreFindings(const std::vector<StoredDefinition>& stored, ModuleReport& report) {
  for (Verdict& v : report.definitions) {
    const StoredDefinition* d = FindDefinition(stored, v.name);
    if (d == nullptr) continue;
    v.valueProblems = ValueProblemsOf(*d);
    const StoredValue* noun = d->Find(kNounValue);
    if (v.noun.empty() && noun != nullptr) v.noun = noun->Text();
  }
  if (!report.listNote.empty()) return;
  // The module lists key names of up to kSubkeyNameSize - 1 bytes of the
  // ANSI code page: a name of double-byte characters may be a valid key
  // name and still be longer.
  for (const StoredDefinition& d : stored) {
    if (d.name.size() < kSubkeyNameSize) continue;
    Verdict v;
    v.name = d.name;
    v.result = kNotRead;
    v.reason = Join({"the key name is ", std::to_string(d.name.size()),
                     " bytes long in this code page; ocrrelay lists key names of at most ",
                     std::to_string(kSubkeyNameSize - 1), " bytes and leaves this key out"});
    const StoredValue* noun = d.Find(kNounValue);
    if (noun != nullptr) v.noun = noun->Text();
    v.valueProblems = ValueProblemsOf(d);
    report.definitions.push_back(std::move(v));
  }
}

std::vector<std::string> OnlyInTheOtherView(const std::vector<StoredDefinition>& own) {
  std::vector<std::string> names;
  const auto other = ReadStoredDefinitions(KEY_WOW64_64KEY);
  if (!other) return names;
  for (const StoredDefinition& d : *other) {
    if (FindDefinition(own, d.name) == nullptr) names.push_back(d.name);
  }
  return names;
}

void RunCreation(HINSTANCE module, ModuleReport& report) {
  ToolHost host(module, ocrrelay::kHandlers.capabilities, HostAnswers{});
  SetIconInstance(module);
  ocrrelay::LoadSavedLinks();
  CollectVerdicts(host, ocrrelay::ServiceListHead(), ocrrelay::kAnyWordProcessorKey, report);
  ocrrelay::LinkUninitHandler();
  SetIconInstance(nullptr);
}

}  // namespace

ModuleReport RunOcrRelay(const RunRequest& request) {
  ModuleReport report;
  report.module = ModuleId::kOcrRelay;
  report.moduleName = ModuleName(report.module);
  report.store = Join({"HKLM\\", DefinitionsKeyPath()});
  report.settings = "kept by the host (OCR package, document format, display icon)";
  const RegistryView view = ThisProcessRegistryView();
  report.registryView = view.description;
  UniqueModule module = LoadModuleFor("ocrrelay.dll", request, report);
  if (!module) return report;
  const auto read = ReadStoredDefinitions();
  report.storeState = !read ? "missing" : read->empty() ? "empty" : "present";
  const std::vector<StoredDefinition> stored = read.value_or(std::vector<StoredDefinition>{});
  if (view.wow64) report.otherViewOnly = OnlyInTheOtherView(stored);
  {
    StoreSession session(request.convert);
    if (!session.problem().empty()) {
      report.problem = session.problem();
      report.storeUnreadable = true;
      return report;
    }
    RunCreation(module.get(), report);
    const std::vector<StoreChange> changes = session.changes();
    for (Verdict& v : report.definitions) v.conversions = ChangesOf(changes, v.name);
    report.converted = request.convert;
  }
  // The module lists its definitions with this very call and reads none
  // when their names do not fit its list.
  char names[ocrrelay::kSavedLinkListSize];
  if (EnumSubkeysSorted(HKEY_LOCAL_MACHINE, DefinitionsKeyPath().c_str(), names, sizeof(names)) <
      0) {
    report.listNote = Join({"the names of the definitions need more than ",
                            std::to_string(sizeof(names)),
                            " bytes as a list: ocrrelay reads none of them"});
  }
  AddStoreFindings(stored, report);
  if (!report.anyWordProcessorMade) {
    report.anyWordProcessorNote =
        "not offered: ocrrelay offers it only when no definition gives a link";
  }
  return report;
}

}  // namespace dllink

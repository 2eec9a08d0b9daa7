// profrelay's definitions through profrelay's own start-up: the link
// sections its list names, in the file's order, then always the Any Word
// Processor service. The run reads and writes a copy of VEVAZAZ.INI unless
// the conversions are asked for; when the module would not start, the
// state of VEVAZAZ.INI says why.
#include "tools/dllink/module_report.h"

#include "catalog/definition_values.h"

#include "catalog/app_locator.h"
#include "catalog/registry_helpers.h"
#include "icons/link_icons.h"
#include "profrelay/link_lifecycle.h"
#include "profrelay/link_service.h"
#include "services/link_record.h"
#include "tools/dllink/join_text.h"

#include <initializer_list>

namespace dllink {
namespace {

// Without a settings file the links read their defaults: a file that does
// not exist, which the profile functions read as empty and nothing writes.
std::string AbsentSettingsFile() {
  char directory[kPathBufferSize] = {};
  DWORD length = GetTempPathA(sizeof(directory), directory);
  std::string path = length > 0 && length < sizeof(directory) ? directory : "";
  path += "dllink-no-settings-";
  path += std::to_string(GetCurrentProcessId());
  path += ".ini";
  return path;
}

// The noun of a section that gave no link, as the module would read it.
void FillNoun(Verdict& v) {
  if (!v.noun.empty()) return;
  char noun[profrelay::kProfileTextSize] = {};
  ReadWholeProfileString(v.name.c_str(), kNounValue, noun, sizeof(noun), kHostProfileFile);
  v.noun = noun;
}

void RunCreation(HINSTANCE module, const HostAnswers& answers, ModuleReport& report) {
  ToolHost host(module, profrelay::kHandlers.capabilities, answers);
  // The module's own start: it refuses to start without any link section.
  profrelay::LinkInitHandler(module);
  CollectVerdicts(host, profrelay::ServiceListHead(), profrelay::kAnyWordProcessorSection, report);
  profrelay::LinkUninitHandler();
  SetIconInstance(nullptr);
}

void ReadWordProcessorSettings(const std::string& file, Verdict& v) {
  char text[profrelay::kProfilePathSize] = {};
  ReadWholeProfileString(v.name.c_str(), kWordProcessorSetting, text, sizeof(text), file.c_str());
  v.wordProcessorSetting = text;
  v.settingsRead = true;
}

// The module reads its list of link sections into a fixed room and leaves
// out the last name of a list that looks cut.
std::string LinkListNote() {
  char names[profrelay::kLinkListSize] = {};
  DWORD length = GetPrivateProfileStringA(profrelay::kLinkListSection, nullptr, "", names,
                                          sizeof(names), kHostProfileFile);
  if (!profrelay::LinkListLooksCut(length)) return {};
  const char* last = names;
  for (const char* name = names; name < names + length && *name != '\0';
       name += strlen(name) + 1) {
    last = name;
  }
  std::string note = "the list of link sections does not fit its ";
  note += std::to_string(sizeof(names));
  note += " bytes: profrelay leaves out the last name it reads, \"";
  note += last;
  note += "\"";
  return note;
}

}  // namespace

ModuleReport RunProfRelay(const RunRequest& request) {
  ModuleReport report;
  report.module = ModuleId::kProfRelay;
  report.moduleName = ModuleName(report.module);
  report.store = kHostProfileFile;
  report.store += " [";
  report.store += profrelay::kLinkListSection;
  report.store += "] in the Windows directory";
  report.settingsReadable = !request.settingsFile.empty();
  report.settings = report.settingsReadable
                        ? request.settingsFile
                        : std::string("the host's settings file (give it with --settings FILE)");
  report.registryView = ThisProcessRegistryView().description;
  UniqueModule module = LoadModuleFor("profrelay.dll", request, report);
  if (!module) return report;
  const HostProfileState profile = InspectHostProfile();
  report.storeState = ProfileStateName(profile.state);
  if (profile.state == ProfileState::kUnreadable) {
    report.problem = profile.problem;
    report.storeUnreadable = true;
    return report;
  }
  HostAnswers answers;
  answers.settingsFile = report.settingsReadable ? request.settingsFile : AbsentSettingsFile();
  {
    StoreSession session(request.convert);
    if (!session.problem().empty()) {
      report.problem = session.problem();
      report.storeUnreadable = true;
      return report;
    }
    RunCreation(module.get(), answers, report);
    const std::vector<StoreChange> changes = session.changes();
    for (Verdict& v : report.definitions) v.conversions = ChangesOf(changes, v.name);
    report.converted = request.convert;
  }
  for (Verdict& v : report.definitions) FillNoun(v);
  if (report.settingsReadable) {
    for (Verdict& v : report.definitions) {
      if (v.result == kCreated) ReadWordProcessorSettings(request.settingsFile, v);
    }
    if (report.anyWordProcessorMade) {
      ReadWordProcessorSettings(request.settingsFile, report.anyWordProcessor);
    }
  }
  report.listNote = LinkListNote();
  if (!report.anyWordProcessorMade) {
    report.anyWordProcessorNote = "not offered: profrelay does not start without a link section";
    report.startProblem = !profile.problem.empty()
                              ? profile.problem
                              : "profrelay would not start: no section of its list gives a "
                                "definition it can read";
  }
  return report;
}

}  // namespace dllink

// ocrrelay's definitions through ocrrelay's own start-up code: the saved
// definitions it lists and creates in their order, then, when none gave a
// link, the Any Word Processor service.
#include "tools/dllink/module_report.h"

#include "catalog/registry_helpers.h"
#include "icons/link_icons.h"
#include "ocrrelay/link_lifecycle.h"
#include "ocrrelay/link_service.h"

namespace dllink {

ModuleReport RunOcrRelay(const RunRequest&) {
  ModuleReport report;
  report.module = ModuleId::kOcrRelay;
  report.moduleName = ModuleName(report.module);
  report.store = "HKLM\\";
  report.store += kFlowLinksKeyPath;
  report.store += '\\';
  report.store += kTextCategory;
  report.settings = "kept by the host (OCR package, document format, display icon)";
  UniqueModule module = LoadModuleFor("ocrrelay.dll", report);
  if (!module) return report;
  {
    ToolHost host(module.get(), ocrrelay::kHandlers.capabilities, HostAnswers{});
    SetIconInstance(module.get());
    ocrrelay::LoadSavedLinks();
    CollectVerdicts(host, ocrrelay::ServiceListHead(), ocrrelay::kAnyWordProcessorKey, report);
    ocrrelay::LinkUninitHandler();
    SetIconInstance(nullptr);
  }
  // The module lists its definitions with this very call and reads none
  // when their names do not fit its list.
  char names[ocrrelay::kSavedLinkListSize];
  std::string textKey = kFlowLinksKeyPath;
  textKey += '\\';
  textKey += kTextCategory;
  if (EnumSubkeysSorted(HKEY_LOCAL_MACHINE, textKey.c_str(), names, sizeof(names)) < 0) {
    report.listNote = "the names of the definitions need more than ";
    report.listNote += std::to_string(sizeof(names));
    report.listNote += " bytes as a list: ocrrelay reads none of them";
  }
  if (!report.anyWordProcessorMade) {
    report.anyWordProcessorNote =
        "not offered: ocrrelay offers it only when no definition gives a link";
  }
  return report;
}

}  // namespace dllink

// ocrrelay's definitions through ocrrelay's own start-up code: the saved
// definitions it lists and creates in their order, then, when none gave a
// link, the Any Word Processor service.
#include "tools/dllink/module_report.h"

#include "catalog/registry_helpers.h"
#include "icons/link_icons.h"
#include "ocrrelay/link_lifecycle.h"
#include "services/ocr/link_service.h"

namespace dllink {

ModuleReport RunOcrRelay(const RunRequest&) {
  ModuleReport report;
  report.module = ModuleId::kOcrRelay;
  report.moduleName = "ocrrelay";
  report.store = "HKLM\\";
  report.store += kFlowLinksKeyPath;
  report.store += '\\';
  report.store += kTextCategory;
  report.settings = "kept by the host (OCR package, document format, display icon)";
  std::string path;
  HINSTANCE module = LoadModuleData("ocrrelay.dll", path);
  if (module == nullptr) {
    report.problem = "cannot load ";
    report.problem += path;
    report.problem += " (its strings and icons)";
    return report;
  }
  report.moduleLoaded = true;
  {
    ToolHost host(module, ocrrelay::kHandlers.capabilities, HostAnswers{});
    SetIconInstance(module);
    ocrrelay::LoadSavedLinks();
    CollectVerdicts(host, ocrrelay::ServiceListHead(), ocrrelay::kAnyWordProcessorKey, report);
    ocrrelay::LinkUninitHandler();
    SetIconInstance(nullptr);
  }
  if (!report.anyWordProcessorMade) {
    report.anyWordProcessorNote = "not offered: ocrrelay offers it only when no definition gives a link";
  }
  FreeLibrary(module);
  return report;
}

}  // namespace dllink

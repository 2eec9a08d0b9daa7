// dllink export and import: a module's definitions in their store's own
// format (a REGEDIT4 .reg file for ocrrelay, VEVAZAZ.INI sections for
// profrelay), and such a file written back, all definitions or none.
#pragma once

#include "tools/dllink/module_report.h"

#include <string>
#include <utility>
#include <vector>

namespace dllink {

// One definition of a file: its name and its values' texts as the module
// reads them, in the file's order.
struct FileDefinition {
  std::string name;
  std::vector<std::pair<std::string, std::string>> values;
};

struct ExportResult {
  std::string problem;  // "" when exported
  std::string text;     // the file
  std::vector<FileDefinition> definitions;
  // profrelay: the other sections of VEVAZAZ.INI the definitions read their
  // directories from (dir_type 2 and 4), exported with them.
  std::vector<FileDefinition> directorySections;
};
ExportResult ExportDefinitions(ModuleId module);
std::string ExportJson(ModuleId module, const ExportResult& result);

struct ImportItem {
  std::string name;
  std::string refusal;  // "" when it may be written
  int result = 0;       // the module's verdict once written (or in the dry run)
  std::string reason;
};
struct ImportOutcome {
  std::string problem;  // the file cannot be read or is of neither format
  ModuleId module = ModuleId::kOcrRelay;
  bool dryRun = false;
  bool refused = false;     // at least one definition was refused: nothing written
  bool written = false;
  bool allCreated = false;  // every definition gives a link
  std::vector<ImportItem> items;
};
ImportOutcome ImportDefinitions(const std::string& file, bool dryRun);
std::string ImportText(const ImportOutcome& outcome);
std::string ImportJson(const ImportOutcome& outcome, int exitCode);

}  // namespace dllink

// dllink's output: aligned lines for people, or one JSON document for
// scripts.
#pragma once

#include "tools/dllink/module_report.h"

#include <string>
#include <vector>

namespace dllink {

// Where a created link's icon comes from, in words.
std::string IconText(const IconReport& icon);
// "created", "not created" or "creation error".
const char* VerdictWord(int result);

std::string ListText(const std::vector<ModuleReport>& reports);
std::string ListJson(const std::vector<ModuleReport>& reports, int exitCode);

// One definition, step by step.
std::string CheckText(const ModuleReport& report, const Verdict& verdict);
std::string CheckJson(const ModuleReport& report, const Verdict& verdict, int exitCode);

}  // namespace dllink

// dllink's output: aligned lines for people, or one JSON document for
// scripts (its schema is in the README's "Exit codes and JSON").
#pragma once

#include "tools/dllink/module_report.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace dllink {

// The version of the JSON documents' schema: raised when a field changes
// its meaning or goes.
inline constexpr int kJsonSchemaVersion = 1;

// Where a created link's icon comes from, in words.
std::string IconText(const IconReport& icon);
// "created", "not created", "creation error" or "not read".
const char* VerdictWord(int result);
// The same in the JSON documents: "created", "notCreated", "creationError"
// or "notRead".
const char* VerdictName(int result);

// A text of the ANSI code page as UTF-8, for JSON.
std::string Utf8(const std::string& ansi);

// A document's common head: schema, tool, version, command.
nlohmann::json DocumentHead(const std::string& command);
// The exit code and its meaning, added to a document.
void AddExitCode(nlohmann::json& document, int exitCode);
// A document as written: one line of JSON.
std::string DocumentText(const nlohmann::json& document);
// The error document of a command that could not be done.
std::string ErrorJson(const std::string& command, const std::string& error, int exitCode);

std::string ListText(const std::vector<ModuleReport>& reports);
std::string ListJson(const std::vector<ModuleReport>& reports, int exitCode);

// One definition, step by step.
std::string CheckText(const ModuleReport& report, const Verdict& verdict);
// The definitions a check found, with their module's report.
struct CheckMatch {
  const ModuleReport* report;
  const Verdict* verdict;
};
std::string CheckJson(const std::string& query, const std::vector<CheckMatch>& matches,
                      int exitCode);

// A verdict as JSON (with its steps or without).
nlohmann::json VerdictJson(const Verdict& v, bool withSteps);

}  // namespace dllink

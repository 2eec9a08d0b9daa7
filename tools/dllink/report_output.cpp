#include "tools/dllink/report_output.h"

#include "devkit/tool_cli.h"
#include "icons/icon_text.h"
#include "services/link_record.h"
#include "tools/dllink/join_text.h"
#include "tools/dllink/json_text.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace dllink {

using nlohmann::json;

std::string Utf8(const std::string& ansi) {
  if (ansi.empty()) return {};
  int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::u16string wide(static_cast<size_t>(std::max(units, 0)), u'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                      reinterpret_cast<wchar_t*>(wide.data()), units);
  return json_text::Utf8FromUtf16(wide);
}

namespace {

std::string Quoted(const std::string& text) { return Join({"\"", text, "\""}); }

// A text at or over the width comes back whole: a long one pushes its line out and is not cut.
std::string Padded(const std::string& text, size_t width) {
  std::string padded = text;
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}

std::string BitmapText(int kind, const std::string& value) {
  return kind == SPEC_OWN_BITMAP ? Join({"bitmap resource ", value})
                                 : Join({"bitmap file ", value});
}

// Without a created link only the reason has content, since CollectVerdicts copies noun, program
// and icon from the module's record for a result of 1 alone.
std::string VerdictDetail(const Verdict& v) {
  if (v.result != kCreated) return v.reason;
  std::string text = Join({"noun ", Quoted(v.noun), "  program ", Quoted(v.program), "  icon ",
                           IconText(v.icon), "  user-made ", v.userMade ? "yes" : "no"});
  return text;
}

std::string SettingsLine(const Verdict& v) {
  std::string line =
      Join({"settings: OCRVendor ", Quoted(v.ocrPackage), "  DocumentFormat ",
            Quoted(v.documentFormat), "  WordProcessor ", Quoted(v.wordProcessorSetting)});
  if (v.displayIcon >= 0) {
    line += Join({"  DisplayIcon ", std::to_string(v.displayIcon),
                  v.displayIcon != 0 ? " (icon shown)" : " (icon hidden)"});
  }
  return line;
}

std::string ChangeText(const StoreChange& c) {
  if (!c.after) return Join({c.value, " ", Quoted(c.before.value_or("")), " removed"});
  if (!c.before) return Join({c.value, " ", Quoted(*c.after), " written"});
  return Join({c.value, " ", Quoted(*c.before), " becomes ", Quoted(*c.after)});
}

std::string ConversionLine(const Verdict& v, bool converted) {
  std::string line = converted ? "converted: " : "would convert on the module's next start: ";
  for (size_t i = 0; i < v.conversions.size(); ++i) {
    if (i != 0) line += ", ";
    line += ChangeText(v.conversions[i]);
  }
  if (!converted) line += " (--convert converts now)";
  return line;
}

std::string ValueProblemLine(const ValueProblem& p) {
  return Join({"value ", p.value, " is a ", p.type, " (", p.data, "), not read as intended: ",
               p.advice});
}

// The notes below a definition's line: wrong value types and conversions.
void AppendVerdictNotes(std::string& out, const Verdict& v, bool converted,
                        const std::string& indent) {
  for (const ValueProblem& p : v.valueProblems) out += Join({indent, ValueProblemLine(p), "\n"});
  if (!v.conversions.empty()) out += Join({indent, ConversionLine(v, converted), "\n"});
}

std::string OtherViewWarning(const std::string& name) {
  return Join({"warning: definition ", Quoted(name),
               " is only in the 64-bit view of the registry, which ocrrelay does not read "
               "(imported by a 64-bit tool): import it with `reg import FILE /reg:32`"});
}

void AppendModuleHead(std::string& out, const ModuleReport& r) {
  out += Join({r.moduleName, ": definitions in ", r.store, "\n"});
  if (!r.moduleFile.empty()) {
    out += Join({"  module file: ", r.moduleFile,
                 r.moduleFileVersion.empty() ? " (no version)"
                                             : Join({" (version ", r.moduleFileVersion, ")"}),
                 "\n"});
  }
  if (r.module == ModuleId::kOcrRelay && !r.registryView.empty()) {
    out += Join({"  registry view: ", r.registryView, "\n"});
  }
  out += Join({"  settings: ", r.settings, "\n"});
}

void AppendModuleText(std::string& out, const ModuleReport& r) {
  AppendModuleHead(out, r);
  if (!r.problem.empty()) {
    out += Join({"  ", r.problem, "\n"});
    return;
  }
  if (!r.startProblem.empty()) out += Join({"  ", r.startProblem, "\n"});
  for (const std::string& name : r.otherViewOnly) out += Join({"  ", OtherViewWarning(name), "\n"});
  if (!r.listNote.empty()) out += Join({"  ", r.listNote, "\n"});
  if (r.definitions.empty()) out += "  no definitions\n";
  size_t nameWidth = 0;
  for (const Verdict& v : r.definitions) nameWidth = std::max(nameWidth, v.name.size());
  const std::string noteIndent = Join({"  ", Padded("", nameWidth), "  ", Padded("", 14)});
  for (const Verdict& v : r.definitions) {
    out += Join({"  ", Padded(v.name, nameWidth), "  ", Padded(VerdictWord(v.result), 14),
                 VerdictDetail(v), "\n"});
    if (v.result == kCreated && v.settingsRead) out += Join({noteIndent, SettingsLine(v), "\n"});
    AppendVerdictNotes(out, v, r.converted, noteIndent);
  }
  out += "  Any Word Processor: ";
  if (!r.anyWordProcessorMade) {
    out += Join({r.anyWordProcessorNote, "\n"});
    return;
  }
  const Verdict& any = r.anyWordProcessor;
  if (any.result != kCreated) {
    out += Join({VerdictWord(any.result), "  ", any.reason, "\n"});
    return;
  }
  out += Join({"created  program ", Quoted(any.program), " (typed on its setup page)  icon ",
               IconText(any.icon), "\n"});
  if (any.settingsRead) out += Join({"    ", SettingsLine(any), "\n"});
}

// ---------------------------------------------------------------------------
// JSON

const char* IconSourceName(int kind) {
  switch (kind) {
    case SPEC_NONE: return "stateBitmaps";
    case SPEC_OWN_ICON: return "moduleIcon";
    case SPEC_PROGRAM_ICON_ID: return "programIconGroup";
    case SPEC_PROGRAM_ICON_NAME: return "programIconGroupName";
    case SPEC_ICON_FILE: return "iconFile";
    case SPEC_FILE_ICON_INDEX: return "fileIconIndex";
    default: return "other";
  }
}

const char* BitmapSourceName(int kind) {
  return kind == SPEC_OWN_BITMAP ? "moduleBitmap" : "bitmapFile";
}

json OptionalText(const std::optional<std::string>& text) {
  return text ? json(Utf8(*text)) : json(nullptr);
}

json IconJson(const IconReport& icon) {
  json j = {{"kind", icon.kind},
            {"source", IconSourceName(icon.kind)},
            {"spec", Utf8(icon.value)},
            {"isDefault", icon.kind == SPEC_OWN_ICON && icon.value == kDefaultIconSpec},
            {"text", Utf8(IconText(icon))}};
  if (icon.kind == SPEC_NONE) {
    j["normal"] = {{"source", BitmapSourceName(icon.normalKind)}, {"spec", Utf8(icon.normalValue)}};
    j["selected"] = {{"source", BitmapSourceName(icon.selectedKind)},
                     {"spec", Utf8(icon.selectedValue)}};
  }
  return j;
}

json SettingsJson(const Verdict& v) {
  if (!v.settingsRead) return nullptr;
  json j = {{kOcrVendorSetting, Utf8(v.ocrPackage)},
            {kDocumentFormatSetting, Utf8(v.documentFormat)},
            {kWordProcessorSetting, Utf8(v.wordProcessorSetting)}};
  if (v.displayIcon >= 0) j["DisplayIcon"] = v.displayIcon;
  return j;
}

json ModuleJson(const ModuleReport& r) {
  json definitions = json::array();
  for (const Verdict& v : r.definitions) definitions.push_back(VerdictJson(v, false));
  json any;
  if (r.anyWordProcessorMade) {
    any = VerdictJson(r.anyWordProcessor, false);
  } else {
    any = {{"verdict", "notOffered"}, {"reason", Utf8(r.anyWordProcessorNote)}};
  }
  json otherView = json::array();
  for (const std::string& name : r.otherViewOnly) otherView.push_back(Utf8(name));
  return {
      {"module", r.moduleName},
      {"moduleFile",
       {{"path", Utf8(r.moduleFile)},
        {"version", r.moduleFileVersion.empty() ? json(nullptr) : json(r.moduleFileVersion)}}},
      {"store", {{"location", Utf8(r.store)}, {"state", r.storeState}}},
      {"starts", r.problem.empty() && r.startProblem.empty()},
      {"startProblem", Utf8(r.startProblem)},
      {"problem", Utf8(r.problem)},
      {"listNote", Utf8(r.listNote)},
      {"settings", {{"location", Utf8(r.settings)}, {"readable", r.settingsReadable}}},
      {"conversionsWritten", r.converted},
      {"onlyInOtherRegistryView", otherView},
      {"definitions", definitions},
      {"anyWordProcessor", any},
  };
}

const char* OutcomeName(int exitCode) {
  switch (exitCode) {
    case devkit::kExitAllWork: return "everyLinkCreated";
    case devkit::kExitSomeFail: return "notEveryLinkCreated";
    default: return "usageOrUnreadableStore";
  }
}

json RegistryViewJson() {
  const RegistryView view = ThisProcessRegistryView();
  return {{"wow64", view.wow64}, {"description", view.description}};
}

}  // namespace

const char* VerdictName(int result) {
  if (result == kCreated) return "created";
  if (result == kNotCreated) return "notCreated";
  if (result == kNotRead) return "notRead";
  return "creationError";
}

json VerdictJson(const Verdict& v, bool withSteps) {
  json j = {{"name", Utf8(v.name)},       {"verdict", VerdictName(v.result)},
            {"result", v.result},         {"reason", Utf8(v.reason)},
            {"noun", Utf8(v.noun)}};
  if (v.result == kCreated) {
    j["program"] = Utf8(v.program);
    j["icon"] = IconJson(v.icon);
    j["userMade"] = v.userMade;
    j["settings"] = SettingsJson(v);
  }
  json problems = json::array();
  for (const ValueProblem& p : v.valueProblems) {
    problems.push_back({{"value", Utf8(p.value)},
                        {"type", p.type},
                        {"data", Utf8(p.data)},
                        {"advice", Utf8(p.advice)}});
  }
  j["valueProblems"] = problems;
  json conversions = json::array();
  for (const StoreChange& c : v.conversions) {
    conversions.push_back(
        {{"value", Utf8(c.value)}, {"before", OptionalText(c.before)}, {"after", OptionalText(c.after)}});
  }
  j["conversions"] = conversions;
  if (withSteps) {
    json steps = json::array();
    for (const std::string& step : v.steps) steps.push_back(Utf8(step));
    j["steps"] = steps;
  }
  return j;
}

const char* VerdictWord(int result) {
  if (result == kCreated) return "created";
  if (result == kNotCreated) return "not created";
  if (result == kNotRead) return "not read";
  return "creation error";
}

std::string IconText(const IconReport& icon) {
  switch (icon.kind) {
    case SPEC_NONE:
      return Join({"state bitmaps ", BitmapText(icon.normalKind, icon.normalValue), " / ",
                   BitmapText(icon.selectedKind, icon.selectedValue)});
    case SPEC_OWN_ICON:
      return icon.value == kDefaultIconSpec ? Join({"resource ", icon.value, " (default)"})
                                            : Join({"resource ", icon.value});
    case SPEC_PROGRAM_ICON_ID:
      return Join({"APP# icon group ", icon.value, " of the program"});
    case SPEC_PROGRAM_ICON_NAME:
      return Join({"APP# icon group named ", Quoted(icon.value), " of the program"});
    case SPEC_ICON_FILE:
      return Join({"icon file ", Quoted(icon.value)});
    case SPEC_FILE_ICON_INDEX:
      return Join({"icon by index ", Quoted(icon.value)});
    default:
      return Join({"kind ", std::to_string(icon.kind), " ", Quoted(icon.value)});
  }
}

json DocumentHead(const std::string& command) {
  return {{"schemaVersion", kJsonSchemaVersion},
          {"tool", "dllink"},
          {"toolVersion", devkit::ProjectVersion()},
          {"command", command}};
}

void AddExitCode(json& document, int exitCode) {
  document["exitCode"] = exitCode;
  document["outcome"] = OutcomeName(exitCode);
}

std::string DocumentText(const json& document) {
  return document.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string ErrorJson(const std::string& command, const std::string& error, int exitCode) {
  json document = DocumentHead(command);
  document["error"] = Utf8(error);
  AddExitCode(document, exitCode);
  return DocumentText(document);
}

std::string ListText(const std::vector<ModuleReport>& reports) {
  std::string out;
  for (size_t i = 0; i < reports.size(); ++i) {
    if (i != 0) out += '\n';
    AppendModuleText(out, reports[i]);
  }
  return out;
}

std::string ListJson(const std::vector<ModuleReport>& reports, int exitCode) {
  json document = DocumentHead("list");
  document["registryView"] = RegistryViewJson();
  json modules = json::array();
  for (const ModuleReport& r : reports) modules.push_back(ModuleJson(r));
  document["modules"] = modules;
  AddExitCode(document, exitCode);
  return DocumentText(document);
}

std::string CheckText(const ModuleReport& report, const Verdict& v) {
  std::string out =
      Join({report.moduleName, " definition ", Quoted(v.name), " in ", report.store, "\n"});
  if (!v.noun.empty()) out += Join({"  noun ", Quoted(v.noun), "\n"});
  for (size_t i = 0; i < v.steps.size(); ++i) {
    std::string number = std::to_string(i + 1);
    out += Join(
        {"  ", Padded("", 3 - std::min<size_t>(3, number.size())), number, ". ", v.steps[i], "\n"});
  }
  out += Join({"  verdict: ", VerdictWord(v.result), "  ", VerdictDetail(v), "\n"});
  if (v.result == kCreated && v.settingsRead) out += Join({"  ", SettingsLine(v), "\n"});
  if (v.result == kCreated && !v.settingsRead) out += Join({"  settings: ", report.settings, "\n"});
  AppendVerdictNotes(out, v, report.converted, "  ");
  return out;
}

std::string CheckJson(const std::string& query, const std::vector<CheckMatch>& matches,
                      int exitCode) {
  json document = DocumentHead("check");
  document["query"] = Utf8(query);
  document["registryView"] = RegistryViewJson();
  json found = json::array();
  for (const CheckMatch& m : matches) {
    found.push_back({{"module", m.report->moduleName},
                     {"store", Utf8(m.report->store)},
                     {"moduleFile", {{"path", Utf8(m.report->moduleFile)},
                                     {"version", m.report->moduleFileVersion}}},
                     {"conversionsWritten", m.report->converted},
                     {"definition", VerdictJson(*m.verdict, true)}});
  }
  document["matches"] = found;
  AddExitCode(document, exitCode);
  return DocumentText(document);
}

}  // namespace dllink

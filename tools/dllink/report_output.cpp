#include "tools/dllink/report_output.h"

#include "icons/icon_text.h"
#include "services/link_record.h"
#include "tools/dllink/join_text.h"
#include "tools/dllink/json_text.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace dllink {
namespace {

std::string Quoted(const std::string& text) { return Join({"\"", text, "\""}); }

std::string Padded(const std::string& text, size_t width) {
  std::string padded = text;
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}

std::string BitmapText(int kind, const std::string& value) {
  return kind == SPEC_OWN_BITMAP ? Join({"bitmap resource ", value})
                                 : Join({"bitmap file ", value});
}

std::string VerdictDetail(const Verdict& v) {
  if (v.result != kCreated) return v.reason;
  std::string text = Join({"noun ", Quoted(v.noun), "  program ", Quoted(v.program), "  icon ",
                           IconText(v.icon), "  user-made ", v.userMade ? "yes" : "no"});
  return text;
}

std::string SettingsLine(const Verdict& v) {
  return Join({"settings: OCRVendor ", Quoted(v.ocrPackage), "  DocumentFormat ",
               Quoted(v.documentFormat), "  WordProcessor ", Quoted(v.wordProcessorSetting)});
}

void AppendModuleText(std::string& out, const ModuleReport& r) {
  out += Join({r.moduleName, ": definitions in ", r.store, "\n"});
  out += Join({"  settings: ", r.settings, "\n"});
  if (!r.problem.empty()) {
    out += Join({"  ", r.problem, "\n"});
    return;
  }
  if (!r.listNote.empty()) out += Join({"  ", r.listNote, "\n"});
  if (r.definitions.empty()) out += "  no definitions\n";
  size_t nameWidth = 0;
  for (const Verdict& v : r.definitions) nameWidth = std::max(nameWidth, v.name.size());
  for (const Verdict& v : r.definitions) {
    out += Join({"  ", Padded(v.name, nameWidth), "  ", Padded(VerdictWord(v.result), 14),
                 VerdictDetail(v), "\n"});
    if (v.result == kCreated && v.settingsRead) {
      out += Join({"  ", Padded("", nameWidth), "  ", Padded("", 14), SettingsLine(v), "\n"});
    }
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

void AppendField(std::string& out, const char* name, const std::string& value, bool last = false) {
  json_text::AppendString(out, name);
  out += ':';
  json_text::AppendString(out, value);
  if (!last) out += ',';
}

void AppendNumber(std::string& out, const char* name, int value, bool last = false) {
  json_text::AppendString(out, name);
  out += ':';
  out += std::to_string(value);
  if (!last) out += ',';
}

void AppendBool(std::string& out, const char* name, bool value) {
  json_text::AppendString(out, name);
  out += value ? ":true," : ":false,";
}

void AppendStepsJson(std::string& out, const StepList& steps) {
  json_text::AppendString(out, "steps");
  out += ":[";
  for (size_t i = 0; i < steps.size(); ++i) {
    if (i != 0) out += ',';
    json_text::AppendString(out, steps[i]);
  }
  out += ']';
}

void AppendVerdictJson(std::string& out, const Verdict& v, bool withSteps) {
  out += '{';
  AppendField(out, "name", v.name);
  AppendField(out, "verdict", VerdictWord(v.result));
  AppendNumber(out, "result", v.result);
  AppendField(out, "reason", v.reason);
  if (v.result == kCreated) {
    AppendField(out, "noun", v.noun);
    AppendField(out, "program", v.program);
    json_text::AppendString(out, "icon");
    out += ":{";
    AppendNumber(out, "kind", v.icon.kind);
    AppendField(out, "kindName", SpecKindName(v.icon.kind));
    AppendField(out, "spec", v.icon.value);
    AppendNumber(out, "normalKind", v.icon.normalKind);
    AppendField(out, "normalSpec", v.icon.normalValue);
    AppendNumber(out, "selectedKind", v.icon.selectedKind);
    AppendField(out, "selectedSpec", v.icon.selectedValue);
    AppendField(out, "text", IconText(v.icon), true);
    out += "},";
    AppendBool(out, "userMade", v.userMade);
    if (v.settingsRead) {
      json_text::AppendString(out, "settings");
      out += ":{";
      AppendField(out, kOcrVendorSetting, v.ocrPackage);
      AppendField(out, kDocumentFormatSetting, v.documentFormat);
      AppendField(out, kWordProcessorSetting, v.wordProcessorSetting, true);
      out += "},";
    }
  }
  if (withSteps) {
    AppendStepsJson(out, v.steps);
  } else {
    out.pop_back();  // the last field's comma
  }
  out += '}';
}

void AppendModuleJson(std::string& out, const ModuleReport& r) {
  out += '{';
  AppendField(out, "module", r.moduleName);
  AppendField(out, "store", r.store);
  AppendField(out, "settings", r.settings);
  AppendBool(out, "settingsReadable", r.settingsReadable);
  AppendField(out, "problem", r.problem);
  AppendField(out, "listNote", r.listNote);
  json_text::AppendString(out, "definitions");
  out += ":[";
  for (size_t i = 0; i < r.definitions.size(); ++i) {
    if (i != 0) out += ',';
    AppendVerdictJson(out, r.definitions[i], false);
  }
  out += "],";
  json_text::AppendString(out, "anyWordProcessor");
  out += ':';
  if (r.anyWordProcessorMade) {
    AppendVerdictJson(out, r.anyWordProcessor, false);
  } else {
    out += '{';
    AppendField(out, "verdict", "not offered");
    AppendField(out, "reason", r.anyWordProcessorNote, true);
    out += '}';
  }
  out += '}';
}

}  // namespace

const char* VerdictWord(int result) {
  if (result == kCreated) return "created";
  if (result == kNotCreated) return "not created";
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

std::string ListText(const std::vector<ModuleReport>& reports) {
  std::string out;
  for (size_t i = 0; i < reports.size(); ++i) {
    if (i != 0) out += '\n';
    AppendModuleText(out, reports[i]);
  }
  return out;
}

std::string ListJson(const std::vector<ModuleReport>& reports, int exitCode) {
  std::string out = "{";
  json_text::AppendString(out, "modules");
  out += ":[";
  for (size_t i = 0; i < reports.size(); ++i) {
    if (i != 0) out += ',';
    AppendModuleJson(out, reports[i]);
  }
  out += "],";
  AppendNumber(out, "exitCode", exitCode, true);
  out += "}\n";
  return out;
}

std::string CheckText(const ModuleReport& report, const Verdict& v) {
  std::string out =
      Join({report.moduleName, " definition ", Quoted(v.name), " in ", report.store, "\n"});
  for (size_t i = 0; i < v.steps.size(); ++i) {
    std::string number = std::to_string(i + 1);
    out += Join(
        {"  ", Padded("", 3 - std::min<size_t>(3, number.size())), number, ". ", v.steps[i], "\n"});
  }
  out += Join({"  verdict: ", VerdictWord(v.result), "  ", VerdictDetail(v), "\n"});
  if (v.result == kCreated && v.settingsRead) out += Join({"  ", SettingsLine(v), "\n"});
  if (v.result == kCreated && !v.settingsRead) out += Join({"  settings: ", report.settings, "\n"});
  return out;
}

std::string CheckJson(const ModuleReport& report, const Verdict& verdict, int exitCode) {
  std::string out = "{";
  AppendField(out, "module", report.moduleName);
  AppendField(out, "store", report.store);
  json_text::AppendString(out, "definition");
  out += ':';
  AppendVerdictJson(out, verdict, true);
  out += ',';
  AppendNumber(out, "exitCode", exitCode, true);
  out += "}\n";
  return out;
}

}  // namespace dllink

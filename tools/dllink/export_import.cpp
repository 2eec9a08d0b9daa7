#include "tools/dllink/export_import.h"

#include "catalog/app_locator.h"
#include "catalog/definition_values.h"
#include "catalog/profile_text.h"
#include "catalog/registry_helpers.h"
#include "devkit/scratch_files.h"
#include "devkit/tool_cli.h"
#include "profrelay/link_lifecycle.h"
#include "profrelay/link_service.h"
#include "services/link_record.h"
#include "tools/dllink/definition_store.h"
#include "tools/dllink/join_text.h"
#include "tools/dllink/report_output.h"

#include <initializer_list>
#include <sstream>

namespace dllink {
namespace {

using nlohmann::json;

constexpr char kRegHeader[] = "REGEDIT4";

std::string RegRoot() { return Join({"HKEY_LOCAL_MACHINE\\", DefinitionsKeyPath()}); }

std::string RegEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// A value as regedit writes it into a REGEDIT4 file.
std::string RegValueLine(const StoredValue& v) {
  std::string line = Join({"\"", RegEscaped(v.name), "\"="});
  if (v.type == REG_SZ) return Join({line, "\"", RegEscaped(v.Text()), "\""});
  if (v.type == REG_DWORD && v.data.size() == 4) {
    DWORD number = 0;
    memcpy(&number, v.data.data(), 4);
    char text[16];
    snprintf(text, sizeof(text), "dword:%08lx", static_cast<unsigned long>(number));
    return line + text;
  }
  if (v.type == REG_BINARY) return Join({line, "hex:", HexBytes(v.data)});
  char prefix[16];
  snprintf(prefix, sizeof(prefix), "hex(%lx):", static_cast<unsigned long>(v.type));
  return Join({line, prefix, HexBytes(v.data)});
}

ExportResult ExportRegistry() {
  ExportResult result;
  result.text = Join({kRegHeader, "\r\n\r\n"});
  const auto stored = ReadStoredDefinitions();
  for (const StoredDefinition& d : stored.value_or(std::vector<StoredDefinition>{})) {
    FileDefinition definition{d.name, {}};
    result.text += Join({"[", RegRoot(), "\\", d.name, "]\r\n"});
    for (const StoredValue& v : d.values) {
      result.text += Join({RegValueLine(v), "\r\n"});
      definition.values.emplace_back(v.name, v.type == REG_SZ ? v.Text() : "");
    }
    result.text += "\r\n";
    result.definitions.push_back(std::move(definition));
  }
  return result;
}

// A section's entries as the module reads them, in the file's order.
std::vector<std::pair<std::string, std::string>> SectionEntries(const std::string& section) {
  std::vector<char> lines(64 * 1024);
  DWORD length = GetPrivateProfileSectionA(section.c_str(), lines.data(),
                                           static_cast<DWORD>(lines.size()), kHostProfileFile);
  std::vector<std::pair<std::string, std::string>> entries;
  for (const char* line = lines.data(); line < lines.data() + length && *line != '\0';
       line += strlen(line) + 1) {
    const char* equals = strchr(line, '=');
    if (equals == nullptr) continue;
    const std::string key(line, equals);
    auto entry = profile_text::Entry(lines.data(), length, key.c_str());
    entries.emplace_back(key, entry ? std::string(entry->text, entry->length) : std::string());
  }
  return entries;
}

// A text as it goes into a profile file so that its read gives it back.
std::string ProfileForm(const std::string& text) {
  return profile_text::FormToKeep(text.c_str()) == profile_text::ValueForm::kInQuotes
             ? Join({"\"", text, "\""})
             : text;
}

void AppendSection(std::string& text, const FileDefinition& section) {
  text += Join({"[", section.name, "]\r\n"});
  for (const auto& [key, value] : section.values) text += Join({key, "=", ProfileForm(value), "\r\n"});
  text += "\r\n";
}

ExportResult ExportProfile() {
  ExportResult result;
  FileDefinition list{profrelay::kLinkListSection, SectionEntries(profrelay::kLinkListSection)};
  AppendSection(result.text, list);
  std::vector<std::string> directories;
  for (const auto& [name, mark] : list.values) {
    FileDefinition definition{name, SectionEntries(name)};
    for (const auto& [key, value] : definition.values) {
      if (_stricmp(key.c_str(), kIniSectionValue) == 0 && !value.empty()) directories.push_back(value);
    }
    AppendSection(result.text, definition);
    result.definitions.push_back(std::move(definition));
  }
  for (const std::string& name : directories) {
    bool listed = false;
    for (const FileDefinition& d : result.definitions) listed |= _stricmp(d.name.c_str(), name.c_str()) == 0;
    for (const FileDefinition& d : result.directorySections) listed |= _stricmp(d.name.c_str(), name.c_str()) == 0;
    if (listed) continue;
    FileDefinition section{name, SectionEntries(name)};
    if (section.values.empty()) continue;
    AppendSection(result.text, section);
    result.directorySections.push_back(std::move(section));
  }
  return result;
}

// ---------------------------------------------------------------------------
// Reading a file back.

std::string Trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && profile_text::IsTrimmed(text[begin])) ++begin;
  while (end > begin && profile_text::IsTrimmed(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The read of a profile value: trimmed, one pair of outer quotes dropped.
std::string ProfileReading(const std::string& raw) {
  std::string text = Trimmed(raw);
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front()) {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct ParsedFile {
  std::string problem;
  std::vector<FileDefinition> definitions;
  std::vector<FileDefinition> otherSections;  // profrelay's directory sections
  std::vector<std::string> refusals;          // per definition, "" when fine
};

// `"text"` of a REGEDIT4 value; false when it is no string.
bool RegString(const std::string& data, std::string& text) {
  if (data.size() < 2 || data.front() != '"' || data.back() != '"') return false;
  text.clear();
  for (size_t i = 1; i + 1 < data.size(); ++i) {
    if (data[i] == '\\' && i + 2 < data.size()) ++i;
    text += data[i];
  }
  return true;
}

ParsedFile ParseRegistryFile(const std::vector<std::string>& lines) {
  ParsedFile parsed;
  const std::string root = RegRoot();
  std::string refusal;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string line = Trimmed(lines[i]);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      if (!parsed.definitions.empty()) parsed.refusals.push_back(refusal);
      refusal.clear();
      std::string key = line.substr(1, line.size() - 2);
      if (key.size() <= root.size() + 1 || _strnicmp(key.c_str(), root.c_str(), root.size()) != 0 ||
          key[root.size()] != '\\' || key.find('\\', root.size() + 1) != std::string::npos) {
        parsed.problem = Join({"the key ", key, " is no definition of ocrrelay (", root, "\\NAME)"});
        return parsed;
      }
      parsed.definitions.push_back({key.substr(root.size() + 1), {}});
      continue;
    }
    if (parsed.definitions.empty() || line.front() != '"') {
      parsed.problem = Join({"line ", std::to_string(i + 1), " is no value of a definition: ", line});
      return parsed;
    }
    size_t close = line.find("\"=");
    std::string name = line.substr(1, close == std::string::npos ? 0 : close - 1);
    std::string text;
    if (close == std::string::npos || !RegString(line.substr(close + 2), text)) {
      if (refusal.empty()) {
        refusal = Join({"value ", name, " is no string; dllink import writes strings (REG_SZ), "
                        "as add does and ocrrelay reads them"});
      }
      continue;
    }
    parsed.definitions.back().values.emplace_back(name, text);
  }
  if (!parsed.definitions.empty()) parsed.refusals.push_back(refusal);
  return parsed;
}

ParsedFile ParseProfileFile(const std::vector<std::string>& lines) {
  ParsedFile parsed;
  std::vector<FileDefinition> sections;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = Trimmed(lines[i]);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      sections.push_back({Trimmed(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    size_t equals = line.find('=');
    if (sections.empty() || equals == std::string::npos) {
      parsed.problem = Join({"line ", std::to_string(i + 1), " is no entry of a section: ", line});
      return parsed;
    }
    sections.back().values.emplace_back(Trimmed(line.substr(0, equals)),
                                        ProfileReading(line.substr(equals + 1)));
  }
  const FileDefinition* list = nullptr;
  for (const FileDefinition& s : sections) {
    if (profrelay::IsLinkListSection(s.name.c_str())) list = &s;
  }
  if (list == nullptr) {
    parsed.problem = Join({"the file has no [", profrelay::kLinkListSection, "] list of link sections"});
    return parsed;
  }
  for (const FileDefinition& s : sections) {
    if (&s == list) continue;
    bool listed = false;
    for (const auto& [key, value] : list->values) listed |= _stricmp(key.c_str(), s.name.c_str()) == 0;
    if (listed) {
      parsed.definitions.push_back(s);
      parsed.refusals.emplace_back();
    } else {
      parsed.otherSections.push_back(s);
    }
  }
  for (const auto& [key, value] : list->values) {
    bool found = false;
    for (const FileDefinition& d : parsed.definitions) found |= _stricmp(d.name.c_str(), key.c_str()) == 0;
    if (!found) {
      parsed.definitions.push_back({key, {}});
      parsed.refusals.push_back(Join({"the list names \"", key, "\", which has no section in the file"}));
    }
  }
  return parsed;
}

// The definition as add takes it; "" or why not.
std::string ToNewDefinition(ModuleId module, const FileDefinition& file, NewDefinition& d) {
  d.module = module;
  d.name = file.name;
  for (const auto& [name, text] : file.values) {
    const ValueOption* option = FindValueNamed(name);
    if (option == nullptr) return Join({ModuleName(module), " reads no value ", name});
    d.values.emplace_back(option, text);
  }
  return CheckNewDefinition(d);
}

// Why a noun cannot be had: another created link of the module, or an
// earlier definition of the file, shows it.
std::string NounRefusal(const std::string& noun, const ModuleReport& before,
                        const std::vector<std::string>& earlierNouns) {
  const std::string holder = NounTakenBy(before, noun);
  if (!holder.empty()) return Join({"the noun \"", noun, "\" is used by ", holder});
  for (const std::string& earlier : earlierNouns) {
    if (_stricmp(earlier.c_str(), noun.c_str()) == 0) {
      return Join({"the noun \"", noun, "\" is used by another definition of the file"});
    }
  }
  return {};
}

void WriteOtherSections(const std::vector<FileDefinition>& sections) {
  for (const FileDefinition& s : sections) {
    for (const auto& [key, value] : s.values) {
      WriteWholeProfileString(s.name.c_str(), key.c_str(), value.c_str(), kHostProfileFile);
    }
  }
}

void TakeVerdicts(const ModuleReport& report, ImportOutcome& outcome) {
  outcome.allCreated = report.problem.empty();
  for (ImportItem& item : outcome.items) {
    item.result = kNotRead;
    item.reason = "the module does not read it";
    for (const Verdict& v : report.definitions) {
      if (_stricmp(v.name.c_str(), item.name.c_str()) != 0) continue;
      item.result = v.result;
      item.reason = v.reason;
    }
    outcome.allCreated &= item.result == kCreated;
  }
}

}  // namespace

ExportResult ExportDefinitions(ModuleId module) {
  return module == ModuleId::kOcrRelay ? ExportRegistry() : ExportProfile();
}

std::string ExportJson(ModuleId module, const ExportResult& result) {
  json document = DocumentHead("export");
  document["module"] = ModuleName(module);
  document["format"] = module == ModuleId::kOcrRelay ? "reg" : "ini";
  json definitions = json::array();
  for (const FileDefinition& d : result.definitions) {
    json values = json::object();
    for (const auto& [name, text] : d.values) values[Utf8(name)] = Utf8(text);
    definitions.push_back({{"name", Utf8(d.name)}, {"values", values}});
  }
  document["definitions"] = definitions;
  document["text"] = Utf8(result.text);
  AddExitCode(document, devkit::kExitAllWork);
  return DocumentText(document);
}

ImportOutcome ImportDefinitions(const std::string& path, bool dryRun) {
  ImportOutcome outcome;
  outcome.dryRun = dryRun;
  auto text = devkit::FileContents(path);
  if (!text) {
    outcome.problem = Join({"cannot read ", path});
    return outcome;
  }
  const std::vector<std::string> lines = LinesOf(*text);
  const bool reg = !lines.empty() && Trimmed(lines[0]) == kRegHeader;
  outcome.module = reg ? ModuleId::kOcrRelay : ModuleId::kProfRelay;
  ParsedFile parsed = reg ? ParseRegistryFile(lines) : ParseProfileFile(lines);
  if (!parsed.problem.empty()) {
    outcome.problem = Join({path, ": ", parsed.problem});
    return outcome;
  }
  const ModuleReport before = RunModule(outcome.module);
  if (!before.problem.empty()) {
    outcome.problem = before.problem;
    return outcome;
  }
  std::vector<NewDefinition> news(parsed.definitions.size());
  std::vector<std::string> nouns;
  for (size_t i = 0; i < parsed.definitions.size(); ++i) {
    ImportItem item;
    item.name = parsed.definitions[i].name;
    item.refusal = parsed.refusals[i];
    if (item.refusal.empty()) item.refusal = ToNewDefinition(outcome.module, parsed.definitions[i], news[i]);
    if (item.refusal.empty() && DefinitionExists(outcome.module, item.name)) {
      item.refusal = Join({"a definition named \"", item.name, "\" exists already"});
    }
    const std::string noun = ValueOf(news[i], kNounValue);
    if (item.refusal.empty()) item.refusal = NounRefusal(noun, before, nouns);
    nouns.push_back(noun);
    outcome.refused |= !item.refusal.empty();
    outcome.items.push_back(std::move(item));
  }
  if (outcome.refused || dryRun) return outcome;
  std::vector<std::string> createdAbove =
      reg ? MissingDefinitionAncestors() : std::vector<std::string>{};
  for (size_t i = 0; i < news.size(); ++i) {
    std::string problem = WriteDefinition(news[i]);
    if (problem.empty()) continue;
    for (size_t k = 0; k < i; ++k) RemoveDefinition(outcome.module, news[k].name);
    DeleteEmptyKeys(createdAbove);
    outcome.problem = Join({"writing ", news[i].name, " failed, nothing is left written: ", problem});
    return outcome;
  }
  WriteOtherSections(parsed.otherSections);
  outcome.written = true;
  TakeVerdicts(RunModule(outcome.module), outcome);
  return outcome;
}

std::string ImportText(const ImportOutcome& o) {
  std::string out;
  const std::string module = ModuleName(o.module);
  if (o.refused) {
    out += Join({"import into ", module, " refused, nothing written:\n"});
  } else if (o.dryRun) {
    out += Join({"import into ", module, " would write (dry run, nothing written):\n"});
  } else {
    out += Join({"imported into ", module, ":\n"});
  }
  for (const ImportItem& item : o.items) {
    if (!item.refusal.empty()) {
      out += Join({"  ", item.name, "  refused  ", item.refusal, "\n"});
    } else if (!o.written) {
      out += Join({"  ", item.name, "  accepted\n"});
    } else {
      out += Join({"  ", item.name, "  ", VerdictWord(item.result), "  ", item.reason, "\n"});
    }
  }
  return out;
}

std::string ImportJson(const ImportOutcome& o, int exitCode) {
  json document = DocumentHead("import");
  document["module"] = ModuleName(o.module);
  document["dryRun"] = o.dryRun;
  document["written"] = o.written;
  json items = json::array();
  for (const ImportItem& item : o.items) {
    json j = {{"name", Utf8(item.name)},
              {"accepted", item.refusal.empty()},
              {"refusal", Utf8(item.refusal)}};
    if (o.written) {
      j["verdict"] = VerdictName(item.result);
      j["reason"] = Utf8(item.reason);
    }
    items.push_back(j);
  }
  document["definitions"] = items;
  AddExitCode(document, exitCode);
  return DocumentText(document);
}

}  // namespace dllink

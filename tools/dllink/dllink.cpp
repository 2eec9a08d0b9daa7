// dllink: what the link modules make of their saved definitions, without
// starting the desktop. It runs each module's own creation code in this
// process against a host of its own (tool_host.h), so every verdict is the
// module's: which definitions give a link, with what program and icon, and
// why the others give none. list and check change no store: the creation
// runs against copies (store_access.h). It also adds, removes, exports and
// imports definitions.
//
//   dllink list   [--module ocrrelay|profrelay|all] [--settings FILE] [--dll PATH] [--convert] [--json]
//   dllink check  NAME|NOUN [same options]
//   dllink add    --module M NAME --noun TEXT --exe FILE [values...] [--keep]
//   dllink remove NAME [--module M]
//   dllink export --module M [--output FILE] [--json]
//   dllink import FILE [--dry-run] [--json]
//
// Exit codes: 0 every definition gives a link and each module starts, 1 a
// definition gives no link or a module would not start, 2 bad usage or a
// store that cannot be read.
#include "frame/platform.h"

#include "devkit/scratch_files.h"
#include "devkit/tool_cli.h"
#include "services/link_record.h"
#include "tools/dllink/definition_store.h"
#include "tools/dllink/export_import.h"
#include "tools/dllink/join_text.h"
#include "tools/dllink/module_report.h"

#include "catalog/definition_values.h"
#include "tools/dllink/report_output.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dllink {
namespace {

using devkit::kExitAllWork;
using devkit::kExitSomeFail;
using devkit::kExitUsage;

constexpr char kGeneralUsage[] =
    "usage: dllink COMMAND [options]   (dllink COMMAND --help for one command)\n"
    "  list    every saved definition and what the module makes of it\n"
    "  check   one definition, by its name or its noun, step by step\n"
    "  add     write a definition, its values checked first\n"
    "  remove  remove a definition as deleting a SnapLink does\n"
    "  export  write the definitions in their store's own format\n"
    "  import  write the definitions of an exported file, all or none\n"
    "  --version  print the version\n"
    "Options take --opt VALUE or --opt=VALUE, in any order; module names in any\n"
    "letter case. add, remove, import and list/check --convert write under\n"
    "HKEY_LOCAL_MACHINE (ocrrelay) or into the Windows directory (profrelay): on\n"
    "Windows run them as an administrator.\n";

constexpr char kListUsage[] =
    "usage: dllink list [--module ocrrelay|profrelay|all] [--settings FILE] [--dll PATH]\n"
    "                   [--convert] [--json]\n"
    "  Every saved definition in the order the module reads it, with the verdict\n"
    "  the module reaches at start-up: created (program, icon, user-made) or not\n"
    "  created and why; then the Any Word Processor service. Nothing is written:\n"
    "  the module's creation runs against a copy of the store, and the old\n"
    "  numbered state-bitmap values its start would turn into an icon value are\n"
    "  named (\"would convert\").\n"
    "  --settings FILE  profrelay's settings file, as the host names it\n"
    "  --dll PATH       the module file to read (its version, strings and icons)\n"
    "                   instead of the one beside dllink.exe\n"
    "  --convert        let the module's start write those conversions now\n"
    "  --json           one JSON document on standard output\n";

constexpr char kCheckUsage[] =
    "usage: dllink check NAME|NOUN [--module ocrrelay|profrelay|all] [--settings FILE]\n"
    "                    [--dll PATH] [--convert] [--json]\n"
    "  The definition named NAME, or whose noun (the name the user sees) is NOUN,\n"
    "  step by step: each value and entry read, each directory, key and file the\n"
    "  locator tried, and the verdict. Nothing is written unless --convert.\n";

constexpr char kAddUsage[] =
    "usage: dllink add --module ocrrelay|profrelay NAME --noun TEXT --exe FILE [values]\n"
    "  values: --dir-type N (1 search path, 2 profile directory, 3 class program,\n"
    "          4 profile file path, 5 extension's class program)\n"
    "          --check-file F --upgrade-file F --reg-key K --ini-section S\n"
    "          --ini-dir-key K --private-ini FILE (ocrrelay) --text-format-tokens T\n"
    "          --icon SPEC --icon-normal SPEC --icon-selected SPEC\n"
    "          --created-by-snaplink N\n"
    "          --keep  keep it even when the module gives no link for it (its\n"
    "                  program not installed yet, say): exit code 0, a warning\n"
    "  Nothing is written when a value would not be read whole, the dir_type is\n"
    "  unknown, or the name or noun is taken. A definition that the module would\n"
    "  not create is taken back again, unless --keep is given. An icon value that\n"
    "  gives the default icon 200 is written with a warning.\n";

constexpr char kRemoveUsage[] =
    "usage: dllink remove NAME [--module ocrrelay|profrelay]\n"
    "  Removes the definition as deleting the SnapLink does: ocrrelay's registry\n"
    "  key, or profrelay's entry in [IniTextLink] and its section.\n";

constexpr char kExportUsage[] =
    "usage: dllink export --module ocrrelay|profrelay [--output FILE] [--json]\n"
    "  Writes the module's definitions in their store's own format: a .reg file\n"
    "  (REGEDIT4) for ocrrelay, VEVAZAZ.INI sections for profrelay; dllink import\n"
    "  or regedit recreates them on another machine. --json wraps the file's\n"
    "  text and its definitions in one JSON document.\n";

constexpr char kImportUsage[] =
    "usage: dllink import FILE [--dry-run] [--json]\n"
    "  Reads a file of dllink export (.reg for ocrrelay, VEVAZAZ.INI sections for\n"
    "  profrelay), checks every definition as add does and writes them all, or\n"
    "  none when any is refused; then says what the module makes of each.\n"
    "  --dry-run  check and tell, write nothing\n";

std::string UsageOf(const std::string& command) {
  std::string usage = command == "list"     ? kListUsage
                      : command == "check"  ? kCheckUsage
                      : command == "add"    ? kAddUsage
                      : command == "remove" ? kRemoveUsage
                      : command == "export" ? kExportUsage
                      : command == "import" ? kImportUsage
                                            : kGeneralUsage;
  return usage + devkit::kExitCodeHelp;
}

struct Arguments {
  std::string command;
  std::vector<std::string> positional;
  std::string module = "all";
  std::optional<std::string> settings;
  std::optional<std::string> dll;
  std::optional<std::string> output;
  bool json = false;
  bool keep = false;
  bool convert = false;
  bool dryRun = false;
  std::vector<std::pair<const ValueOption*, std::string>> values;
};

void Print(const std::string& text) { fputs(text.c_str(), stdout); }

// A command's failure: one line on standard error, and with --json the
// error document on standard output.
int Fail(const Arguments& a, const std::string& problem, int code = kExitUsage) {
  const std::string who = a.command.empty() ? "dllink" : Join({"dllink ", a.command});
  fprintf(stderr, "%s: %s\n", who.c_str(), problem.c_str());
  if (a.json) Print(ErrorJson(a.command, problem, code));
  return code;
}

std::vector<ModuleId> ModulesNamed(const std::string& name) {
  if (name == "ocrrelay") return {ModuleId::kOcrRelay};
  if (name == "profrelay") return {ModuleId::kProfRelay};
  return {ModuleId::kOcrRelay, ModuleId::kProfRelay};
}

int ExitCodeOf(const std::vector<ModuleReport>& reports) {
  int code = kExitAllWork;
  for (const ModuleReport& r : reports) {
    if (r.storeUnreadable || !r.problem.empty()) return kExitUsage;
    if (!r.listNote.empty() || !r.startProblem.empty() || !r.otherViewOnly.empty()) {
      code = kExitSomeFail;
    }
    for (const Verdict& v : r.definitions) {
      if (v.result != kCreated) code = kExitSomeFail;
    }
  }
  return code;
}

// --dll names one module file: the module is --module's, or the file's own
// name when --module is not given.
std::optional<std::string> ModuleForDll(const Arguments& a) {
  if (a.module != "all") return a.module;
  std::string file = *a.dll;
  size_t slash = file.find_last_of("\\/");
  if (slash != std::string::npos) file.erase(0, slash + 1);
  for (const std::string& name : devkit::ModuleNames()) {
    if (_stricmp(file.c_str(), (name + ".dll").c_str()) == 0) return name;
  }
  return std::nullopt;
}

// The request and the modules of list and check; "" or why they cannot run.
std::string PrepareRun(const Arguments& a, RunRequest& request, std::vector<ModuleId>& modules) {
  if (a.settings && GetFileAttributesA(a.settings->c_str()) == INVALID_FILE_ATTRIBUTES) {
    return Join({"cannot read the settings file ", *a.settings});
  }
  std::string module = a.module;
  if (a.dll) {
    auto named = ModuleForDll(a);
    if (!named) return "--dll needs --module ocrrelay or --module profrelay";
    module = *named;
    request.moduleFile = *a.dll;
  }
  if (a.settings) request.settingsFile = *a.settings;
  request.convert = a.convert;
  modules = ModulesNamed(module);
  return {};
}

int List(const Arguments& a) {
  if (!a.positional.empty()) return Fail(a, "list takes no name");
  RunRequest request;
  std::vector<ModuleId> modules;
  std::string problem = PrepareRun(a, request, modules);
  if (!problem.empty()) return Fail(a, problem);
  std::vector<ModuleReport> reports;
  for (ModuleId module : modules) reports.push_back(RunModule(module, request));
  int code = ExitCodeOf(reports);
  Print(a.json ? ListJson(reports, code) : ListText(reports));
  return code;
}

bool Matches(const Verdict& v, const std::string& query) {
  return _stricmp(v.name.c_str(), query.c_str()) == 0 ||
         (!v.noun.empty() && _stricmp(v.noun.c_str(), query.c_str()) == 0);
}

int Check(const Arguments& a) {
  if (a.positional.size() != 1) return Fail(a, "check takes one definition name or noun");
  RunRequest request;
  std::vector<ModuleId> modules;
  std::string problem = PrepareRun(a, request, modules);
  if (!problem.empty()) return Fail(a, problem);
  const std::string& query = a.positional[0];
  std::vector<ModuleReport> reports;
  for (ModuleId module : modules) {
    reports.push_back(RunModule(module, request));
    if (!reports.back().problem.empty()) return Fail(a, reports.back().problem);
  }
  std::vector<CheckMatch> matches;
  int code = kExitAllWork;
  for (const ModuleReport& report : reports) {
    for (const Verdict& v : report.definitions) {
      if (!Matches(v, query)) continue;
      matches.push_back({&report, &v});
      if (v.result != kCreated) code = kExitSomeFail;
    }
  }
  if (matches.empty()) {
    return Fail(a, Join({"no definition named \"", query, "\" or with that noun is read by ",
                         a.module == "all" ? "ocrrelay or profrelay" : a.module}));
  }
  if (a.json) {
    Print(CheckJson(query, matches, code));
    return code;
  }
  for (size_t i = 0; i < matches.size(); ++i) {
    if (i != 0) Print("\n");
    Print(CheckText(*matches[i].report, *matches[i].verdict));
  }
  return code;
}

// Why an icon value gives the default icon 200, in words.
std::string IconFallbackReason(const std::string& icon, const std::string& program) {
  if (!icon.empty() && icon.find_first_not_of("0123456789") == std::string::npos) {
    return Join({"the modules have no icon ", icon,
                 " (theirs are 200 to 204, 206 to 209 and 213 to 221)"});
  }
  if (_strnicmp(icon.c_str(), "APP#", 4) == 0) {
    return Join({"the program \"", program, "\" has no icon group ", icon.substr(4)});
  }
  if (icon.size() > 4 && _stricmp(icon.c_str() + icon.size() - 4, ".ico") == 0) {
    return "the icon file is missing or no well-formed icon file (a name without a directory "
           "is looked for in the host utilities directory)";
  }
  if (icon.find('#') != std::string::npos) {
    return "the file before '#' is missing or has no icon at that index";
  }
  return "it is no icon value: a number, APP# and a group, a .ico file or file#index";
}

void WarnOfDefaultIcon(const NewDefinition& d, const Verdict& verdict) {
  const std::string icon = ValueOf(d, kIconValue);
  if (icon.empty() || icon == kDefaultIconSpec) return;
  if (verdict.icon.kind != SPEC_OWN_ICON || verdict.icon.value != kDefaultIconSpec) return;
  fprintf(stderr, "dllink add: warning: icon \"%s\" gives the default icon 200: %s\n",
          icon.c_str(), IconFallbackReason(icon, verdict.program).c_str());
}

const Verdict* VerdictNamed(const ModuleReport& report, const std::string& name) {
  for (const Verdict& v : report.definitions) {
    if (v.name == name) return &v;
  }
  return nullptr;
}

int Add(const Arguments& a) {
  if (a.module == "all") return Fail(a, "add needs --module ocrrelay or --module profrelay");
  if (a.positional.size() != 1) return Fail(a, "add takes one definition name");
  NewDefinition d;
  d.module = ModulesNamed(a.module).front();
  d.name = a.positional[0];
  d.values = a.values;
  std::string problem = CheckNewDefinition(d);
  if (problem.empty() && DefinitionExists(d.module, d.name)) {
    problem = Join({"a definition named \"", d.name, "\" exists already"});
  }
  if (problem.empty()) {
    ModuleReport before = RunModule(d.module);
    if (!before.problem.empty()) return Fail(a, before.problem);
    const std::string noun = ValueOf(d, kNounValue);
    std::string holder = NounTakenBy(before, noun);
    if (!holder.empty()) problem = Join({"the noun \"", noun, "\" is used by ", holder});
  }
  const std::vector<std::string> createdAbove =
      d.module == ModuleId::kOcrRelay ? MissingDefinitionAncestors() : std::vector<std::string>{};
  if (problem.empty()) problem = WriteDefinition(d);
  if (!problem.empty()) return Fail(a, Join({"refused, nothing written: ", problem}));
  ModuleReport after = RunModule(d.module);
  const Verdict* verdict = VerdictNamed(after, d.name);
  if (verdict != nullptr && verdict->result == kCreated) {
    printf("added %s to %s: %s  %s\n", d.name.c_str(), after.moduleName.c_str(),
           VerdictWord(verdict->result), IconText(verdict->icon).c_str());
    WarnOfDefaultIcon(d, *verdict);
    return kExitAllWork;
  }
  const std::string why = verdict != nullptr ? verdict->reason : "the module does not read it";
  if (a.keep) {
    printf("added %s to %s, kept as asked: %s  %s\n", d.name.c_str(), after.moduleName.c_str(),
           VerdictWord(kNotCreated), why.c_str());
    fprintf(stderr, "dllink add: warning: %s gives no link until that is mended: %s\n",
            d.name.c_str(), why.c_str());
    return kExitAllWork;
  }
  // The module would give no link for it: taken back, so that a refused add
  // leaves the store as it was.
  std::string undone = RemoveDefinition(d.module, d.name);
  DeleteEmptyKeys(createdAbove);
  if (!undone.empty()) {
    return Fail(a, Join({d.name, " gives no link (", why, "), and taking it back failed: ", undone}),
                kExitSomeFail);
  }
  return Fail(a, Join({"refused, nothing written: the module would not create it: ", why}),
              kExitSomeFail);
}

int Remove(const Arguments& a) {
  if (a.positional.size() != 1) return Fail(a, "remove takes one definition name");
  const std::string& name = a.positional[0];
  std::vector<ModuleId> holders;
  for (ModuleId module : ModulesNamed(a.module)) {
    if (DefinitionExists(module, name)) holders.push_back(module);
  }
  if (holders.empty()) return Fail(a, Join({"no definition named \"", name, "\""}));
  if (holders.size() > 1) {
    return Fail(a, Join({"both modules have \"", name, "\": say which with --module"}));
  }
  std::string problem = RemoveDefinition(holders.front(), name);
  if (!problem.empty()) return Fail(a, problem);
  printf("removed %s from %s\n", name.c_str(), ModuleName(holders.front()));
  return kExitAllWork;
}

int Export(const Arguments& a) {
  if (a.module == "all") return Fail(a, "export needs --module ocrrelay or --module profrelay");
  if (!a.positional.empty()) return Fail(a, "export takes no name");
  const ModuleId module = ModulesNamed(a.module).front();
  ExportResult result = ExportDefinitions(module);
  if (!result.problem.empty()) return Fail(a, result.problem);
  if (a.output && !devkit::ReplaceFileContents(*a.output, result.text)) {
    return Fail(a, Join({"cannot write ", *a.output}));
  }
  if (a.json) {
    Print(ExportJson(module, result));
  } else if (!a.output) {
    Print(result.text);
  } else {
    printf("exported %zu definitions of %s to %s\n", result.definitions.size(), ModuleName(module),
           a.output->c_str());
  }
  return kExitAllWork;
}

int Import(const Arguments& a) {
  if (a.positional.size() != 1) return Fail(a, "import takes one file");
  ImportOutcome outcome = ImportDefinitions(a.positional[0], a.dryRun);
  if (!outcome.problem.empty()) return Fail(a, outcome.problem);
  int code = outcome.refused                    ? kExitUsage
             : outcome.dryRun || outcome.allCreated ? kExitAllWork
                                                    : kExitSomeFail;
  Print(a.json ? ImportJson(outcome, code) : ImportText(outcome));
  return code;
}

// ---------------------------------------------------------------------------
// The command line.

constexpr const char* kCommands[] = {"list", "check", "add", "remove", "export", "import"};

bool IsCommand(const std::string& word) {
  return std::find(std::begin(kCommands), std::end(kCommands), word) != std::end(kCommands);
}

void AddCommandOptions(CLI::App& app, Arguments& a) {
  const std::string& c = a.command;
  app.add_option("names", a.positional);
  app.add_option("--module", a.module)->transform(devkit::ModuleNameOption(true));
  if (c != "remove" && c != "add") app.add_flag("--json", a.json);
  if (c == "list" || c == "check") {
    app.add_option("--settings", a.settings);
    app.add_option("--dll", a.dll);
    app.add_flag("--convert", a.convert);
  }
  if (c == "add") {
    app.add_flag("--keep", a.keep);
    for (const ValueOption& option : ValueOptions()) {
      const ValueOption* o = &option;
      app.add_option_function<std::string>(
             option.option, [&a, o](const std::string& text) { a.values.emplace_back(o, text); })
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
  }
  if (c == "export") app.add_option("--output", a.output);
  if (c == "import") app.add_flag("--dry-run", a.dryRun);
}

int RunCommand(Arguments& a) {
  if (a.command == "list") return List(a);
  if (a.command == "check") return Check(a);
  if (a.command == "add") return Add(a);
  if (a.command == "remove") return Remove(a);
  if (a.command == "export") return Export(a);
  return Import(a);
}

int Main(int argc, char** argv) {
  std::vector<std::string> arguments = devkit::ArgumentsOf(argc, argv);
  Arguments a;
  auto command = std::find_if(arguments.begin(), arguments.end(), IsCommand);
  if (command != arguments.end()) {
    a.command = *command;
    arguments.erase(command);
  }
  const bool wantsJson = std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
  CLI::App app("dllink");
  if (!a.command.empty()) AddCommandOptions(app, a);
  // A parse error is told by Fail: one line, and the error document with
  // --json.
  devkit::CommandLineOutcome parsed =
      devkit::ParseToolCommandLine(app, arguments, "dllink", UsageOf(a.command), true);
  if (!parsed.proceed && parsed.error.empty()) return parsed.exitCode;
  if (!parsed.proceed) {
    a.json = wantsJson && !a.command.empty();
    return Fail(a, Join({parsed.error, " (dllink --help tells the usage)"}));
  }
  if (a.command.empty()) {
    fprintf(stderr, "dllink: no command (dllink --help tells the usage)\n");
    return kExitUsage;
  }
  return RunCommand(a);
}

}  // namespace
}  // namespace dllink

int main(int argc, char** argv) { return dllink::Main(argc, argv); }

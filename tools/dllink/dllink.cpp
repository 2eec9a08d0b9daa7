// dllink: what the link modules make of their saved definitions, without
// starting the desktop. It runs each module's own creation code in this
// process against a host of its own (tool_host.h), so every verdict is the
// module's: which definitions give a link, with what program and icon, and
// why the others give none. It also adds and removes definitions.
//
//   dllink list   [--module ocrrelay|profrelay|all] [--settings FILE] [--json]
//   dllink check  NAME [--module M] [--settings FILE] [--json]
//   dllink add    --module M NAME --noun TEXT --exe FILE [values...]
//   dllink remove NAME [--module M]
//
// Exit codes: 0 every definition works, 1 at least one does not, 2 bad
// usage or a store that cannot be read.
#include "frame/platform.h"
#include "services/link_record.h"
#include "tools/dllink/definition_store.h"
#include "tools/dllink/join_text.h"
#include "tools/dllink/module_report.h"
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

// Codes 1 and 2 also tell the outcomes of add apart: 2 when it stops before or during the write, 1
// when the definition was written but the module gives no link for it. A failed removal returns 2,
// and a printed help text 0.
constexpr int kExitAllWork = 0;
constexpr int kExitSomeFail = 1;
constexpr int kExitUsage = 2;

constexpr char kGeneralUsage[] =
    "usage: dllink COMMAND [options]   (dllink COMMAND --help for one command)\n"
    "  list    every saved definition and what the module makes of it\n"
    "  check   one definition, step by step\n"
    "  add     write a definition, its values checked first\n"
    "  remove  remove a definition as deleting a SnapLink does\n"
    "exit codes: 0 every definition works, 1 at least one does not, 2 bad usage or\n"
    "an unreadable store\n";

constexpr char kListUsage[] =
    "usage: dllink list [--module ocrrelay|profrelay|all] [--settings FILE] [--json]\n"
    "  Every saved definition in the order the module reads it, with the verdict\n"
    "  the module reaches at start-up: created (program, icon, user-made) or not\n"
    "  created and why; then the Any Word Processor service. As at the module's\n"
    "  own start, a definition's old numbered state-bitmap values are turned into\n"
    "  an icon value.\n"
    "  --settings FILE  profrelay's settings file, as the host names it\n"
    "  --json           one JSON document\n";

constexpr char kCheckUsage[] =
    "usage: dllink check NAME [--module ocrrelay|profrelay|all] [--settings FILE] [--json]\n"
    "  The definition NAME step by step: each value and entry read, each\n"
    "  directory, key and file the locator tried, and the verdict.\n";

constexpr char kAddUsage[] =
    "usage: dllink add --module ocrrelay|profrelay NAME --noun TEXT --exe FILE [values]\n"
    "  values: --dir-type N (1 search path, 2 profile directory, 3 class program,\n"
    "          4 profile file path, 5 extension's class program)\n"
    "          --check-file F --upgrade-file F --reg-key K --ini-section S\n"
    "          --ini-dir-key K --private-ini FILE (ocrrelay) --text-format-tokens T\n"
    "          --icon SPEC --icon-normal SPEC --icon-selected SPEC\n"
    "          --created-by-snaplink N\n"
    "          --keep  keep it even when the module gives no link for it (its\n"
    "                  program not installed yet, say)\n"
    "  Nothing is written when a value would not be read whole, the dir_type is\n"
    "  unknown, or the name or noun is taken. A definition that the module would\n"
    "  not create is taken back again, unless --keep is given.\n";

constexpr char kRemoveUsage[] =
    "usage: dllink remove NAME [--module ocrrelay|profrelay]\n"
    "  Removes the definition as deleting the SnapLink does: ocrrelay's registry\n"
    "  key, or profrelay's entry in [IniTextLink] and its section.\n";

// One parsed command line for all commands; each command reads the fields it uses. The module
// stays unset when not given, so that messages can tell this from a named one.
struct Arguments {
  std::string command;
  std::vector<std::string> positional;
  std::optional<std::string> module;
  std::optional<std::string> settings;
  bool json = false;
  bool help = false;
  bool keep = false;
  std::vector<std::pair<const ValueOption*, std::string>> values;
  std::string error;
};

// Splits the arguments without judging the command, which Main does. For "add --module profrelay
// Memo --noun Note" it yields the module "profrelay", the positional "Memo" and one value pair
// with the text "Note".
Arguments Parse(int argc, char** argv) {
  Arguments a;
  if (argc < 2) {
    a.error = "no command";
    return a;
  }
  a.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument whatever it looks like and moves i past it. Thus "--dir-type -1"
    // yields the value "-1", which CheckValue later refuses with its own message, rather than an
    // unknown option.
    auto value = [&](std::optional<std::string>& into) {
      if (i + 1 >= argc) {
        a.error = arg;
        a.error += " needs a value";
        return;
      }
      into = argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      a.help = true;
    } else if (arg == "--json") {
      a.json = true;
    } else if (arg == "--keep") {
      a.keep = true;
    } else if (arg == "--module") {
      value(a.module);
    } else if (arg == "--settings") {
      value(a.settings);
    } else if (const ValueOption* option = FindValueOption(arg)) {
      // Unset means that the argument was missing; an empty argument is a value and is kept.
      std::optional<std::string> text;
      value(text);
      if (text) a.values.emplace_back(option, *text);
    } else if (arg.size() > 1 && arg[0] == '-') {
      // Reached only after the known options have been tried. A lone "-" is too short for this
      // branch and counts as a name.
      a.error = "unknown option ";
      a.error += arg;
    } else {
      a.positional.push_back(arg);
    }
    // Stops at the first error, so a later one cannot replace its message.
    if (!a.error.empty()) break;
  }
  return a;
}

// Writes to stderr, which keeps stdout for reports and JSON, and returns the exit code so that a
// command can return the call itself.
int UsageError(const char* usage, const std::string& problem) {
  fprintf(stderr, "dllink: %s\n%s", problem.c_str(), usage);
  return kExitUsage;
}

void Print(const std::string& text) { fputs(text.c_str(), stdout); }

// No name and "all" both give the two modules, ocrrelay first, which sets the order of the
// reports. An unknown name gives nullopt, so callers must test the result before using it.
std::optional<std::vector<ModuleId>> ModulesNamed(const std::optional<std::string>& name) {
  if (!name || *name == "all")
    return std::vector<ModuleId>{ModuleId::kOcrRelay, ModuleId::kProfRelay};
  if (*name == "ocrrelay") return std::vector<ModuleId>{ModuleId::kOcrRelay};
  if (*name == "profrelay") return std::vector<ModuleId>{ModuleId::kProfRelay};
  return std::nullopt;
}

// Each call runs the module again, so two calls around a write show the store before and after it.
ModuleReport Run(ModuleId module, const RunRequest& request) {
  return module == ModuleId::kOcrRelay ? RunOcrRelay(request) : RunProfRelay(request);
}

// Looks up the path's attributes without opening the file. With no file given there is nothing to
// test.
bool SettingsReadable(const std::optional<std::string>& file) {
  return !file || GetFileAttributesA(file->c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A report with a problem decides the code at once, whatever came before. With a definition not
// created in the first report and a problem in the second, the result is 2, not 1. No definitions
// at all give 0.
int ExitCodeOf(const std::vector<ModuleReport>& reports) {
  int code = kExitAllWork;
  for (const ModuleReport& r : reports) {
    if (!r.problem.empty()) return kExitUsage;
    // A note on the list counts as a failure even when every verdict read is "created".
    if (!r.listNote.empty()) code = kExitSomeFail;
    for (const Verdict& v : r.definitions) {
      if (v.result != kCreated) code = kExitSomeFail;
    }
  }
  return code;
}

RunRequest RequestOf(const Arguments& a) {
  RunRequest request;
  if (a.settings) request.settingsFile = *a.settings;
  return request;
}

int List(const Arguments& a) {
  // The comma prints the text first and then gives the exit code as the value returned. Help comes
  // before the other checks, so it works with an unknown module too.
  if (a.help) return Print(kListUsage), kExitAllWork;
  auto modules = ModulesNamed(a.module);
  if (!modules) return UsageError(kListUsage, Join({"unknown module ", *a.module}));
  if (!a.positional.empty()) return UsageError(kListUsage, "list takes no name");
  if (!SettingsReadable(a.settings)) {
    return UsageError(kListUsage, Join({"cannot read the settings file ", *a.settings}));
  }
  std::vector<ModuleReport> reports;
  for (ModuleId module : *modules) reports.push_back(Run(module, RequestOf(a)));
  // Worked out before printing because the JSON document carries it. The reports are printed even
  // when the code is 2.
  int code = ExitCodeOf(reports);
  Print(a.json ? ListJson(reports, code) : ListText(reports));
  return code;
}

// Runs the modules in turn and prints every verdict whose name matches without regard to case, so
// a name that both modules hold is shown twice.
int Check(const Arguments& a) {
  if (a.help) return Print(kCheckUsage), kExitAllWork;
  auto modules = ModulesNamed(a.module);
  if (!modules) return UsageError(kCheckUsage, Join({"unknown module ", *a.module}));
  if (a.positional.size() != 1) return UsageError(kCheckUsage, "check takes one definition name");
  if (!SettingsReadable(a.settings)) {
    return UsageError(kCheckUsage, Join({"cannot read the settings file ", *a.settings}));
  }
  const std::string& name = a.positional[0];
  // Kept apart from the code, which starts at 0: without it, a name that no module reads would end
  // as a success.
  bool found = false;
  int code = kExitAllWork;
  for (ModuleId module : *modules) {
    ModuleReport report = Run(module, RequestOf(a));
    if (!report.problem.empty()) return UsageError(kCheckUsage, report.problem);
    for (const Verdict& v : report.definitions) {
      if (_stricmp(v.name.c_str(), name.c_str()) != 0) continue;
      found = true;
      // The JSON gets the code of this verdict alone, while the process returns the worst one.
      // Created by ocrrelay (0) but not by profrelay (1) ends with 1.
      int own = v.result == kCreated ? kExitAllWork : kExitSomeFail;
      code = std::max(code, own);
      Print(a.json ? CheckJson(report, v, own) : CheckText(report, v));
    }
  }
  if (!found) {
    fprintf(stderr, "dllink: no definition named \"%s\" is read by %s\n", name.c_str(),
            a.module ? a.module->c_str() : "ocrrelay or profrelay");
    return kExitUsage;
  }
  return code;
}

// A noun that a link the module creates already shows; "" when it is free.
std::string NounTakenBy(const ModuleReport& report, const std::string& noun) {
  // Only created links hold a noun, so a definition that gives no link does not block its noun for
  // a new one. The comparison ignores case.
  for (const Verdict& v : report.definitions) {
    if (v.result == kCreated && _stricmp(v.noun.c_str(), noun.c_str()) == 0) return v.name;
  }
  // The built-in service has its own verdict outside the list of definitions, and it blocks a noun
  // only in a profrelay report.
  const Verdict& any = report.anyWordProcessor;
  if (report.anyWordProcessorMade && any.result == kCreated &&
      report.module == ModuleId::kProfRelay && _stricmp(any.noun.c_str(), noun.c_str()) == 0) {
    return "the Any Word Processor service";
  }
  return {};
}

std::string NounOf(const NewDefinition& d) {
  for (const auto& [option, text] : d.values) {
    if (option->option == std::string_view("--noun")) return text;
  }
  return {};
}

// Checks the definition, writes it, then lets the module judge what is stored. Until
// WriteDefinition nothing is changed, and each check runs only if those before it found no
// problem. After the write, a definition without a link is taken back unless --keep was given.
int Add(const Arguments& a) {
  if (a.help) return Print(kAddUsage), kExitAllWork;
  auto modules = ModulesNamed(a.module);
  // A definition goes to exactly one module, so both "all" and a missing --module are refused.
  if (!a.module || !modules || modules->size() != 1) {
    return UsageError(kAddUsage, "add needs --module ocrrelay or --module profrelay");
  }
  if (a.positional.size() != 1) return UsageError(kAddUsage, "add takes one definition name");
  NewDefinition d;
  d.module = modules->front();
  d.name = a.positional[0];
  d.values = a.values;
  std::string problem = CheckNewDefinition(d);
  if (problem.empty() && DefinitionExists(d.module, d.name)) {
    problem = Join({"a definition named \"", d.name, "\" exists already"});
  }
  if (problem.empty()) {
    // The nouns in use are known only from the module's own run, so this comes after the cheaper
    // checks. A report with a problem cannot show that the noun is free, so add stops there.
    ModuleReport before = Run(d.module, RunRequest{});
    if (!before.problem.empty()) return UsageError(kAddUsage, before.problem);
    std::string holder = NounTakenBy(before, NounOf(d));
    if (!holder.empty()) problem = Join({"the noun \"", NounOf(d), "\" is used by ", holder});
  }
  // Must come before the write, which creates these keys; afterwards they could not be told from
  // keys that were there already. Profile definitions have no parent keys.
  const std::vector<std::string> createdAbove =
      d.module == ModuleId::kOcrRelay ? MissingDefinitionAncestors() : std::vector<std::string>{};
  if (problem.empty()) problem = WriteDefinition(d);
  if (!problem.empty()) {
    fprintf(stderr, "dllink add: refused, nothing written: %s\n", problem.c_str());
    return kExitUsage;
  }
  // The same creation code reads the definition back from the store, so the verdict covers what
  // was really written.
  ModuleReport after = Run(d.module, RunRequest{});
  const Verdict* verdict = nullptr;
  for (const Verdict& v : after.definitions) {
    // Compares exactly, as the name was stored as typed. The pointer leads into the report's list,
    // so the report must stay alive and unchanged while the verdict is used.
    if (v.name == d.name) verdict = &v;
  }
  if (verdict != nullptr && verdict->result == kCreated) {
    printf("added %s to %s: %s  %s\n", d.name.c_str(), after.moduleName.c_str(),
           VerdictWord(verdict->result), IconText(verdict->icon).c_str());
    return kExitAllWork;
  }
  // Without a verdict the module did not report the definition at all, so there is no reason of
  // its own to quote.
  const std::string why = verdict != nullptr ? verdict->reason : "the module does not read it";
  // The definition stays, but the code is still 1 because it gives no link now.
  if (a.keep) {
    printf("added %s to %s, kept as asked: %s  %s\n", d.name.c_str(),
           after.moduleName.c_str(), VerdictWord(kNotCreated), why.c_str());
    return kExitSomeFail;
  }
  // The module would give no link for it: taken back, so that a refused add
  // leaves the store as it was.
  std::string undone = RemoveDefinition(d.module, d.name);
  // Comes after the removal, because a parent key cannot be deleted while the definition's key is
  // below it. For profrelay the list is empty and nothing happens.
  DeleteEmptyKeys(createdAbove);
  // Has its own message, since the definition may still be in the store and "nothing written"
  // would be untrue.
  if (!undone.empty()) {
    fprintf(stderr, "dllink add: %s gives no link (%s), and taking it back failed: %s\n",
            d.name.c_str(), why.c_str(), undone.c_str());
    return kExitSomeFail;
  }
  fprintf(stderr, "dllink add: refused, nothing written: the module would not create it: %s\n",
          why.c_str());
  return kExitSomeFail;
}

// Looks for the name in each module asked for and removes it only when exactly one holds it.
// Whether the definition gives a link plays no part, so a broken one can be removed too.
int Remove(const Arguments& a) {
  if (a.help) return Print(kRemoveUsage), kExitAllWork;
  auto modules = ModulesNamed(a.module);
  if (!modules) return UsageError(kRemoveUsage, Join({"unknown module ", *a.module}));
  if (a.positional.size() != 1) return UsageError(kRemoveUsage, "remove takes one definition name");
  const std::string& name = a.positional[0];
  std::vector<ModuleId> holders;
  for (ModuleId module : *modules) {
    if (DefinitionExists(module, name)) holders.push_back(module);
  }
  if (holders.empty()) {
    fprintf(stderr, "dllink remove: no definition named \"%s\"\n", name.c_str());
    return kExitUsage;
  }
  // If both modules hold "Memo", nothing is removed until --module names one of them; "all" leads
  // here as well.
  if (holders.size() > 1) {
    return UsageError(kRemoveUsage,
                      Join({"both modules have \"", name, "\": say which with --module"}));
  }
  std::string problem = RemoveDefinition(holders.front(), name);
  if (!problem.empty()) {
    fprintf(stderr, "dllink remove: %s\n", problem.c_str());
    return kExitUsage;
  }
  printf("removed %s from %s\n", name.c_str(), ModuleName(holders.front()));
  return kExitAllWork;
}

// Parses first, then settles the command, then reports errors in the options. So "dllink foo
// --bad" complains about the command foo, and "dllink list --help --bad" about the option rather
// than showing help.
int Main(int argc, char** argv) {
  Arguments a = Parse(argc, argv);
  if (a.command == "--help" || a.command == "-h" || a.command == "help") {
    Print(kGeneralUsage);
    return kExitAllWork;
  }
  if (!a.error.empty() && a.command.empty()) return UsageError(kGeneralUsage, a.error);
  // Choosing the usage text also tests the command: a null pointer means that it is unknown.
  const char* usage = a.command == "list"     ? kListUsage
                      : a.command == "check"  ? kCheckUsage
                      : a.command == "add"    ? kAddUsage
                      : a.command == "remove" ? kRemoveUsage
                                              : nullptr;
  if (usage == nullptr) return UsageError(kGeneralUsage, Join({"unknown command ", a.command}));
  if (!a.error.empty()) return UsageError(usage, a.error);
  if (a.command == "list") return List(a);
  if (a.command == "check") return Check(a);
  if (a.command == "add") return Add(a);
  // Only "remove" is left, as any other command had no usage text and has returned above. A new
  // command needs an entry there and a call here.
  return Remove(a);
}

}  // namespace
}  // namespace dllink

int main(int argc, char** argv) { return dllink::Main(argc, argv); }

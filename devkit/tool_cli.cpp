#include "devkit/tool_cli.h"

#include "dl_version.h"

#include <cstdio>

namespace devkit {

const char kExitCodeHelp[] =
    "exit codes: 0 done (every definition gives a link and each module starts),\n"
    "            1 done, but a definition gives no link or a module would not start,\n"
    "            2 bad usage, or a store that cannot be read\n";

const char* ProjectVersion() { return DL_VERSION_TEXT; }

std::string VersionLine(const char* tool) {
  std::string line = tool;
  line += ' ';
  line += DL_VERSION_TEXT;
  return line;
}

const std::vector<std::string>& ModuleNames() {
  static const std::vector<std::string> names = {"ocrrelay", "profrelay"};
  return names;
}

CLI::IsMember ModuleNameOption(bool withAll) {
  std::vector<std::string> names = ModuleNames();
  if (withAll) names.push_back("all");
  return CLI::IsMember(names, CLI::ignore_case);
}

std::vector<std::string> ArgumentsOf(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

namespace {

// --help and --version win over everything else on the line, up to a "--"
// that ends the options.
bool HasFlag(const std::vector<std::string>& arguments, std::initializer_list<const char*> names) {
  for (const std::string& argument : arguments) {
    if (argument == "--") return false;
    for (const char* name : names) {
      if (argument == name) return true;
    }
  }
  return false;
}

}  // namespace

CommandLineOutcome ParseToolCommandLine(CLI::App& app, const std::vector<std::string>& arguments,
                                        const char* tool, const std::string& usage,
                                        bool quietError) {
  CommandLineOutcome outcome;
  if (HasFlag(arguments, {"--help", "-h", "-?", "/?"})) {
    fputs(usage.c_str(), stdout);
    return outcome;
  }
  if (HasFlag(arguments, {"--version"})) {
    printf("%s\n", VersionLine(tool).c_str());
    return outcome;
  }
  app.set_help_flag();
  app.allow_windows_style_options(false);
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    outcome.exitCode = kExitUsage;
    outcome.error = error.what();
    if (!quietError) {
      fprintf(stderr, "%s: %s (%s --help tells the usage)\n", tool, outcome.error.c_str(), tool);
    }
    return outcome;
  }
  outcome.proceed = true;
  return outcome;
}

}  // namespace devkit

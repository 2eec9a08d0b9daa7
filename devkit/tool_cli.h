// What every tool's command line has in common: the exit codes, --help and
// --version, options as --opt value or --opt=value in any order, module
// names in any letter case, and an unknown option refused with one line
// and exit code 2. The parsing itself is the CLI11 package's.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace devkit {

// The exit codes of every tool.
inline constexpr int kExitAllWork = 0;  // done; every definition gives a link
inline constexpr int kExitSomeFail = 1; // done, but something gives no link or would not start
inline constexpr int kExitUsage = 2;    // bad usage, or a store that cannot be read

// The lines of every --help about those codes.
extern const char kExitCodeHelp[];

// "<tool> <version>": what --version prints.
std::string VersionLine(const char* tool);

// The project's version, "1.2.3".
const char* ProjectVersion();

// The link modules by their short names, as options take them.
const std::vector<std::string>& ModuleNames();

// A validator that takes a module name in any letter case and gives it in
// its own (ocrrelay, profrelay); withAll also takes "all".
CLI::IsMember ModuleNameOption(bool withAll);

// How a tool's parse ended.
struct CommandLineOutcome {
  bool proceed = false;  // the tool goes on with what was parsed
  int exitCode = kExitAllWork;
  std::string error;     // the one-line error, "" when none
};

// Parses argv with the tool's own options after looking for --help (usage
// printed on standard output) and --version. A parse error is written as
// "<tool>: <message> (<tool> --help tells the usage)" on standard error
// unless quietError is set (the caller then reports `error` itself).
CommandLineOutcome ParseToolCommandLine(CLI::App& app, const std::vector<std::string>& arguments,
                                        const char* tool, const std::string& usage,
                                        bool quietError = false);

// argv without the program's name.
std::vector<std::string> ArgumentsOf(int argc, char** argv);

}  // namespace devkit

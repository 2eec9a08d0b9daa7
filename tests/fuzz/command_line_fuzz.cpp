// fuzz-sources: send/command_line.cpp frame/bounded_text.cpp
//
// Asserts: the line never exceeds its buffer (guard bytes follow) and is
// always terminated; it is refused, and left "", exactly when the whole line
// does not fit; and split as the C run-time splits a command line into
// argv, a line built from a program and a file path that hold no quote
// gives the file back as the last argument, and a program that is a file
// back as the first.
#include <string>
#include <vector>

#include "send/command_line.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The program name: quotes group blanks and are dropped; backslashes are
// taken as they are.
const char* SplitProgramName(const char* p, std::string& name) {
  bool quoted = false;
  for (; *p != '\0' && (quoted || !IsBlank(*p)); ++p) {
    if (*p == '"') {
      quoted = !quoted;
    } else {
      name += *p;
    }
  }
  return p;
}

// One argument after the program name: 2n backslashes before a quote give n
// backslashes and the quote opens or closes a quoted part; 2n+1 give n and a
// literal quote; inside quotes "" is a literal quote; backslashes before
// anything else are taken as they are.
const char* SplitArgument(const char* p, std::string& argument) {
  bool quoted = false;
  while (*p != '\0' && (quoted || !IsBlank(*p))) {
    size_t backslashes = 0;
    while (*p == '\\') ++backslashes, ++p;
    if (*p != '"') {
      argument.append(backslashes, '\\');
      if (*p != '\0' && (quoted || !IsBlank(*p))) argument += *p++;
      continue;
    }
    argument.append(backslashes / 2, '\\');
    if (backslashes % 2 == 1) {
      argument += '"';
    } else if (quoted && p[1] == '"') {
      argument += '"';
      ++p;
    } else {
      quoted = !quoted;
    }
    ++p;
  }
  return p;
}

std::vector<std::string> SplitCommandLine(const char* line) {
  std::vector<std::string> argv(1);
  const char* p = SplitProgramName(line, argv[0]);
  for (;;) {
    while (IsBlank(*p)) ++p;
    if (*p == '\0') return argv;
    argv.emplace_back();
    p = SplitArgument(p, argv.back());
  }
}

// A path as the system allows one: not empty, no control character and no
// quote, and not ending in a backslash (that would be a directory).
bool IsPlainPath(const std::string& path) {
  if (path.empty() || path.back() == '\\') return false;
  for (char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '"') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const size_t capacity = input.Below(600);
  const bool programIsFile = (input.Byte() & 1) != 0;
  const std::string program = input.Text();
  const std::string file = input.Text();

  GuardedFuzzBuffer whole(2 * (program.size() + file.size()) + 8);
  Require(BuildCommandLine(program.c_str(), programIsFile, file.c_str(), whole.data(),
                           whole.capacity()));
  const std::string line = whole.Text();

  GuardedFuzzBuffer out(capacity, "old");
  const bool fitted =
      BuildCommandLine(program.c_str(), programIsFile, file.c_str(), out.data(), capacity);
  Require(out.GuardsIntact());
  Require(fitted == (line.size() < capacity));
  if (capacity == 0) return 0;
  Require(out.Terminated());
  Require(out.Text() == (fitted ? line : ""));

  const std::vector<std::string> argv = SplitCommandLine(line.c_str());
  const bool programHasNoQuote = program.find('"') == std::string::npos;
  if (programHasNoQuote && IsPlainPath(file)) Require(argv.size() >= 2 && argv.back() == file);
  if (programIsFile && IsPlainPath(program)) Require(argv[0] == program);
  return 0;
}

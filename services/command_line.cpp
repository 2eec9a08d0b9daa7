#include "services/command_line.h"

#include <string>

#include "frame/bounded_text.h"

#include "frame/banned_calls.h"

namespace {

// The text as one argument: quoted when it holds a blank and is not quoted yet.
std::string AsArgument(const char* text, bool mayQuote) {
  std::string value = text ? text : "";
  if (mayQuote && value.find(' ') != std::string::npos && value.front() != '"') {
    return "\"" + value + "\"";
  }
  return value;
}

}  // namespace

bool BuildCommandLine(const char* program, bool programIsFile, const char* file, char* out,
                      size_t capacity) {
  std::string programPart = AsArgument(program, programIsFile);
  std::string filePart = AsArgument(file, true);
  bool fits = text::Format(out, capacity, kCommandLineFormat, programPart.c_str(), filePart.c_str());
  if (!fits && capacity > 0) out[0] = '\0';
  return fits;
}

#include "services/send_steps.h"

#include "catalog/registry_helpers.h"
#include "frame/bounded_text.h"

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

bool WordProcessorCommandLine(const char* program, const char* file,
                              char (&out)[kCommandLineSize]) {
  return BuildCommandLine(program, FileExists(program) != 0, file, out, sizeof(out));
}

int RunOcrOnCopies(const char* ocrPackage, ItemRef* items, uint32_t count, const char* path,
                   const char* documentFormat) {
  const std::string package = ocrPackage != nullptr ? ocrPackage : "";
  const std::string format = documentFormat != nullptr ? documentFormat : "";
  const std::string target = path != nullptr ? path : "";
  return HostRunOcr(package.c_str(), items, count, target.c_str(), format.c_str());
}

int DispatchWaitingMessages() {
  int dispatched = 0;
  MSG message;
  while (dispatched < kMaxWaitingMessages && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
    ++dispatched;
  }
  return dispatched;
}

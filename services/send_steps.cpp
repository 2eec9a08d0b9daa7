#include "services/send_steps.h"

#include "catalog/registry_helpers.h"
#include "frame/bounded_text.h"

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
  // The count is tested first because PM_REMOVE takes the message off the queue: the other way
  // round, message 10001 would be lost.
  while (dispatched < kMaxWaitingMessages && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
    ++dispatched;
  }
  return dispatched;
}

/*
 * Picks a directory source, builds numbered file names and searches for a free number, leaving all
 * file work to the caller's probe.
 */
#include "profrelay/temp_doc_names.h"

#include <cstring>

#include "frame/bounded_text.h"

namespace temp_doc_names {

DirectorySource ChooseDirectorySource(const char* tempValue) {
  if (tempValue == nullptr || tempValue[0] == '\0') return DirectorySource::kWindowsDirectory;
  return tempValue[1] == ':' ? DirectorySource::kTempValue : DirectorySource::kSystemTemp;
}

bool FormatPath(const char* directory, const char* prefix, int number, const char* extension,
                char* out, size_t size) {
  if (size == 0) return false;
  if (number < kFirstNumber || number > kLastNumber) {
    out[0] = '\0';
    return false;
  }
  // The precisions cut a longer prefix or extension, so ABC, 7 and .tmp give ABC0007.tmp.
  if (!text::Format(out, size, "%s%.3s%04u%.4s", directory, prefix, static_cast<unsigned>(number),
                    extension)) {
    out[0] = '\0';
    return false;
  }
  return true;
}

int FindFreeNumber(int start, FunctionRef<Probe(int number)> probe) {
  int passingFailures = 0;
  for (int n = start == 0 ? kFirstNumber : start; n >= kFirstNumber && n <= kLastNumber; ++n) {
    switch (probe(n)) {
      case Probe::kClaimed:
        return n;
      case Probe::kTaken:
        break;
      case Probe::kPassing:
        // Tested before counting, so 1000 passing failures are skipped and the 1001st ends the
        // search; taken numbers do not count.
        if (passingFailures == kMaxPassingFailures) return 0;
        ++passingFailures;
        break;
      case Probe::kFailed:
        return 0;
    }
  }
  return 0;
}

}  // namespace temp_doc_names

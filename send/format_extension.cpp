#include "send/format_extension.h"

#include <cstring>

#include "frame/bounded_text.h"

#include "frame/banned_calls.h"

namespace {

bool IsSeparator(char c) { return c != '\0' && strchr(kFormatNameSeparators, c) != nullptr; }

}  // namespace

void FormatExtension(const char* documentFormat, char* ext) {
  char work[kFormatNameWorkSize];
  text::Copy(work, documentFormat);  // a longer name is looked at as far as it fits

  // The last token: scan back over trailing separators, then to its start.
  size_t end = strlen(work);
  while (end > 0 && IsSeparator(work[end - 1])) --end;
  if (end == 0) return;
  size_t start = end;
  while (start > 0 && !IsSeparator(work[start - 1])) --start;

  const size_t length = end - start < kExtensionSize - 1 ? end - start : kExtensionSize - 1;
  memcpy(ext, work + start, length);
  ext[length] = '\0';
}

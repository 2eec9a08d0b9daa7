#include "send/format_extension.h"

#include <algorithm>
#include <cstring>

#include "frame/ansi_text.h"
#include "frame/bounded_text.h"

#include "frame/banned_calls.h"

namespace {

bool IsSeparator(char c) { return c != '\0' && strchr(kFormatNameSeparators, c) != nullptr; }

}  // namespace

void FormatExtension(const char* documentFormat, char* ext, const LeadBytes& lead) {
  char work[kFormatNameWorkSize];
  text::Copy(work, documentFormat);  // a longer name is looked at as far as it fits
  ansi::DropHalfCharacter(work, lead);

  // The last token: the last run of characters that are no separators (a
  // separator is a single-byte character; a trail byte such as 0x5B "[" is
  // none), found from the start.
  const char* start = nullptr;
  const char* end = nullptr;
  const char* run = nullptr;
  for (const char* at = work; *at != '\0'; at += ansi::CharSize(at, lead)) {
    const bool separator = ansi::CharSize(at, lead) == 1 && IsSeparator(*at);
    if (!separator && run == nullptr) run = at;
    if (separator && run != nullptr) {
      start = run;
      end = at;
      run = nullptr;
    }
  }
  if (run != nullptr) {
    start = run;
    end = work + strlen(work);
  }
  if (start == nullptr) return;

  // Its first characters, as many as fit in the three bytes.
  const size_t room = std::min<size_t>(static_cast<size_t>(end - start), kExtensionSize - 1);
  const size_t length = ansi::FitLength(start, room, lead);
  if (length == 0) return;
  memcpy(ext, start, length);
  ext[length] = '\0';
}

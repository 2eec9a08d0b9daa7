#include "send/command_line.h"

#include <cstring>

#include "frame/bounded_text.h"

#include "frame/banned_calls.h"

namespace {

// Appends the text as one argument: quoted when it holds a blank and is not quoted yet.
bool AppendArgument(char* out, size_t capacity, const char* text, bool mayQuote) {
  if (text == nullptr) text = "";
  const bool quoted = mayQuote && strchr(text, ' ') != nullptr && text[0] != '"';
  const char* quote = quoted ? "\"" : "";
  return text::Append(out, capacity, quote) && text::Append(out, capacity, text) &&
         text::Append(out, capacity, quote);
}

}  // namespace

bool BuildCommandLine(const char* program, bool programIsFile, const char* file, char* out,
                      size_t capacity) {
  if (capacity == 0) return false;
  out[0] = '\0';
  const bool fits = AppendArgument(out, capacity, program, programIsFile) &&
                    text::Append(out, capacity, kCommandLineSeparator) &&
                    AppendArgument(out, capacity, file, true);
  if (!fits) out[0] = '\0';
  return fits;
}

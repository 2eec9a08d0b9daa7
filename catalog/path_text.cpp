#include "catalog/path_text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "frame/ansi_text.h"
#include "frame/bounded_text.h"

#include "frame/banned_calls.h"

namespace {

// A character's value as a digit of a base up to 36; 36 when it is none.
unsigned DigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A' + 10);
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a' + 10);
  return 36;
}

// The base that a prefix of the characters [text, end) names, and the
// characters it takes: "0x", "0o", "0b"; 10 without one. 0 for the same
// prefixes in upper case, which a system may or may not take as one.
unsigned TakeBasePrefix(const char*& text, const char* end) {
  if (end - text < 2 || text[0] != '0') return 10;
  const char letter = text[1];
  if (letter == 'X' || letter == 'O' || letter == 'B') return 0;
  const unsigned base = letter == 'x' ? 16 : letter == 'o' ? 8 : letter == 'b' ? 2 : 10;
  if (base != 10) text += 2;
  return base;
}

}  // namespace

namespace catalog_text {

std::optional<uint32_t> ProfileIntFromText(const char* text, int defaultValue) {
  if (text == nullptr || text[0] == '\0') return static_cast<uint32_t>(defaultValue);
  const size_t length = strnlen(text, kProfileIntChars + 1);
  const char* end = text + std::min(length, kProfileIntChars);
  const char* at = text;
  while (at < end && static_cast<unsigned char>(*at) <= ' ') ++at;
  // Whether such a byte is a blank depends on the system's character type.
  if (at < end && static_cast<unsigned char>(*at) >= 0x80) return std::nullopt;
  const bool negative = at < end && *at == '-';
  if (at < end && (*at == '-' || *at == '+')) ++at;
  const unsigned base = TakeBasePrefix(at, end);
  if (base == 0) return std::nullopt;
  uint64_t value = 0;
  for (; at < end && DigitValue(*at) < base; ++at) {
    value = value * base + DigitValue(*at);
    if (value > UINT32_MAX) return std::nullopt;
  }
  if (at == end && length > kProfileIntChars) return std::nullopt;
  const auto magnitude = static_cast<uint32_t>(value);
  return negative ? 0u - magnitude : magnitude;
}

int ParseLinkInt(const char* text) {
  if (text == nullptr) return 0;
  // strtol reads exactly what atoi reads and clamps where atoi is undefined.
  long value = strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void SortNameList(const char* names, int count, char* out, const LeadBytes& lead) {
  // Selection by (name, position): each round takes the smallest name that
  // comes after the one taken last, so equal names keep their order and no
  // scratch memory is needed.
  const char* last = nullptr;
  int lastIndex = -1;
  char* write = out;
  for (int round = 0; round < count; ++round) {
    const char* best = nullptr;
    int bestIndex = -1;
    int index = 0;
    for (const char* name = names; *name != '\0'; name += strlen(name) + 1, ++index) {
      if (last != nullptr) {
        int order = ansi::CompareFolded(name, last, lead);
        if (order < 0 || (order == 0 && index <= lastIndex)) continue;
      }
      if (best == nullptr || ansi::CompareFolded(name, best, lead) < 0) {
        best = name;
        bestIndex = index;
      }
    }
    if (best == nullptr) break;
    size_t length = strlen(best) + 1;
    memcpy(write, best, length);
    write += length;
    last = best;
    lastIndex = bestIndex;
  }
  *write = '\0';
}

const char* SeparatorAfter(const char* directory, const LeadBytes& lead) {
  return directory[0] != '\0' && !ansi::EndsWith(directory, '\\', lead) ? "\\" : "";
}

bool JoinPath(const char* directory, const char* separator, const char* name, char* out,
              size_t capacity) {
  return text::Format(out, capacity, "%s%s%s", directory, separator, name);
}

}  // namespace catalog_text

void TrimAfterExe(char* text, size_t capacity, const LeadBytes& lead, const PathRules& rules) {
  if (text == nullptr || capacity == 0) return;
  static constexpr char kExe[] = ".EXE";
  constexpr size_t kExeLength = sizeof(kExe) - 1;
  size_t length = text::BoundedLength(text, capacity);
  if (length == capacity) return;  // not a terminated text
  // The last ".exe" that starts a character, after the first character
  // (its letters are single-byte characters, never the trail of another).
  size_t cut = 0;
  for (size_t i = ansi::CharSize(text, lead); text[i] != '\0'; i += ansi::CharSize(text + i, lead)) {
    if (ansi::StartsWithFolded(text + i, kExe, kExeLength)) cut = i + kExeLength;
  }
  if (cut != 0) {
    text[cut] = '\0';
    length = cut;
  }
  // A quoted program whose closing quote went with the arguments gets it
  // back, when the buffer has room for it; a full buffer stays as it is.
  if (rules.closeOpenQuote && length > 0 && text[0] == '"' && text[length - 1] != '"' &&
      length + 1 < capacity) {
    text[length] = '"';
    text[length + 1] = '\0';
  }
}

void CutToDirectory(char* path, const LeadBytes& lead) {
  if (path == nullptr) return;
  size_t keep = 0;
  for (size_t i = ansi::CharSize(path, lead); path[i] != '\0'; i += ansi::CharSize(path + i, lead)) {
    if (path[i] == '\\' || path[i] == ':') keep = i + 1;
  }
  path[keep] = '\0';
}

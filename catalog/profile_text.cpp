#include "catalog/profile_text.h"

#include <cstring>

#include "frame/banned_calls.h"

namespace profile_text {
namespace {

bool IsQuote(char c) { return c == '"' || c == '\''; }

// The part of text without its trimmed ends: [begin, end).
struct Span {
  const char* begin;
  const char* end;
};

Span Trimmed(const char* text) {
  const char* begin = text;
  const char* end = text + strlen(text);
  while (begin < end && IsTrimmed(*begin)) ++begin;
  while (end > begin && IsTrimmed(end[-1])) --end;
  return {begin, end};
}

}  // namespace

bool IsTrimmed(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1a'; }

bool SameSectionName(const char* name, const char* other, const LeadBytes& lead) {
  if (name == nullptr || other == nullptr) return false;
  // The trimmed characters lie below every trail byte: the ends are found
  // by bytes.
  const Span a = Trimmed(name);
  const Span b = Trimmed(other);
  if (a.end - a.begin != b.end - b.begin) return false;
  // A trail byte, which follows a lead byte in its own name, is never folded.
  bool aTrail = false;
  bool bTrail = false;
  for (const char *p = a.begin, *q = b.begin; p < a.end; ++p, ++q) {
    if ((aTrail ? *p : ansi::FoldAscii(*p)) != (bTrail ? *q : ansi::FoldAscii(*q))) return false;
    aTrail = !aTrail && lead.IsLead(static_cast<unsigned char>(*p));
    bTrail = !bTrail && lead.IsLead(static_cast<unsigned char>(*q));
  }
  return true;
}

ValueForm FormToKeep(const char* text) {
  if (text == nullptr || text[0] == '\0') return ValueForm::kAsItIs;
  if (strpbrk(text, "\r\n") != nullptr) return ValueForm::kNotKept;
  const size_t length = strlen(text);
  const char first = text[0];
  const char last = text[length - 1];
  if (IsTrimmed(first) || IsTrimmed(last)) return ValueForm::kInQuotes;
  if (length >= 2 && IsQuote(first) && last == first) return ValueForm::kInQuotes;
  return ValueForm::kAsItIs;
}

std::optional<EntryText> Entry(const char* lines, size_t length, const char* key) {
  const size_t keyLength = strlen(key);
  for (const char* line = lines; line < lines + length && *line != '\0';) {
    const size_t lineLength = strnlen(line, static_cast<size_t>(lines + length - line));
    const char* equals = static_cast<const char*>(memchr(line, '=', lineLength));
    const size_t nameLength = equals != nullptr ? static_cast<size_t>(equals - line) : lineLength;
    const bool same = nameLength == keyLength && ansi::StartsWithFolded(line, key, keyLength);
    // The first line of that key decides, also one without a value.
    if (same && equals == nullptr) return std::nullopt;
    if (same) {
      const char* value = equals + 1;
      size_t valueLength = static_cast<size_t>(line + lineLength - value);
      if (valueLength >= 2 && IsQuote(value[0]) && value[valueLength - 1] == value[0]) {
        ++value;
        valueLength -= 2;
      }
      return EntryText{value, valueLength};
    }
    line += lineLength + 1;
  }
  return std::nullopt;
}

}  // namespace profile_text

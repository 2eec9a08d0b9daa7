#include "frame/ansi_text.h"

#include <cstring>

#include "frame/banned_calls.h"

namespace ansi {
namespace {

unsigned char Byte(const char* at) { return static_cast<unsigned char>(*at); }

}  // namespace

bool StartsWithFolded(const char* text, const char* ascii, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // The text's terminator differs from every character of `ascii`.
    if (FoldAscii(text[i]) != FoldAscii(ascii[i])) return false;
  }
  return true;
}

size_t CharSize(const char* at, const LeadBytes& lead) {
  if (*at == '\0') return 0;
  return lead.IsLead(Byte(at)) && at[1] != '\0' ? 2 : 1;
}

const char* Find(const char* text, char c, const LeadBytes& lead) {
  for (const char* at = text; *at != '\0'; at += CharSize(at, lead)) {
    if (*at == c) return at;
  }
  return nullptr;
}

const char* FindLast(const char* text, char c, const LeadBytes& lead) {
  const char* last = nullptr;
  for (const char* at = text; *at != '\0'; at += CharSize(at, lead)) {
    if (*at == c) last = at;
  }
  return last;
}

const char* FindSubstring(const char* text, const char* needle, const LeadBytes& lead) {
  const size_t length = strlen(needle);
  for (const char* at = text;; at += CharSize(at, lead)) {
    if (strncmp(at, needle, length) == 0) return at;
    if (*at == '\0') return nullptr;
  }
}

bool EndsWith(const char* text, char c, const LeadBytes& lead) {
  const char* lastChar = nullptr;
  for (const char* at = text; *at != '\0'; at += CharSize(at, lead)) lastChar = at;
  return lastChar != nullptr && *lastChar == c && CharSize(lastChar, lead) == 1;
}

const char* After(const char* text, char c, const LeadBytes& lead) {
  const char* last = FindLast(text, c, lead);
  return last != nullptr ? last + 1 : text;
}

size_t FitLength(const char* text, size_t limit, const LeadBytes& lead) {
  size_t length = 0;
  for (const char* at = text; *at != '\0';) {
    const size_t size = CharSize(at, lead);
    if (length + size > limit) break;
    length += size;
    at += size;
  }
  return length;
}

void DropHalfCharacter(char* text, const LeadBytes& lead) {
  for (char* at = text; *at != '\0'; at += CharSize(at, lead)) {
    if (lead.IsLead(Byte(at)) && at[1] == '\0') {
      *at = '\0';
      return;
    }
  }
}

void FoldAsciiCase(char* text, const LeadBytes& lead) {
  for (char* at = text; *at != '\0'; at += CharSize(at, lead)) *at = FoldAscii(*at);
}

int CompareFolded(const char* a, const char* b, const LeadBytes& lead) {
  // Each byte is folded unless it is the trail byte of a character of its
  // own text.
  bool aTrail = false;
  bool bTrail = false;
  for (;; ++a, ++b) {
    const unsigned char ca = static_cast<unsigned char>(aTrail ? *a : FoldAscii(*a));
    const unsigned char cb = static_cast<unsigned char>(bTrail ? *b : FoldAscii(*b));
    if (ca != cb || ca == 0) return ca < cb ? -1 : (ca > cb ? 1 : 0);
    aTrail = !aTrail && lead.IsLead(Byte(a)) && a[1] != '\0';
    bTrail = !bTrail && lead.IsLead(Byte(b)) && b[1] != '\0';
  }
}

}  // namespace ansi

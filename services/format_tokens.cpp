#include "services/format_tokens.h"

#include <cstring>

#include "frame/bounded_text.h"

#include "frame/banned_calls.h"

namespace format_matching {

bool NextToken(std::string_view& rest, Token& token) {
  size_t start = rest.find_first_not_of(kTokenSeparators);
  if (start == std::string_view::npos) {
    rest = {};
    return false;
  }
  rest.remove_prefix(start);
  std::string_view text = rest.substr(0, rest.find_first_of(kTokenSeparators));
  rest.remove_prefix(text.size());

  int weight = kPlainWeight;
  if (!text.empty() && text.front() == kNegativePrefix) {
    weight = kNegativeWeight;
    text.remove_prefix(1);
  }
  // Checked after the '!' is gone: "!$x" doubles "x", "$!x" doubles "!x".
  if (!text.empty() && text.front() == kDoublePrefix) {
    weight = kDoubleWeight;
    text.remove_prefix(1);
  }
  token = Token{text, weight};
  return true;
}

void LoweredCopy(const char* source, char (&out)[kMatchTextSize], const LeadBytes& lead) {
  // A longer text is cut, not refused: its first part still says what it is.
  text::Copy(out, source);
  ansi::DropHalfCharacter(out, lead);
  ansi::FoldAsciiCase(out, lead);
}

size_t CountOccurrences(std::string_view text, std::string_view needle, const LeadBytes& lead) {
  // An empty needle would sit at every place of every name.
  if (needle.empty()) return 0;
  size_t count = 0;
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, needle.size(), needle) == 0) ++count;
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    at += lead.IsLead(byte) && at + 1 < text.size() && text[at + 1] != '\0' ? 2 : 1;
  }
  return count;
}

int ScoreName(std::string_view loweredName, std::string_view loweredTokens, const LeadBytes& lead) {
  // At most 255 characters of each side: a few thousand at most, far from
  // the int range.
  int score = 0;
  Token token;
  while (NextToken(loweredTokens, token)) {
    score += token.weight * static_cast<int>(CountOccurrences(loweredName, token.text, lead));
  }
  return score;
}

FormatChoice ChooseFormat(const char* const* formats, const char* tokenText, const LeadBytes& lead) {
  FormatChoice best{0, 0};
  if (formats == nullptr) return best;
  char tokens[kMatchTextSize];
  LoweredCopy(tokenText, tokens, lead);
  for (uint32_t index = 0; formats[index] != nullptr; ++index) {
    char name[kMatchTextSize];
    LoweredCopy(formats[index], name, lead);
    int score = ScoreName(name, tokens, lead);
    // Only a higher score replaces: the earliest of equal formats stays.
    if (score > best.score) best = FormatChoice{index, score};
  }
  return best;
}

bool EqualBytes(const char* a, const char* b) { return strcmp(a, b) == 0; }

int ListContainsBy(const char* text, const char* const* list, NamesEqual equal) {
  if (text == nullptr || list == nullptr) return 0;
  for (; *list != nullptr; ++list) {
    if (equal(text, *list)) return 1;
  }
  return 0;
}

}  // namespace format_matching

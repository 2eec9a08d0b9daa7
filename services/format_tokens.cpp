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

void LowerAscii(char* text) {
  for (; *text != '\0'; ++text) {
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
  }
}

void LoweredCopy(const char* source, char (&out)[kMatchTextSize]) {
  // A longer text is cut, not refused: its first part still says what it is.
  text::Copy(out, source);
  LowerAscii(out);
}

size_t CountOccurrences(std::string_view text, std::string_view needle) {
  // An empty needle would sit at every place of every name.
  if (needle.empty()) return 0;
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

int ScoreName(std::string_view loweredName, std::string_view loweredTokens) {
  // At most 255 characters of each side: a few thousand at most, far from
  // the int range.
  int score = 0;
  Token token;
  while (NextToken(loweredTokens, token)) {
    score += token.weight * static_cast<int>(CountOccurrences(loweredName, token.text));
  }
  return score;
}

FormatChoice ChooseFormat(const char* const* formats, const char* tokenText) {
  FormatChoice best{0, 0};
  if (formats == nullptr) return best;
  char tokens[kMatchTextSize];
  LoweredCopy(tokenText, tokens);
  for (uint32_t index = 0; formats[index] != nullptr; ++index) {
    char name[kMatchTextSize];
    LoweredCopy(formats[index], name);
    int score = ScoreName(name, tokens);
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

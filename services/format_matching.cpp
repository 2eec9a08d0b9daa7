#include "services/format_matching.h"

#include "frame/bounded_text.h"
#include "frame/host_services.h"
#include "frame/link_frame.h"
#include "frame/string_ids.h"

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

int ListContains(const char* text, const char* const* list, NameComparison comparison) {
  if (text == nullptr || list == nullptr) return 0;
  for (; *list != nullptr; ++list) {
    bool equal = comparison == NameComparison::kSystem ? lstrcmpA(text, *list) == 0
                                                       : strcmp(text, *list) == 0;
    if (equal) return 1;
  }
  return 0;
}

}  // namespace format_matching

namespace ocr_choice {

using format_matching::FormatChoice;

namespace {

// The operation's copy of the token text, in host memory until it ends.
struct KeptText {
  OwnedString text;
  KeptText() = default;
  KeptText(const KeptText&) = delete;
  KeptText& operator=(const KeptText&) = delete;
  ~KeptText() { text.Release(); }
};

// A format no longer offered: the best by the service's own tokens, unless
// the built-in tokens score higher. The Any Word Processor service's own
// tokens are the built-in ones, so it scores only once.
void ReplaceFormat(const Subject& subject, const char* const* formats) {
  FormatChoice builtIn{0, 0};
  if (!subject.anyWordProcessor) builtIn = subject.match(formats, TokenSet::kBuiltIn);
  FormatChoice own = subject.match(formats, TokenSet::kOwn);
  // With an empty list both indexes name the terminating null: the Sets
  // fail and the old name stays.
  subject.documentFormat.Set(formats[own.index]);
  if (own.score < builtIn.score) subject.documentFormat.Set(formats[builtIn.index]);
}

}  // namespace

FormatChoice MatchFormats(const char* const* formats, const char* tokenText) {
  if (tokenText == nullptr || tokenText[0] == '\0') return FormatChoice{0, 0};
  char lowered[format_matching::kMatchTextSize];
  format_matching::LoweredCopy(tokenText, lowered);
  KeptText kept;
  if (!kept.text.Set(lowered)) return FormatChoice{0, 0};
  return format_matching::ChooseFormat(formats, kept.text.c_str());
}

FormatChoice MatchWithTokens(const char* const* formats, TokenSet set, bool anyWordProcessor,
                             size_t room, const std::function<void(char*, size_t)>& readOwn) {
  char tokens[format_matching::kMatchTextSize] = {};
  room = std::min(room, sizeof(tokens));
  if (set == TokenSet::kBuiltIn || anyWordProcessor) {
    if (LoadStringA(link_frame::ModuleInstance(), IDS_TEXT_FORMAT_TOKENS, tokens,
                    static_cast<int>(room)) <= 0) {
      tokens[0] = '\0';
    }
  } else {
    readOwn(tokens, room);
    tokens[room - 1] = '\0';
  }
  return MatchFormats(formats, tokens);
}

int Refresh(const Subject& subject, HWND window) {
  const char* const* packages = HostListOcrPackages();
  if (packages == nullptr) return 0;

  int result = 0;
  if (!format_matching::ListContains(subject.ocrPackage.text, packages, subject.comparison)) {
    // With an empty list the Set fails and the old name stays.
    subject.ocrPackage.Set(packages[0]);
    if (subject.ocrPackage.empty()) result = 1;
  }
  if (window != nullptr) {
    HostFillComboBox(window, kOcrPackageComboId, packages, subject.ocrPackage.c_str());
  }

  const char* const* formats = HostListDocumentFormats(subject.ocrPackage.c_str());
  // The service is still without a package when the host lists no formats
  // for the empty name: that is reported all the same, so that the send asks
  // for the setup page instead of running the OCR without a package.
  if (formats == nullptr) return result;
  if (!format_matching::ListContains(subject.documentFormat.text, formats, subject.comparison)) {
    ReplaceFormat(subject, formats);
  }
  if (window != nullptr) {
    HostFillComboBox(window, kDocumentFormatComboId, formats, subject.documentFormat.c_str());
  }
  return result;
}

}  // namespace ocr_choice

#include "services/format_matching.h"

#include "frame/bounded_text.h"
#include "frame/host_services.h"
#include "frame/link_frame.h"
#include "frame/string_ids.h"

namespace format_matching {

namespace {

bool EqualBySystem(const char* a, const char* b) { return lstrcmpA(a, b) == 0; }

}  // namespace

int ListContains(const char* text, const char* const* list, NameComparison comparison) {
  const NamesEqual equal = comparison == NameComparison::kSystem ? EqualBySystem : EqualBytes;
  return ListContainsBy(text, list, equal);
}

}  // namespace format_matching

namespace ocr_choice {

using format_matching::FormatChoice;

namespace {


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
  format_matching::LoweredCopy(tokenText, lowered, SystemLeadBytes());
  // The operation's copy of the token text, in host memory until it ends.
  OwnedString kept;
  if (!kept.Set(lowered)) return FormatChoice{0, 0};
  return format_matching::ChooseFormat(formats, kept.c_str(), SystemLeadBytes());
}

FormatChoice MatchWithTokens(const char* const* formats, TokenSet set, bool anyWordProcessor,
                             size_t room, FunctionRef<void(char*, size_t)> readOwn) {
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

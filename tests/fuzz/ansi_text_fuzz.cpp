// fuzz-sources: frame/ansi_text.cpp
//
// Asserts, for the single-byte table and the tables of code pages 932 and
// 936: no result splits a double-byte character (every position found or
// cut at is a character boundary of a walk from the start); a found
// character is the one asked for and a whole character; a cut is the longest
// that fits; folding never changes a trail byte and compares equal to the
// text it came from; the comparison is antisymmetric. With the single-byte
// table every rule is the byte rule it replaces (strchr, strrchr, the last
// byte, a plain cut, a folded byte comparison).
#include <set>
#include <string>

#include "frame/ansi_text.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

const LeadBytes kTables[] = {kSingleByteCodePage, kCodePage932, kCodePage936};

std::set<size_t> Boundaries(const std::string& text, const LeadBytes& lead) {
  std::set<size_t> starts;
  size_t at = 0;
  while (at < text.size()) {
    starts.insert(at);
    const size_t size = ansi::CharSize(text.c_str() + at, lead);
    Require(size == 1 || size == 2);
    at += size;
  }
  Require(at == text.size());
  starts.insert(at);
  return starts;
}

int FoldedByteCompare(const std::string& a, const std::string& b) {
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  for (size_t i = 0;; ++i) {
    const int ca = i < a.size() ? fold(static_cast<unsigned char>(a[i])) : 0;
    const int cb = i < b.size() ? fold(static_cast<unsigned char>(b[i])) : 0;
    if (ca != cb || ca == 0) return ca < cb ? -1 : (ca > cb ? 1 : 0);
  }
}

int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

void CheckFind(const std::string& text, char c, const LeadBytes& lead,
               const std::set<size_t>& starts) {
  const char* first = ansi::Find(text.c_str(), c, lead);
  const char* last = ansi::FindLast(text.c_str(), c, lead);
  Require((first == nullptr) == (last == nullptr));
  for (const char* found : {first, last}) {
    if (found == nullptr) continue;
    const size_t at = static_cast<size_t>(found - text.c_str());
    Require(starts.count(at) == 1 && *found == c && ansi::CharSize(found, lead) == 1);
  }
  if (first != nullptr) Require(first <= last);
  const char* after = ansi::After(text.c_str(), c, lead);
  Require(after == (last ? last + 1 : text.c_str()));
  if (&lead == &kTables[0]) {
    Require(first == strchr(text.c_str(), c) || c == '\0');
    Require(last == strrchr(text.c_str(), c) || c == '\0');
    Require(ansi::EndsWith(text.c_str(), c, lead) == (!text.empty() && text.back() == c));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const char c = static_cast<char>(input.Byte() & 0x7F);
  const size_t limit = input.Below(64);
  const std::string text = input.Text();
  const std::string other = input.Text();
  for (const LeadBytes& lead : kTables) {
    const std::set<size_t> starts = Boundaries(text, lead);
    if (c != '\0') CheckFind(text, c, lead, starts);

    // A text is found only where it starts a character, at the first such place.
    const char* found = ansi::FindSubstring(text.c_str(), other.c_str(), lead);
    size_t expected = std::string::npos;
    for (size_t at : starts) {
      if (text.compare(at, other.size(), other) == 0) {
        expected = at;
        break;
      }
    }
    Require(found == (expected == std::string::npos ? nullptr : text.c_str() + expected));
    if (&lead == &kTables[0]) Require(found == strstr(text.c_str(), other.c_str()));

    const size_t fit = ansi::FitLength(text.c_str(), limit, lead);
    Require(fit <= limit && starts.count(fit) == 1);
    auto next = starts.upper_bound(fit);
    Require(next == starts.end() || *next > limit);
    if (&lead == &kTables[0]) Require(fit == std::min(limit, text.size()));

    std::string cut = text;
    ansi::DropHalfCharacter(cut.data(), lead);
    cut.resize(strlen(cut.c_str()));
    const bool halfAtEnd = !text.empty() && starts.count(text.size() - 1) == 1 &&
                           lead.IsLead(static_cast<unsigned char>(text.back()));
    Require(cut == (halfAtEnd ? text.substr(0, text.size() - 1) : text));

    std::string folded = text;
    ansi::FoldAsciiCase(folded.data(), lead);
    Require(folded.size() == text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      if (starts.count(i) == 0) Require(folded[i] == text[i]);  // a trail byte
    }
    Require(ansi::CompareFolded(folded.c_str(), text.c_str(), lead) == 0);

    const int forward = ansi::CompareFolded(text.c_str(), other.c_str(), lead);
    Require(Sign(forward) == -Sign(ansi::CompareFolded(other.c_str(), text.c_str(), lead)));
    if (&lead == &kTables[0]) Require(Sign(forward) == FoldedByteCompare(text, other));
  }
  return 0;
}

// fuzz-sources: services/format_tokens.cpp frame/bounded_text.cpp frame/ansi_text.cpp
//
// Asserts: a score does not depend on the order of the tokens and is the sum
// of the scores of the token text's parts; ChooseFormat returns an index
// within the list, the first of the best scores above 0 (else 0 with score
// 0); lower-casing touches only A-Z and a lowered copy is the terminated
// first 255 characters; a name that is in the list is found, and one that is
// not is not.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "services/format_tokens.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using namespace format_matching;

bool IsSeparator(char c) { return strchr(kTokenSeparators, c) != nullptr && c != '\0'; }

// The token text's tokens as written, prefixes included.
std::vector<std::string> RawTokens(const std::string& tokens) {
  std::vector<std::string> raw;
  std::string current;
  for (char c : tokens) {
    if (!IsSeparator(c)) {
      current += c;
    } else if (!current.empty()) {
      raw.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) raw.push_back(current);
  return raw;
}

std::string Joined(const std::vector<std::string>& tokens, const char* separator) {
  std::string text;
  for (const std::string& token : tokens) text += token + separator;
  return text;
}

// The code page of the run: each input runs with the single-byte table and
// with that of 932, where a trail byte is never lower-cased and no token
// occurs where a trail byte stands.
const LeadBytes* lead = &kSingleByteCodePage;

// Where the characters of text start.
std::vector<bool> CharStarts(const std::string& text) {
  std::vector<bool> starts(text.size() + 1, false);
  for (size_t at = 0; at < text.size();) {
    starts[at] = true;
    at += ansi::CharSize(text.c_str() + at, *lead);
  }
  starts[text.size()] = true;
  return starts;
}

std::string Lowered(const std::string& text) {
  char copy[kMatchTextSize];
  LoweredCopy(text.c_str(), copy, *lead);
  return copy;
}

void CheckLowering(const std::string& text) {
  const std::string lowered = Lowered(text);
  // The first kMaxMatchedLength bytes, without a lead byte left alone at
  // their end.
  std::string cut = text.substr(0, kMaxMatchedLength);
  const std::vector<bool> starts = CharStarts(cut);
  if (!cut.empty() && starts[cut.size() - 1] && lead->IsLead(static_cast<unsigned char>(cut.back()))) {
    cut.pop_back();
  }
  Require(lowered.size() == cut.size());
  for (size_t i = 0; i < lowered.size(); ++i) {
    const char c = text[i];
    const bool folds = starts[i] && c >= 'A' && c <= 'Z';
    Require(lowered[i] == (folds ? c - 'A' + 'a' : c));
  }
}

void CheckScoreIgnoresOrder(const std::string& name, const std::string& tokens, size_t cut) {
  const int score = ScoreName(name, tokens, *lead);
  std::vector<std::string> raw = RawTokens(tokens);
  std::reverse(raw.begin(), raw.end());
  Require(ScoreName(name, Joined(raw, ";"), *lead) == score);
  std::rotate(raw.begin(), raw.begin() + (raw.empty() ? 0 : cut % raw.size()), raw.end());
  Require(ScoreName(name, Joined(raw, " ,"), *lead) == score);

  // Two token texts, one after the other, score the sum of their scores.
  const size_t at = cut % (tokens.size() + 1);
  const std::string first = tokens.substr(0, at);
  const std::string second = tokens.substr(at);
  const int sum = ScoreName(name, first, *lead) + ScoreName(name, second, *lead);
  Require(ScoreName(name, first + "," + second, *lead) == sum);
}

void CheckOccurrences(const std::string& name, const std::string& needle) {
  const std::vector<bool> starts = CharStarts(name);
  size_t count = 0;
  for (size_t at = 0; !needle.empty() && at + needle.size() <= name.size(); ++at) {
    if (starts[at] && name.compare(at, needle.size(), needle) == 0) ++count;
  }
  Require(CountOccurrences(name, needle, *lead) == count);
}

void CheckChoice(const std::vector<std::string>& names, const std::string& tokens) {
  std::vector<const char*> list;
  for (const std::string& name : names) list.push_back(name.c_str());
  list.push_back(nullptr);
  const FormatChoice choice = ChooseFormat(list.data(), tokens.c_str(), *lead);
  Require(choice.score >= 0);
  if (names.empty()) return Require(choice.index == 0 && choice.score == 0);
  Require(choice.index < names.size());

  const std::string loweredTokens = Lowered(tokens);
  int best = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const int score = ScoreName(Lowered(names[i]), loweredTokens, *lead);
    if (i < choice.index) Require(score < choice.score);
    best = std::max(best, score);
  }
  Require(choice.score == best);
  if (best == 0) Require(choice.index == 0);

  // Within the 255 characters looked at, the order of the tokens does not
  // matter. (In a double-byte code page a token that ends in a lead byte
  // pairs it with whatever follows, so re-joined tokens are other text.)
  if (lead == &kSingleByteCodePage && tokens.size() <= kMaxMatchedLength) {
    std::vector<std::string> raw = RawTokens(tokens);
    std::reverse(raw.begin(), raw.end());
    const std::string reversed = Joined(raw, " ");
    if (reversed.size() <= kMaxMatchedLength) {
      const FormatChoice again = ChooseFormat(list.data(), reversed.c_str(), *lead);
      Require(again.index == choice.index && again.score == choice.score);
    }
  }
}

void CheckListContains(const std::vector<std::string>& names, const std::string& probe) {
  std::vector<const char*> list;
  for (const std::string& name : names) list.push_back(name.c_str());
  list.push_back(nullptr);
  for (const std::string& name : names) {
    Require(ListContainsBy(name.c_str(), list.data(), EqualBytes) == 1);
  }
  const bool listed = std::find(names.begin(), names.end(), probe) != names.end();
  Require(ListContainsBy(probe.c_str(), list.data(), EqualBytes) == (listed ? 1 : 0));
  Require(ListContainsBy(nullptr, list.data(), EqualBytes) == 0);
  Require(ListContainsBy(probe.c_str(), nullptr, EqualBytes) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const size_t cut = input.Byte();
  const std::string tokens = input.Text();
  const std::string probe = input.Text();
  std::vector<std::string> names;
  while (!input.empty() && names.size() < 16) names.push_back(input.Text());

  for (const LeadBytes* table : {&kSingleByteCodePage, &kCodePage932}) {
    lead = table;
    CheckLowering(tokens);
    CheckOccurrences(probe, tokens);
    if (lead == &kSingleByteCodePage) CheckScoreIgnoresOrder(probe, tokens, cut);
    CheckChoice(names, tokens);
  }
  CheckListContains(names, probe);
  return 0;
}

// fuzz-sources: icons/icon_text.cpp frame/bounded_text.cpp frame/ansi_text.cpp
//
// Asserts: the digit checks agree with each other and a number is read only
// from digits, with its decimal value; the prefix, suffix and bare-name
// checks say what they claim; removing the "APP#" prefix leaves the rest of
// the text in place; the legacy table gives a row only when one matches; and
// the legacy "icon" value never overflows its buffer, is terminated and
// reads back as the number it was made from.
#include <cctype>
#include <cinttypes>
#include <climits>
#include <string>

#include "icons/icon_text.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

bool AllDigits(const std::string& text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

void CheckDigits(const std::string& text) {
  const bool digits = AllDigits(text);
  Require(IsAllDigits(text.c_str()) == (digits ? 1 : 0));
  Require(HasNonDigit(text.c_str()) == !digits);
  const uint32_t number = ParseResourceNumber(text.c_str());
  if (!digits) Require(number == 0);
  // Up to 18 digits the value is exact in 64 bits; the low 32 bits remain.
  if (digits && !text.empty() && text.size() <= 18) {
    Require(number == static_cast<uint32_t>(strtoull(text.c_str(), nullptr, 10)));
  }
}

void CheckPrefixAndSuffixes(const std::string& text, const std::string& suffix) {
  const std::string lowered = Lowered(text);
  const bool prefixed = lowered.compare(0, 4, "app#") == 0;
  Require(HasProgramIconPrefix(text.c_str()) == prefixed);

  std::string value = text;
  RemoveProgramIconPrefix(value.data());
  Require(strlen(value.c_str()) == (prefixed ? text.size() - 4 : text.size()));
  Require(strcmp(value.c_str(), text.c_str() + (prefixed ? 4 : 0)) == 0);

  Require(IsBareName(text.c_str(), kSingleByteCodePage) == (text.find('\\') == std::string::npos));
  // In a double-byte code page a bare name has no backslash character, and
  // a suffix starts a character.
  for (const LeadBytes& lead : {kCodePage932, kCodePage936}) {
    Require(IsBareName(text.c_str(), lead) == (ansi::Find(text.c_str(), '\\', lead) == nullptr));
  }

  for (const std::string& end :
       {std::string(kBitmapFileSuffix), std::string(kIconFileSuffix), suffix}) {
    const bool expected = text.size() > 4 && text.size() >= end.size() &&
                          lowered.compare(text.size() - end.size(), end.size(), Lowered(end)) == 0;
    Require(IsFileSpecWithSuffix(text.c_str(), end.c_str(), kSingleByteCodePage) == expected);
    const size_t start = text.size() - std::min(end.size(), text.size());
    const bool starts = ansi::FitLength(text.c_str(), start, kCodePage932) == start;
    Require(IsFileSpecWithSuffix(text.c_str(), end.c_str(), kCodePage932) == (expected && starts));
  }
}

void CheckLegacyRow(int normal, int selected) {
  const LegacyIconRow* row = FindLegacyIconRow(normal, selected);
  bool anyMatches = false;
  for (size_t i = 0; i < kLegacyIconRowCount; ++i) {
    const LegacyIconRow& r = kLegacyIconTable[i];
    anyMatches = anyMatches || r.selectedBitmap == selected || r.normalBitmap == normal;
  }
  Require((row != nullptr) == anyMatches);
  if (row == nullptr) return;
  Require(row >= kLegacyIconTable && row < kLegacyIconTable + kLegacyIconRowCount);
  Require(row->selectedBitmap == selected || row->normalBitmap == normal);
}

// The value reads back: "APP#n" for -n, the number itself otherwise.
void CheckLegacyValue(int icon, size_t capacity) {
  GuardedFuzzBuffer out(capacity);
  const bool fitted = FormatLegacyIcon(icon, out.data(), capacity);
  Require(out.GuardsIntact());
  if (capacity == 0) return Require(!fitted);
  Require(out.Terminated());
  if (!fitted) return;
  const std::string value = out.Text();
  const bool program = HasProgramIconPrefix(value.c_str());
  Require(program == (icon < 0));
  const std::string digits = program ? value.substr(4) : value;
  const long long read = strtoll(digits.c_str(), nullptr, 10);
  Require((program ? -read : read) == icon);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const int normal = static_cast<int>(input.Word());
  const int selected = static_cast<int>(input.Word());
  const size_t capacity = input.Below(24);
  const std::string suffix = input.Text();
  const std::string text = input.Text();

  CheckDigits(text);
  CheckPrefixAndSuffixes(text, suffix);
  CheckLegacyRow(normal, selected);
  CheckLegacyValue(normal, capacity);
  CheckLegacyValue(kLegacyIconTable[static_cast<unsigned>(selected) % kLegacyIconRowCount].icon,
                   capacity);
  Require(SpecKindName(selected) != nullptr);
  return 0;
}

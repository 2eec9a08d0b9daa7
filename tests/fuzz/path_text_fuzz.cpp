// fuzz-sources: catalog/path_text.cpp frame/bounded_text.cpp frame/ansi_text.cpp
//
// Every rule runs with the single-byte table and with those of the
// double-byte code pages 932 and 936, where a trail byte is never a
// separator, a letter of ".exe" or folded.
//
// Asserts: TrimAfterExe and CutToDirectory leave a terminated prefix of the
// text within its buffer (guard bytes follow; only a closing quote may be
// added), the directory ending in a backslash or colon that is a character; a joined path is
// refused exactly when it does not fit in 259 characters and is otherwise
// the parts one after the other; a number without a sign or blanks reads as
// its value, for atoi and for a profile entry, and a profile entry's number
// that its text settles does not change with what follows the characters
// converted; CompareFolded is a consistent order; and SortNameList gives a
// permutation of the list, in order, equal names in their old order.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "catalog/path_text.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using namespace catalog_text;

const LeadBytes kTables[] = {kSingleByteCodePage, kCodePage932, kCodePage936};

// Where the characters of the text start, as a walk from its start finds
// them.
std::vector<bool> CharStarts(const std::string& text, const LeadBytes& lead) {
  std::vector<bool> starts(text.size() + 1, false);
  const char* whole = text.c_str();
  size_t at = 0;
  while (at < text.size() && whole[at] != '\0') {
    starts[at] = true;
    at += ansi::CharSize(whole + at, lead);
  }
  starts[at] = true;
  return starts;
}

// The ASCII letters folded, the trail bytes as they are.
std::string Folded(const std::string& text, const LeadBytes& lead) {
  const std::vector<bool> starts = CharStarts(text, lead);
  std::string folded = text;
  for (size_t i = 0; i < folded.size(); ++i) {
    char& c = folded[i];
    if (starts[i] && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

void CheckTrimAfterExe(const std::string& bytes, size_t capacity, bool closeQuote,
                       const LeadBytes& lead) {
  GuardedFuzzBuffer buffer(capacity, bytes);
  const std::string before(buffer.data(), capacity);
  const PathRules rules{false, closeQuote, false};
  TrimAfterExe(buffer.data(), capacity, lead, rules);
  Require(buffer.GuardsIntact());
  if (!buffer.Terminated()) {
    Require(std::string(buffer.data(), capacity) == before);
    return;
  }
  const std::string original = before.substr(0, before.find('\0'));
  // Cut after the last ".exe" that starts a character but not the text, if
  // there is one.
  const std::vector<bool> starts = CharStarts(original, lead);
  const std::string folded = Folded(original, lead);
  size_t exe = std::string::npos;
  for (size_t at = folded.find(".exe", 1); at != std::string::npos; at = folded.find(".exe", at + 1)) {
    if (starts[at]) exe = at;
  }
  std::string expected = original.substr(0, exe != std::string::npos ? exe + 4 : std::string::npos);
  // A quoted program whose closing quote went with the arguments gets it back.
  if (closeQuote && !expected.empty() && expected.front() == '"' && expected.back() != '"' &&
      expected.size() + 1 < capacity) {
    expected += '"';
  }
  Require(buffer.Text() == expected);
}

bool IsSeparatorAt(const std::string& text, size_t at, const std::vector<bool>& starts) {
  return starts[at] && (text[at] == '\\' || text[at] == ':');
}

void CheckCutToDirectory(const std::string& path, const LeadBytes& lead) {
  std::string cut = path;
  CutToDirectory(cut.data(), lead);
  const std::string directory = cut.c_str();
  const std::string whole = path.c_str();
  const std::vector<bool> starts = CharStarts(whole, lead);
  Require(StartsWith(whole, directory));
  if (!directory.empty()) Require(IsSeparatorAt(whole, directory.size() - 1, starts));
  // Nothing after it is a separator, the text's first character aside.
  const size_t second = whole.empty() ? 0 : ansi::CharSize(whole.c_str(), lead);
  for (size_t i = std::max(directory.size(), second); i < whole.size(); ++i) {
    Require(!IsSeparatorAt(whole, i, starts));
  }
}

void CheckJoin(const std::string& directory, const std::string& name, const LeadBytes& lead) {
  const char* separator = SeparatorAfter(directory.c_str(), lead);
  const std::string joinedDirectory = directory + separator;
  // A directory that ends in half a character (which no system call gives)
  // would take the backslash for its second byte.
  std::string complete = directory.c_str();
  ansi::DropHalfCharacter(complete.data(), lead);
  if (strlen(complete.c_str()) == strlen(directory.c_str())) {
    Require(joinedDirectory.empty() || ansi::EndsWith(joinedDirectory.c_str(), '\\', lead));
  }
  Require(strlen(separator) <= 1);

  GuardedFuzzBuffer out(kLocatorValueSize, "old");
  const bool fitted = JoinPath(directory.c_str(), separator, name.c_str(), out.data(),
                               kLocatorValueSize);
  Require(out.GuardsIntact() && out.Terminated());
  const std::string whole = joinedDirectory + name;
  Require(fitted == (whole.size() <= kLocatorValueSize - 1));
  if (fitted) Require(out.Text() == whole && out.Text().size() < kExeNameSize);
}

void CheckParseLinkInt(const std::string& text) {
  const int value = ParseLinkInt(text.c_str());
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), ::isdigit)) return;
  Require(value == std::stoi(text));
}

void CheckProfileIntFromText(const std::string& bytes, const std::string& other) {
  const std::string text = bytes.c_str();
  const std::optional<uint32_t> number = ProfileIntFromText(text.c_str(), -1);
  if (text.empty()) Require(number == static_cast<uint32_t>(-1));
  if (!text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), ::isdigit)) {
    Require(number == static_cast<uint32_t>(std::stoul(text)));
  }
  if (number && text.size() > kProfileIntChars) {
    const std::string changed = text.substr(0, kProfileIntChars) + "x" + other;
    Require(ProfileIntFromText(changed.c_str(), -1) == number);
  }
}

int Sign(int order) { return (order > 0) - (order < 0); }

void CheckCompare(const std::string& a, const std::string& b, const LeadBytes& lead) {
  const int order = Sign(ansi::CompareFolded(a.c_str(), b.c_str(), lead));
  Require(order == -Sign(ansi::CompareFolded(b.c_str(), a.c_str(), lead)));
  Require(ansi::CompareFolded(a.c_str(), a.c_str(), lead) == 0);
  Require((order == 0) == (Folded(a.c_str(), lead) == Folded(b.c_str(), lead)));
}

void CheckSort(const std::vector<std::string>& names, const LeadBytes& lead) {
  std::string list;
  for (const std::string& name : names) list += name + '\0';
  list += '\0';
  GuardedFuzzBuffer out(list.size());
  SortNameList(list.data(), static_cast<int>(names.size()), out.data(), lead);
  Require(out.GuardsIntact());

  std::vector<std::string> sorted;
  for (const char* name = out.data(); *name != '\0'; name += strlen(name) + 1) {
    sorted.push_back(name);
  }
  std::vector<std::string> expected = names;
  const auto before = [&lead](const std::string& a, const std::string& b) {
    return ansi::CompareFolded(a.c_str(), b.c_str(), lead) < 0;
  };
  std::stable_sort(expected.begin(), expected.end(), before);
  Require(sorted == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const size_t capacity = input.Below(301);
  const bool closeQuote = (input.Byte() & 1) != 0;
  const std::string first = input.Text();
  const std::string second = input.Text();
  std::vector<std::string> names;
  while (!input.empty() && names.size() < 24) {
    std::string name = input.Text();
    if (!name.empty()) names.push_back(name);
  }

  for (const LeadBytes& lead : kTables) {
    CheckTrimAfterExe(first + '\0' + second, capacity, closeQuote, lead);
    CheckTrimAfterExe(first, capacity, closeQuote, lead);
    CheckCutToDirectory(first, lead);
    CheckJoin(first, second, lead);
    CheckCompare(first, second, lead);
    CheckSort(names, lead);
  }
  CheckParseLinkInt(first);
  CheckProfileIntFromText(first, second);
  return 0;
}

// fuzz-sources: catalog/path_text.cpp frame/bounded_text.cpp
//
// Asserts: TrimAfterExe and CutToDirectory leave a terminated prefix of the
// text within its buffer (guard bytes follow; only a closing quote may be
// added), the directory ending in a backslash or colon; a joined path is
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

std::string Folded(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

void CheckTrimAfterExe(const std::string& bytes, size_t capacity, bool closeQuote) {
  GuardedFuzzBuffer buffer(capacity, bytes);
  const std::string before(buffer.data(), capacity);
  const PathRules rules{false, closeQuote, false};
  TrimAfterExe(buffer.data(), capacity, rules);
  Require(buffer.GuardsIntact());
  if (!buffer.Terminated()) {
    Require(std::string(buffer.data(), capacity) == before);
    return;
  }
  const std::string original = before.substr(0, before.find('\0'));
  // Cut after the last ".exe" that does not start the text, if there is one.
  const size_t exe = Folded(original).rfind(".exe");
  std::string expected =
      original.substr(0, exe != std::string::npos && exe > 0 ? exe + 4 : std::string::npos);
  // A quoted program whose closing quote went with the arguments gets it back.
  if (closeQuote && !expected.empty() && expected.front() == '"' && expected.back() != '"' &&
      expected.size() + 1 < capacity) {
    expected += '"';
  }
  Require(buffer.Text() == expected);
}

void CheckCutToDirectory(const std::string& path) {
  std::string cut = path;
  CutToDirectory(cut.data());
  const std::string directory = cut.c_str();
  Require(StartsWith(path, directory));
  if (!directory.empty()) Require(directory.back() == '\\' || directory.back() == ':');
  // Nothing after it is a separator, the text's first character aside.
  for (size_t i = std::max<size_t>(directory.size(), 1); i < path.size(); ++i) {
    Require(path[i] != '\\' && path[i] != ':');
  }
}

void CheckJoin(const std::string& directory, const std::string& name) {
  const char* separator = SeparatorAfter(directory.c_str());
  const std::string joinedDirectory = directory + separator;
  Require(joinedDirectory.empty() || joinedDirectory.back() == '\\');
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

void CheckCompare(const std::string& a, const std::string& b) {
  const int order = Sign(CompareFolded(a.c_str(), b.c_str()));
  Require(order == -Sign(CompareFolded(b.c_str(), a.c_str())));
  Require(CompareFolded(a.c_str(), a.c_str()) == 0);
  Require((order == 0) == (Folded(a) == Folded(b)));
}

void CheckSort(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += name + '\0';
  list += '\0';
  GuardedFuzzBuffer out(list.size());
  SortNameList(list.data(), static_cast<int>(names.size()), out.data());
  Require(out.GuardsIntact());

  std::vector<std::string> sorted;
  for (const char* name = out.data(); *name != '\0'; name += strlen(name) + 1) {
    sorted.push_back(name);
  }
  std::vector<std::string> expected = names;
  const auto before = [](const std::string& a, const std::string& b) {
    return CompareFolded(a.c_str(), b.c_str()) < 0;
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

  CheckTrimAfterExe(first + '\0' + second, capacity, closeQuote);
  CheckTrimAfterExe(first, capacity, closeQuote);
  CheckCutToDirectory(first);
  CheckJoin(first, second);
  CheckParseLinkInt(first);
  CheckProfileIntFromText(first, second);
  CheckCompare(first, second);
  CheckSort(names);
  return 0;
}

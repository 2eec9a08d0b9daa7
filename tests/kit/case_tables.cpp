#include "tests/kit/case_tables.h"

#include <cctype>

namespace testkit {

std::string CaseName(const std::string& text) {
  std::string name;
  bool wordStart = true;
  for (unsigned char c : text) {
    if (!std::isalnum(c)) {
      wordStart = true;
      continue;
    }
    name.push_back(wordStart ? static_cast<char>(std::toupper(c)) : static_cast<char>(c));
    wordStart = false;
  }
  return name;
}

}  // namespace testkit

// The parts of a text joined into one. Built with += throughout: GCC 12
// warns falsely on "literal" + std::string.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace dllink {

inline std::string Join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

}  // namespace dllink

#include "tests/kit/code_page_names.h"

#include <windows.h>

namespace testkit {

bool DoubleByteCodePage() {
  CPINFO info{};
  return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 2;
}

const CodePageNames& NamesOfThisCodePage() {
  // 932: 表 (0x95 0x5C), ポ (0x83 0x7C), ア (0x83 0x41). Any single-byte code
  // page: É, ß, ö and the like.
  static const CodePageNames kJapanese{"\x95\x5c", "\x83\x7c", "\x83\x41"};
  static const CodePageNames kLatin{"\xc9t\xe9", "\xdf", "\xf6l"};
  return GetACP() == 932 ? kJapanese : kLatin;
}

}  // namespace testkit

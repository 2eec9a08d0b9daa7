// Names in the ANSI code page the test runs in, for the tables whose answers
// must not change with the code page (the lanes of scripts/test). In a
// double-byte code page each ends in a character whose second byte is a
// backslash, a bar or a letter (932: 表, ポ, ア); in a single-byte one they
// are high-ANSI Latin names. A row that passes in one lane and fails in the
// other is a fault of the module.
#pragma once

#include <string>

namespace testkit {

struct CodePageNames {
  std::string backslashTrail;  // its last byte is 0x5C in a double-byte code page
  std::string barTrail;        // 0x7C
  std::string letterTrail;     // an ASCII letter
  // All three, one after the other: a name that is every trap at once.
  std::string All() const { return backslashTrail + barTrail + letterTrail; }
};

// The names of this process's ANSI code page.
const CodePageNames& NamesOfThisCodePage();
// Whether this process's ANSI code page is a double-byte one.
bool DoubleByteCodePage();

}  // namespace testkit

// Text is characters of the ANSI code page, not bytes. On a double-byte
// code page (932, 936, 949, 950) a character may take two bytes, a lead byte
// and a trail byte, and the trail byte can be a backslash, a bar or a
// letter: "C:\表" ends in the bytes 0x95 0x5C, and its last character is no
// backslash. Every scan of a path or a name goes by characters: from the
// start of the text, one character at a time (a trail byte cannot be told
// from a lead byte by looking backwards).
//
// The code page's lead bytes are a value here, so the rules stay free of
// any system state and build natively (for the fuzz targets); the modules
// take them from GetCPInfo once (SystemLeadBytes). With the single-byte
// table every rule is the plain byte rule it replaces.
#pragma once

#include <cstddef>

// The lead-byte ranges of a code page, as CPINFO::LeadByte holds them:
// pairs of first and last lead byte, ended by a pair of zeros.
struct LeadBytes {
  unsigned char pairs[12] = {};

  constexpr bool IsLead(unsigned char byte) const {
    for (size_t i = 0; i + 1 < sizeof(pairs) && (pairs[i] | pairs[i + 1]) != 0; i += 2) {
      if (byte >= pairs[i] && byte <= pairs[i + 1]) return true;
    }
    return false;
  }
};

inline constexpr LeadBytes kSingleByteCodePage{};
// Japanese; and Simplified Chinese, whose lead bytes Korean (949) and
// Traditional Chinese (950) share.
inline constexpr LeadBytes kCodePage932{{0x81, 0x9F, 0xE0, 0xFC}};
inline constexpr LeadBytes kCodePage936{{0x81, 0xFE}};

// The lead bytes of this process's ANSI code page (ansi_code_page.cpp, the
// one part that asks the system).
const LeadBytes& SystemLeadBytes();

namespace ansi {

// An ASCII letter in lower case; any other byte as it is.
constexpr char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the first `count` bytes of `text` are those of `ascii` (an ASCII
// text of at least `count` characters), ASCII letters in either case. A
// shorter text differs; at a character's start no trail byte can match,
// since the byte before it is a lead byte, which no ASCII character is.
bool StartsWithFolded(const char* text, const char* ascii, size_t count);

// The bytes of the character at `at`: 2 for a lead byte followed by a byte
// that is not the terminator, 1 for any other byte, 0 at the terminator.
size_t CharSize(const char* at, const LeadBytes& lead);

// The first and the last character of `text` that is the ASCII character
// `c` (never the trail byte of another character); null when there is none.
const char* Find(const char* text, char c, const LeadBytes& lead);
const char* FindLast(const char* text, char c, const LeadBytes& lead);

// The first place where `needle` occurs in `text` starting a character
// (a case-sensitive search); null when there is none. An empty needle is
// found at the start.
const char* FindSubstring(const char* text, const char* needle, const LeadBytes& lead);

// Whether the last character of `text` is `c` (false for "").
bool EndsWith(const char* text, char c, const LeadBytes& lead);

// The part after the last character `c` of `text` (the whole text when there
// is none): the file name of a path for a backslash.
const char* After(const char* text, char c, const LeadBytes& lead);

// The length of the longest start of `text` that has at most `limit` bytes
// and ends at a character boundary: where a text may be cut.
size_t FitLength(const char* text, size_t limit, const LeadBytes& lead);

// Cuts `text` in place where it ends in a lead byte with nothing after it
// (what a byte cut can leave).
void DropHalfCharacter(char* text, const LeadBytes& lead);

// Folds the ASCII letters to lower case, but never the trail byte of a
// double-byte character (which may be a letter's byte).
void FoldAsciiCase(char* text, const LeadBytes& lead);

// Texts compared with their ASCII letters folded to lower case (a trail
// byte is never folded), then as unsigned bytes; <0, 0 or >0.
int CompareFolded(const char* a, const char* b, const LeadBytes& lead);

}  // namespace ansi

// The locator's rules over path and name texts: the program part of a
// registered command, a path cut to its directory, a directory joined with a
// name, numbers and sorted name lists. No system state and only standard
// headers: this builds natively too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "frame/ansi_text.h"

// What differs in profrelay's forms of the helpers.
struct PathRules {
  bool shortenProgramPath;  // FindAssociatedProgram turns the program into its 8.3 form
  bool closeOpenQuote;      // TrimAfterExe appends a missing closing quote
  bool directoriesExist;    // FileExists counts a directory as existing
};
inline constexpr PathRules kOcrRelayPathRules{true, true, true};
inline constexpr PathRules kProfRelayPathRules{false, false, false};

// The caller's buffer of a program path.
inline constexpr size_t kExeNameSize = 260;
// Room of the definition's values, of the directory and the joined paths: a
// path of 260 characters or more cannot exist, so a join that does not fit
// in 259 characters is refused, and a joined program always fits kExeNameSize.
inline constexpr size_t kLocatorValueSize = 260;
static_assert(kLocatorValueSize <= kExeNameSize);

// The texts below are characters of the code page whose lead bytes `lead`
// gives (frame/ansi_text.h): a trail byte is never taken for a backslash, a
// colon or a letter.
//
// Cuts a registered command after its last ".exe" (any case, not at its
// first character), dropping the arguments; with rules.closeOpenQuote a
// program in quotes whose closing quote went with them gets it back when
// there is room. text lives in a buffer of capacity bytes; an unterminated
// text is left as it is.
void TrimAfterExe(char* text, size_t capacity, const LeadBytes& lead,
                  const PathRules& rules = kOcrRelayPathRules);
// Cuts a path after its last backslash or colon (not counting the first
// character); "" when it has none.
void CutToDirectory(char* path, const LeadBytes& lead);

// Pure parts of the helpers, without any system state.
namespace catalog_text {

// The number in a text as atoi reads it (leading blanks, a sign, the leading
// digits; 0 without digits). Out-of-range numbers are clamped to the int range
// instead of being left undefined.
int ParseLinkInt(const char* text);

// The characters of a profile entry that GetPrivateProfileIntA converts
// under Wine; another system may read more of them.
inline constexpr size_t kProfileIntChars = 29;

// The number GetPrivateProfileIntA gives for an entry whose text, as
// GetPrivateProfileStringA reads it, is `text`: defaultValue for an empty
// text; else, within its first kProfileIntChars characters, blanks and
// control characters skipped, one sign, a base prefix "0x", "0o" or "0b"
// (lower case), and the digits of that base, negated after a "-". nullopt
// where systems may read the text differently, so only the call itself can
// tell: a byte outside ASCII among the skipped characters, a base prefix in
// upper case, digits beyond 32 bits, and a number still going on at the last
// character converted.
std::optional<uint32_t> ProfileIntFromText(const char* text, int defaultValue);

// Copies the double-null list `names` (count names) into out in ascending
// ansi::CompareFolded order; equal names keep their order. out must have room for
// the whole list, whose length it shares with `names`.
void SortNameList(const char* names, int count, char* out, const LeadBytes& lead);

// The backslash that a directory needs before a name is joined to it: ""
// for an empty directory and for one that ends in a backslash.
const char* SeparatorAfter(const char* directory, const LeadBytes& lead);

// directory, separator and name, one after the other, into out (capacity
// bytes). False when they do not fit: a cut path would name another file.
bool JoinPath(const char* directory, const char* separator, const char* name, char* out,
              size_t capacity);

}  // namespace catalog_text

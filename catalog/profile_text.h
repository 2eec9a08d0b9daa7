// How the system's profile functions take a text apart, without any system
// state: the characters they trim around section names and values, and the
// one pair of outer quotes that a value's read drops. Only standard headers:
// this builds natively too.
#pragma once

#include <cstddef>
#include <optional>

#include "frame/ansi_text.h"

namespace profile_text {

// The characters trimmed at both ends of a section name and of a value:
// blank, tab, line feed, vertical tab, form feed, carriage return and the
// end-of-file mark Ctrl+Z.
bool IsTrimmed(char c);

// Whether two section names name the same section: compared without the
// trimmed characters at their ends, ASCII letters folded to one case (never
// the trail byte of a double-byte character of the code page whose lead
// bytes `lead` gives). A null name names none.
bool SameSectionName(const char* name, const char* other, const LeadBytes& lead);

// How a text goes into a profile file so that the value's read gives it
// back exactly. The read trims the text's ends, then drops one pair of
// matching outer quotes (double or single) of a text of two characters or
// more.
enum class ValueForm {
  kAsItIs,   // the read keeps it (null and "" too)
  kInQuotes, // the read would change it: in one more pair of double quotes
  kNotKept,  // a line break would end the entry, and what follows it would
             // be read as lines of their own
};
ValueForm FormToKeep(const char* text);

// A section as the system's section read gives it: "key=value" lines, each
// ended by a zero byte, the keys and values trimmed, comments left out.
// Entry gives the value text of the first line whose key is `key` (ASCII
// letters in either case), as the system's read of that one entry gives it:
// one pair of matching outer quotes (double or single) of a value of two
// characters or more dropped. nullopt when no line has that key (a line
// without "=" has no value: it reads as missing too).
struct EntryText {
  const char* text;  // within the lines
  size_t length;
};
std::optional<EntryText> Entry(const char* lines, size_t length, const char* key);

}  // namespace profile_text

// What the trace viewer makes of the records it receives: one readable line
// per record, with the module's short name remembered from its opening
// record. No windows and only standard headers, so it can be tested on its
// own and built natively to be fuzzed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "frame/ansi_text.h"

namespace dltrace {

struct ReceivedRecord {
  uint32_t kind;  // TraceRecordKind: the copy-data tag
  uint32_t module;
  uint32_t process;
  std::string text;
};

// Reads the data of one WM_COPYDATA. False when it is not a trace record
// (wrong size or format byte). A text without a terminator in its field is
// cut at the field's end.
bool ParseRecord(uintptr_t tag, const void* data, size_t size, ReceivedRecord* record);

// "open", "line", "close", or "kind N" for a kind the viewer does not know.
std::string KindName(uint32_t kind);

// The text as one line: the line end that trace lines carry is dropped, a
// tab becomes two blanks and any other control character a "\xNN" escape.
// Text is characters of the ANSI code page whose lead bytes are given: a
// double-byte character is kept whole, and a lead byte without its trail
// byte (a text cut to its field) is escaped, so that it cannot take the
// next byte of the line as its own.
std::string ReadableText(const std::string& text, const LeadBytes& lead = kSingleByteCodePage);

// The local time a record arrived at.
struct ClockTime {
  unsigned hour;
  unsigned minute;
  unsigned second;
  unsigned milliseconds;
};

// "HH:MM:SS.mmm  <module>  pid <process>  <kind>  <text>", without a line
// end; the module's name and the text as ReadableText gives them.
std::string FormatRecordLine(const ClockTime& time, const std::string& moduleName,
                             const ReceivedRecord& record,
                             const LeadBytes& lead = kSingleByteCodePage);

// The short names of the modules whose opening record arrived, by module
// handle and process; a module the viewer did not see open shows its handle.
class ModuleNames {
 public:
  // The name for this record. An opening record names its module; a closing
  // record ends it, so a later load of the same handle starts afresh.
  std::string NameFor(const ReceivedRecord& record);
  size_t open() const { return names_.size(); }

 private:
  std::map<std::pair<uint32_t, uint32_t>, std::string> names_;
};

}  // namespace dltrace

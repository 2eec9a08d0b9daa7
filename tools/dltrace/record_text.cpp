#include "tools/dltrace/record_text.h"

#include <algorithm>
#include <cstring>

#include "frame/bounded_text.h"
#include "frame/trace_record.h"

#include "frame/banned_calls.h"

namespace dltrace {

bool ParseRecord(uintptr_t tag, const void* data, size_t size, ReceivedRecord* record) {
  if (data == nullptr || size != sizeof(TraceRecord)) return false;
  TraceRecord raw;
  // Copied because the incoming pointer carries no promise of alignment. The caller's record stays
  // untouched until the format check has passed.
  memcpy(&raw, data, sizeof(raw));
  if (raw.format != kTraceRecordFormat) return false;
  record->kind = static_cast<uint32_t>(tag);
  record->module = raw.module;
  record->process = raw.process;
  record->text.assign(raw.text, text::BoundedLength(raw.text, sizeof(raw.text)));
  return true;
}

std::string KindName(uint32_t kind) {
  switch (kind) {
    case kTraceKindLine: return "line";
    case kTraceKindOpen: return "open";
    case kTraceKindClose: return "close";
    default: return "kind " + std::to_string(kind);
  }
}

namespace {

// A trail byte of the double-byte code pages: never a control character.
bool IsTrailByte(unsigned char byte) { return byte >= 0x40 && byte != 0x7F; }

void AppendEscape(std::string& out, unsigned char byte) {
  char escape[8];
  text::Format(escape, sizeof(escape), "\\x%02X", byte);
  out += escape;
}

}  // namespace

std::string ReadableText(const std::string& text, const LeadBytes& lead) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
  std::string readable;
  for (size_t i = 0; i < end; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (lead.IsLead(c)) {
      if (i + 1 < end && IsTrailByte(static_cast<unsigned char>(text[i + 1]))) {
        readable.append(text, i, 2);
        ++i;
      } else {
        AppendEscape(readable, c);
      }
    } else if (c == '\t') {
      readable += "  ";
    } else if (c < 0x20 || c == 0x7F) {
      AppendEscape(readable, c);
    } else {
      readable += static_cast<char>(c);
    }
  }
  return readable;
}

std::string FormatRecordLine(const ClockTime& time, const std::string& moduleName,
                             const ReceivedRecord& record, const LeadBytes& lead) {
  char clock[16];
  text::Format(clock, sizeof(clock), "%02u:%02u:%02u.%03u", time.hour, time.minute, time.second,
               time.milliseconds);
  std::string kind = KindName(record.kind);
  kind.resize(std::max<size_t>(kind.size(), 5), ' ');
  // The name comes from an opening record's text and is shown as readably.
  return std::string(clock) + "  " + ReadableText(moduleName, lead) + "  pid " +
         std::to_string(record.process) + "  " + kind + "  " + ReadableText(record.text, lead);
}

std::string ModuleNames::NameFor(const ReceivedRecord& record) {
  auto key = std::make_pair(record.module, record.process);
  if (record.kind == kTraceKindOpen) {
    names_[key] = record.text;
    return record.text;
  }
  auto found = names_.find(key);
  std::string name;
  if (found != names_.end()) {
    name = found->second;
  } else {
    char handle[16];
    text::Format(handle, sizeof(handle), "0x%08lX", static_cast<unsigned long>(record.module));
    name = handle;
  }
  // Erased only after name holds its own copy of the text.
  if (record.kind == kTraceKindClose && found != names_.end()) names_.erase(found);
  return name;
}

}  // namespace dltrace

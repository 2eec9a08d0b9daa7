// fuzz-sources: tools/dltrace/record_text.cpp frame/bounded_text.cpp
//
// Asserts: reading a record never reads past the data it is given (each
// record lies in a heap block of exactly its size) and takes only whole
// records, their text cut at its terminator or at the field's end; and no
// line the viewer prints, nor any readable text, holds a control character,
// in a single-byte code page or a double-byte one.
#include <memory>
#include <string>

#include "frame/trace_record.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/dltrace/record_text.h"

namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

bool HasNoControl(const std::string& line) {
  for (char c : line) {
    if (IsControl(c)) return false;
  }
  return true;
}

void CheckReadRecord(const std::string& bytes, const dltrace::ReceivedRecord& record,
                     uint8_t tag) {
  Require(bytes.size() == sizeof(TraceRecord) && bytes[0] == kTraceRecordFormat);
  Require(record.kind == tag);
  TraceRecord raw;
  memcpy(&raw, bytes.data(), sizeof(raw));
  Require(record.module == raw.module && record.process == raw.process);
  Require(record.text.size() <= kTraceTextSize && record.text.find('\0') == std::string::npos);
  Require(bytes.compare(offsetof(TraceRecord, text), record.text.size(), record.text) == 0);
  const size_t end = offsetof(TraceRecord, text) + record.text.size();
  Require(end == bytes.size() || bytes[end] == '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const dltrace::ClockTime time{input.Word(), input.Word(), input.Word(), input.Word()};
  dltrace::ModuleNames names;
  // Records one after the other: a tag, a shape byte, then the data.
  while (!input.empty()) {
    const uint8_t tag = input.Byte() % 4;
    const uint8_t shape = input.Byte();
    const size_t length = (shape & 1) != 0 ? input.Below(sizeof(TraceRecord) + 8)
                                           : sizeof(TraceRecord);
    std::string bytes = input.Bytes(length);
    if ((shape & 2) == 0 && !bytes.empty()) bytes[0] = static_cast<char>(kTraceRecordFormat);

    std::unique_ptr<char[]> exact(new char[bytes.size()]);
    memcpy(exact.get(), bytes.data(), bytes.size());
    dltrace::ReceivedRecord record;
    if (!dltrace::ParseRecord(tag, exact.get(), bytes.size(), &record)) {
      Require(bytes.size() != sizeof(TraceRecord) || bytes[0] != kTraceRecordFormat);
      continue;
    }
    CheckReadRecord(bytes, record, tag);
    Require(HasNoControl(dltrace::ReadableText(record.text)));
    // Read as code page 932 too: a lead byte never takes a control character
    // as its trail byte.
    Require(HasNoControl(dltrace::ReadableText(record.text, kCodePage932)));
    Require(HasNoControl(dltrace::FormatRecordLine(time, names.NameFor(record), record)));
  }
  return 0;
}

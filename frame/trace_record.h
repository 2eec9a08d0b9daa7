// One record of the trace channel, as it travels to the viewer in the data
// of a WM_COPYDATA message. Only standard headers: the viewer's reading of
// it builds natively too.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint8_t kTraceRecordFormat = 1;
inline constexpr size_t kTraceTextSize = 256;

enum TraceRecordKind : uint32_t {
  kTraceKindLine = 0,
  kTraceKindOpen = 1,
  kTraceKindClose = 2,
};

#pragma pack(push, 1)
struct TraceRecord {
  uint8_t format;    // kTraceRecordFormat
  uint32_t module;   // the sending module's instance handle
  uint32_t process;  // the sending process's identifier
  char text[kTraceTextSize];
};
#pragma pack(pop)
static_assert(sizeof(TraceRecord) == 265);
static_assert(offsetof(TraceRecord, format) == 0);
static_assert(offsetof(TraceRecord, module) == 1);
static_assert(offsetof(TraceRecord, process) == 5);
static_assert(offsetof(TraceRecord, text) == 9);

#include "tools/dltrace/trace_lines.h"

#include "frame/ansi_text.h"

namespace dltrace {

std::string FormatRecordLine(const SYSTEMTIME& time, const std::string& moduleName,
                             const ReceivedRecord& record) {
  const ClockTime clock{time.wHour, time.wMinute, time.wSecond, time.wMilliseconds};
  return FormatRecordLine(clock, moduleName, record, SystemLeadBytes());
}

}  // namespace dltrace

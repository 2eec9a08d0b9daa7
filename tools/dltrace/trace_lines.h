// The trace viewer's lines (tools/dltrace/record_text.h), with the time as
// the system gives it.
#pragma once

#include "frame/platform.h"
#include "tools/dltrace/record_text.h"

namespace dltrace {

// "HH:MM:SS.mmm  <module>  pid <process>  <kind>  <text>", without a line
// end; the module's name and the text as ReadableText gives them in this
// process's ANSI code page.
std::string FormatRecordLine(const SYSTEMTIME& time, const std::string& moduleName,
                             const ReceivedRecord& record);

}  // namespace dltrace

#include "frame/platform.h"

#include "frame/ansi_text.h"

namespace {

LeadBytes ReadSystemLeadBytes() {
  LeadBytes lead;
  CPINFO info{};
  if (!GetCPInfo(CP_ACP, &info)) return lead;
  static_assert(sizeof(lead.pairs) == sizeof(info.LeadByte));
  for (size_t i = 0; i < sizeof(lead.pairs); ++i) lead.pairs[i] = info.LeadByte[i];
  return lead;
}

}  // namespace

// Read at the first scan: the code page of a process does not change while
// it runs.
const LeadBytes& SystemLeadBytes() {
  static const LeadBytes lead = ReadSystemLeadBytes();
  return lead;
}

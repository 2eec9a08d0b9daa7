#include "frame/host_services.h"

#include <type_traits>

#include "frame/bounded_text.h"
#include "frame/link_frame.h"

namespace host_services {
namespace {

constexpr char kMissingServiceFormat[] =
    "Link module %s attempted to call service not available in this version of Docklyn";
constexpr char kMissingServiceCaption[] = "Docklyn application link error";

// Enters the host for one service call and leaves it when the wrapper
// returns. The result, an ItemRef included, is in the caller's hands by then:
// a return value is complete before the locals of the function are destroyed.
class HostCallBracket {
 public:
  HostCallBracket(const HostServiceTable& table, bool alternate)
      : leave_(alternate ? table.HostLeaveAlt : table.HostLeave),
        context_(link_frame::Context()),
        token_((alternate ? table.HostEnterAlt : table.HostEnter)(context_)) {}
  ~HostCallBracket() { leave_(context_, token_); }
  HostCallBracket(const HostCallBracket&) = delete;
  HostCallBracket& operator=(const HostCallBracket&) = delete;

 private:
  HostLeaveFn leave_;
  HostContext context_;
  uint32_t token_;
};

}  // namespace

// The size word counts the bytes copied; an entry is there only when all four
// of its bytes are, so a size word that is not a multiple of four never hands
// out a pointer of which a part is missing.
bool HasEntry(uint32_t byte) {
  return link_frame::HostTable().size >= byte + sizeof(uint32_t);
}

void ReportMissingService() {
  char moduleName[kPathBufferSize];
  link_frame::ModuleShortFileName(moduleName);
  char message[sizeof(kMissingServiceFormat) + kPathBufferSize];
  text::Format(message, sizeof(message), kMissingServiceFormat, moduleName);
  MessageBoxA(nullptr, message, kMissingServiceCaption, MB_TASKMODAL | MB_ICONERROR);
}

}  // namespace host_services

#define DL_DEFINE_HOST_WRAPPER(byte, Name, Result, Params, Args, Missing)              \
  Result Name Params {                                                                 \
    if (!host_services::HasEntry(byte)) {                                              \
      host_services::ReportMissingService();                                           \
      return std::type_identity_t<Result> Missing;                                     \
    }                                                                                  \
    const HostServiceTable& table = link_frame::HostTable();                           \
    host_services::HostCallBracket bracket(table,                                      \
                                           host_services::UsesAlternateBracket(byte)); \
    return table.Name Args;                                                            \
  }
DL_HOST_SERVICE_ENTRIES(DL_DEFINE_HOST_WRAPPER)
#undef DL_DEFINE_HOST_WRAPPER

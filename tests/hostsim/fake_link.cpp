/*
 * Plays the part of a link towards the host, so tests can call its services and watch what it
 * calls back. Open hands the host a table of static handlers and receives the service table and
 * context that later calls use. Those handlers have no object of their own, so they reach the
 * test's link through the file-wide current pointer, then record what arrived and pass it to the
 * test's onNotify or onPage. Bracket pairs each enter with its leave, and ScopedTempPath keeps a
 * temporary file from outlasting its test.
 */
#include "tests/hostsim/fake_link.h"

#include <fstream>
#include <sstream>

namespace hostsim_test {
namespace {

using devkit::kSetupTemplateRequest;
constexpr uint32_t kLinkNameRequest = devkit::kNameRequest;
constexpr uint32_t kFakeFlags = 0xC105;

FakeLink* current = nullptr;  // the handlers' link; one at a time

// Valid only because CreateService makes the opposite cast: the host's LinkService pointer is
// really the address of a FakeService, which must live as long as the host may call back with it.
FakeService* AsFake(LinkService* service) { return reinterpret_cast<FakeService*>(service); }

}  // namespace

FakeLink::FakeLink() { current = this; }

FakeLink::~FakeLink() {
  if (open_) Close();
  // A link constructed later may have taken over the handlers, so the pointer is cleared only if
  // it is still this one.
  if (current == this) current = nullptr;
}

bool FakeLink::Open() {
  LinkForwardTable forward{};
  forward.kind = kForwardTableKind;
  forward.size = sizeof forward;
  LinkCallbackTable request{};
  request.interfaceVersion = kOcrRelayInterfaceVersion;
  request.size = sizeof request;
  request.forwardTable = &forward;
  request.initialise = Initialise;
  request.uninitialise = Uninitialise;
  request.capabilities = Capabilities;
  request.send = Send;
  request.notification = Notify;
  request.setupPage = SetupPage;
  if (VevAzaz_Entry_Gate(GetModuleHandleA(nullptr), &request, &table_, &context_) != 0) {
    return false;
  }
  // A failed initialise is still paired with HostUninitLink. open_ stays false on this path, so
  // the destructor does not uninitialise again.
  if (table_->HostInitLink(context_) != 0) {
    table_->HostUninitLink(context_);
    return false;
  }
  open_ = true;
  return true;
}

int FakeLink::Close() {
  // Cleared first so that the destructor does not close a link the test has already closed.
  open_ = false;
  return table_->HostUninitLink(context_);
}

uint32_t FakeLink::CreateService(FakeService& service) {
  return Call(table_->HostCreateService, reinterpret_cast<LinkService*>(&service));
}

// Keeps the token from entering, because the destructor must leave with the same token and the
// same kind, or the host counts a bad leave.
FakeLink::Bracket::Bracket(FakeLink& link, bool alt) : link_(link), alt_(alt) {
  HostServiceTable& table = link_.table();
  token_ = alt_ ? table.HostEnterAlt(link_.context()) : table.HostEnter(link_.context());
}

FakeLink::Bracket::~Bracket() {
  HostServiceTable& table = link_.table();
  if (alt_) {
    table.HostLeaveAlt(link_.context(), token_);
  } else {
    table.HostLeave(link_.context(), token_);
  }
}

int WINAPI FakeLink::Initialise(HINSTANCE) { return 0; }

void WINAPI FakeLink::Uninitialise() {
  if (current) ++current->uninitCalls;
}

uint32_t WINAPI FakeLink::Capabilities(uint32_t, LinkService* service, uint32_t request,
                                       uint32_t* out) {
  FakeService* fake = AsFake(service);
  if (fake != nullptr && out != nullptr) {
    if (request == kLinkNameRequest) *out = reinterpret_cast<uintptr_t>(fake->name);
    // A templateId of 0 leaves the output untouched, which is how a service without a setup page
    // appears to the host.
    if (request == kSetupTemplateRequest && fake->templateId != 0) *out = fake->templateId;
  }
  return kFakeFlags;
}

int WINAPI FakeLink::Send(uint32_t, LinkService*, ItemRef*, uint32_t, uint32_t) { return 0; }

void WINAPI FakeLink::Notify(uint32_t handle, LinkService* service, const uint32_t* record) {
  if (current == nullptr) return;
  // Recorded before onNotify runs, so the test's handler already finds its own notification at the
  // end of the list.
  current->notifications.push_back({handle, AsFake(service), record[kNotifyRecordCodeIndex]});
  if (current->onNotify) current->onNotify(handle, AsFake(service), record[kNotifyRecordCodeIndex]);
}

INT_PTR WINAPI FakeLink::SetupPage(uint32_t handle, LinkService* service, HWND page,
                                   UINT message, WPARAM word) {
  if (current == nullptr) return 0;
  current->pageMessages.push_back(message);
  // Without a handler the answer is 0, meaning not handled, though the message has been recorded.
  return current->onPage ? current->onPage(handle, AsFake(service), page, message, word) : 0;
}

ScopedTempPath::ScopedTempPath(const char* name) {
  char directory[MAX_PATH] = "";
  GetTempPathA(sizeof directory, directory);
  // GetTempPathA ends its result with a backslash, so the name can follow directly.
  path_ = std::string(directory) + name;
  // Removes a file left by an earlier run, whose content could otherwise pass for this test's
  // output.
  DeleteFileA(path_.c_str());
}

ScopedTempPath::~ScopedTempPath() { DeleteFileA(path_.c_str()); }

// Binary mode keeps line ends as written. A missing file reads as an empty string, so callers
// cannot tell it from an empty file.
std::string ScopedTempPath::Read() const {
  std::ifstream file(path_, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace hostsim_test

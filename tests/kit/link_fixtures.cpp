#include "tests/kit/link_fixtures.h"

#include "devkit/paths.h"

namespace testkit {

::testing::AssertionResult HostLocation::Set() {
  if (!values_.SetLibraryName()) {
    return ::testing::AssertionFailure() << "ZezIrod32DllName not written";
  }
  if (!values_.SetDirectory(devkit::BinDirectory())) {
    return ::testing::AssertionFailure() << "OrbUtilities not written";
  }
  return ::testing::AssertionSuccess();
}

NameList::NameList(std::initializer_list<const char*> names) : names_(names) {
  // The closing null also gives an empty list one element, so data() still points to a valid
  // terminator.
  names_.push_back(nullptr);
}

std::string SelectedComboEntry(HWND page, int id) {
  HWND combo = GetDlgItem(page, id);
  LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return "<none>";
  char text[512] = {};
  SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
  return text;
}

std::string WindowText(HWND page, int id) {
  char text[512] = {};
  GetDlgItemTextA(page, id, text, sizeof(text));
  return text;
}

// The script pointer is used as it comes, so the PageScript has to outlive the page that runs it.
void WINAPI RunPageScript(HWND page, uint32_t, void* script) {
  (*static_cast<PageScript*>(script))(page);
}

bool LoadedLink::Load() {
  if (module_ == nullptr) {
    module_ = LoadLibraryA(devkit::BinPath(fileName_).c_str());
    if (module_ == nullptr) return false;
    boxes_ = std::make_unique<MessageBoxRecorder>(module_);
  }
  return boxes_->active();
}

void LoadedLink::Unload() {
  // The recorder goes first: its patch writes the old address back into the module's import table,
  // which must still be mapped.
  boxes_.reset();
  if (module_ != nullptr) FreeLibrary(module_);
  module_ = nullptr;
  initialized_ = false;
}

namespace {

// The 32-bit word an address crosses the module boundary as.
template <typename T>
uint32_t Word(T* address) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

}  // namespace

int LoadedLink::CheckPresence() const {
  return Export<DocklinkCheckPresenceFn>("DOCKLINK_CheckPresence")();
}

int LoadedLink::Initialize() {
  int result = Export<DocklinkInitializeFn>("DOCKLINK_Initialize")();
  initialized_ = result == 0;
  return result;
}

int LoadedLink::Uninitialize() {
  // Cleared before the call, so the flag is false whatever the export returns.
  initialized_ = false;
  return Export<DocklinkUninitializeFn>("DOCKLINK_Uninitialize")();
}

uint32_t LoadedLink::GetCaps(uint32_t service, uint32_t request, uint32_t* out) const {
  return Export<DocklinkGetCapsFn>("DOCKLINK_GetCaps")(service, request, Word(out));
}

uint32_t LoadedLink::Send(uint32_t service, const ItemRef* items, uint32_t count) const {
  return Export<DocklinkSendFn>("DOCKLINK_Send")(service, Word(items), count, 0, 0, 0, 0);
}

uint32_t LoadedLink::Get(uint32_t service, uint32_t code, uint32_t word3, uint32_t word4,
                         uint32_t word5) const {
  return Export<DocklinkGetFn>("DOCKLINK_Get")(service, code, word3, word4, word5);
}

uint32_t LoadedLink::Setup(uint32_t service, HWND owner) const {
  return Export<DocklinkSetupFn>("DOCKLINK_Setup")(service, Word(owner));
}

int LoadedLink::SnapLinkCreate(const char* linkName) const {
  return Export<SnapLinkCreateFn>("SnapLink_Create")(linkName);
}

}  // namespace testkit

#include "tests/kit/idle_handlers.h"

namespace testkit {
namespace {

int WINAPI IdleInit(HINSTANCE) { return kLinkOk; }
void WINAPI IdleUninit() {}
uint32_t WINAPI IdleCaps(uint32_t, LinkService*, uint32_t, uint32_t*) { return 0; }
int WINAPI IdleSend(uint32_t, LinkService*, ItemRef*, uint32_t, uint32_t) { return kLinkFailed; }
void WINAPI IdleNotify(uint32_t, LinkService*, const uint32_t*) {}
INT_PTR WINAPI IdleSetup(uint32_t, LinkService*, HWND, UINT, WPARAM) { return FALSE; }

}  // namespace

const LinkHandlers kIdleHandlers{IdleInit, IdleUninit, IdleCaps, IdleSend, IdleNotify, IdleSetup};

int IgnoreSnapLink(const char*) { return 0; }

}  // namespace testkit

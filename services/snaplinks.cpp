#include "services/snaplinks.h"

#include "frame/bounded_text.h"
#include "frame/host_services.h"
#include "frame/link_frame.h"
#include "frame/string_ids.h"
#include "services/link_record.h"

bool PendingSnapLink::Take(const char* name) {
  if (name == nullptr || text::BoundedLength(name, size_) >= size_) return false;
  text::Copy(name_, size_, name);
  pending_ = true;
  return true;
}

void PendingSnapLink::Forget() {
  pending_ = false;
  name_[0] = '\0';
}

bool ConfirmSnapLinkDeletion(const char* linkName) {
  HINSTANCE instance = link_frame::ModuleInstance();
  char format[256] = {};
  char caption[256] = {};
  LoadStringA(instance, IDS_DELETE_SNAPLINK_QUESTION, format, sizeof(format));
  LoadStringA(instance, IDS_SNAPLINK_CAPTION, caption, sizeof(caption));
  char message[512];
  text::Format(message, sizeof(message), format, linkName);
  return MessageBoxA(HostGetMainWindow(), message, caption,
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

int AnnounceSnapLink(PendingSnapLink& pending, const char* name, bool haveService,
                     uint32_t serviceToNotify) {
  if (!pending.Take(name)) return 0;
  // The name must be pending by now, because the link creates it during the notification asked for
  // here.
  if (haveService) HostNotifyService(serviceToNotify, 0);
  return 1;
}

void AddDeleteSnapLinkCommand(uint32_t serviceHandle, int createdBySnapLink) {
  if (createdBySnapLink == 0 || HostHasFeature(kFeatureSnapLinkDelete) == 0) return;
  HMENU menu = HostGetServiceMenu(serviceHandle);
  char label[256];
  if (menu != nullptr &&
      LoadStringA(link_frame::ModuleInstance(), IDS_DELETE_SNAPLINK, label, sizeof(label)) > 0) {
    AppendMenuA(menu, MF_STRING, kDeleteSnapLinkCommand, label);
  }
}

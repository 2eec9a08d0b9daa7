/*
 * Answers a capability request in two parts: the requested item goes into *out, and the flag word
 * is computed from the view whatever the request was, even when out is null. Nothing is kept
 * between calls, so the flags follow the view handed in. An icon that cannot be loaded is replaced
 * by the module's default one.
 */
#include "services/service_caps.h"

#include "icons/link_icons.h"

uint32_t ServiceFlags(const ServiceCapsView& view) {
  // With both bitmaps, no icon, the display icon on and no send running, 0xC105 gains 8, 16, 0x20
  // and 0x40 and becomes 0xC17D.
  uint32_t flags = view.iconKind != 0 ? kFlagsWithIcon : kFlagsWithBitmaps;
  if (view.iconNormalKind != 0) flags |= kRequestNormalBitmap;
  if (view.iconSelectedKind != 0) flags |= kRequestSelectedBitmap;
  if (view.displayIcon != 0) flags |= kFlagDisplayIcon;
  if (view.sendBusy == 0) flags |= kFlagSendCompleted;
  return flags;
}

namespace {

uint32_t IconFor(const ServiceCapsView& view, uint32_t request) {
  HICON icon = LoadLinkIcon(request, view.iconKind, view.iconSpec, view.wordProcessor);
  if (icon == nullptr) icon = LoadOwnIcon(request, kDefaultLinkIcon);
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(icon));
}

}  // namespace

uint32_t AnswerCaps(const ServiceCapsView& view, uint32_t request, uint32_t* out) {
  if (out != nullptr) {
    switch (request) {
      case kRequestLinkName:
        *out = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(view.linkName));
        break;
      case kRequestNormalBitmap:
        if (view.iconNormalKind != 0) {
          LoadLinkBitmap(view.iconNormalSpec, reinterpret_cast<HANDLE*>(out), kNormalBitmapFallback);
        }
        break;
      case kRequestSelectedBitmap:
        if (view.iconSelectedKind != 0) {
          LoadLinkBitmap(view.iconSelectedSpec, reinterpret_cast<HANDLE*>(out),
                         kSelectedBitmapFallback);
        }
        break;
      case kRequestSetupTemplate:
        *out = view.isAnyWordProcessor ? kSetupTemplateAnyWordProcessor : kSetupTemplateDefinition;
        break;
      case kIconRequestSmall:
      case kIconRequestLarge:
        *out = IconFor(view, request);
        break;
      default:
        break;
    }
  }
  return ServiceFlags(view);
}

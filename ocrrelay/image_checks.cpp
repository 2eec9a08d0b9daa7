#include "ocrrelay/image_checks.h"

#include "frame/bounded_text.h"
#include "frame/host_services.h"
#include "frame/link_frame.h"
#include "frame/string_ids.h"
#include "ocrrelay/link_service.h"

namespace {

constexpr uint32_t kItemNameWord1 = 0;
constexpr uint32_t kItemNameWord2 = 2;
constexpr uint32_t kBlackAndWhiteDepth = 1;

// One page reference from HostGetPage, handed back to the host when it goes
// out of scope. The host counts every reference it hands out, so each one is
// released on every path, also when the page gave no image information.
class PageRef {
 public:
  PageRef(ItemRef stack, uint32_t index) : page_(HostGetPage(stack, index)) {}
  ~PageRef() {
    if (page_.word0 != kNoItemWord) HostReleaseItem(page_);
  }
  PageRef(const PageRef&) = delete;
  PageRef& operator=(const PageRef&) = delete;

  ItemRef get() const { return page_; }

 private:
  ItemRef page_;
};

// Examines the pages of a stack in order until `verdict` gives a nonzero
// answer, and returns that answer; 0 when every page passed or the stack has
// none.
template <typename Verdict>
int FirstPageVerdict(ItemRef stack, Verdict verdict) {
  const int pageCount = HostGetPageCount(stack);
  for (int i = 0; i < pageCount; ++i) {
    PageRef page(stack, static_cast<uint32_t>(i));
    if (int answer = verdict(page.get()); answer != 0) return answer;
  }
  return 0;
}

int ClassifyImage(ItemRef image, uint32_t minDpi, uint32_t maxDpi) {
  ImageInfo info{};
  if (HostGetImageInfo(image, &info) == 0) return kResolutionUnknown;
  return ClassifyDpi(info.resolutionDpi, minDpi, maxDpi);
}

bool IsBlackAndWhite(ItemRef image) {
  ImageInfo info{};
  return HostGetImageInfo(image, &info) != 0 && info.bitsPerPixel == kBlackAndWhiteDepth;
}

bool ItemIsBlackAndWhite(ItemRef item) {
  if (HostIsStack(item) == 0) return IsBlackAndWhite(item);
  return FirstPageVerdict(item, [](ItemRef page) { return IsBlackAndWhite(page) ? 0 : 1; }) == 0;
}

}  // namespace

int ClassifyDpi(uint32_t resolutionDpi, uint32_t minDpi, uint32_t maxDpi) {
  if (resolutionDpi > maxDpi) return kResolutionTooHigh;
  if (resolutionDpi < minDpi) return kResolutionTooLow;
  return kResolutionAcceptable;
}

UINT ResolutionProblemStringId(int state) {
  switch (state) {
    case kResolutionTooLow:
      return IDS_RESOLUTION_TOO_LOW;
    case kResolutionTooHigh:
      return IDS_RESOLUTION_TOO_HIGH;
    default:
      return IDS_NO_RESOLUTION;
  }
}

int ClassifyResolution(ItemRef item, uint32_t minDpi, uint32_t maxDpi) {
  if (HostIsStack(item) == 0) return ClassifyImage(item, minDpi, maxDpi);
  return FirstPageVerdict(item, [=](ItemRef page) { return ClassifyImage(page, minDpi, maxDpi); });
}

namespace ocrrelay {

int LinkService::CheckResolutions(const ItemRef* items, uint32_t count) const {
  for (uint32_t i = 0; i < count; ++i) {
    const int state = ClassifyResolution(items[i], OCR_MIN_DPI, OCR_MAX_DPI);
    if (state == kResolutionAcceptable) continue;

    char name[kItemNameSize] = {};
    HostGetItemName(items[i], kItemNameWord1, kItemNameWord2, name, sizeof(name));
    name[sizeof(name) - 1] = '\0';
    char reason[kProblemReasonSize] = {};
    LoadStringA(link_frame::ModuleInstance(), ResolutionProblemStringId(state), reason,
                sizeof(reason));
    // Sized for the longest name and reason, so the message is never cut.
    char message[kItemNameSize + kProblemReasonSize + sizeof("\"\"\n\n")];
    text::Format(message, sizeof(message), "\"%s\"\n\n%s", name, reason);
    ShowLinkProblem(0, message);
    return 0;
  }
  return 1;
}

int LinkService::CheckBlackAndWhite(const ItemRef* items, uint32_t count) const {
  for (uint32_t i = 0; i < count; ++i) {
    if (!ItemIsBlackAndWhite(items[i])) return 0;
  }
  return 1;
}

}  // namespace ocrrelay

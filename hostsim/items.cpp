// The host's desktop items: images, stacks of them, and the page references
// that HostGetPage hands out and HostReleaseItem takes back.
#include "hostsim/host_state.h"

namespace hostsim {
namespace {

// The first word of an ItemRef says what it names (2 is "no item").
constexpr uint32_t kImageKind = 0;
constexpr uint32_t kStackKind = 1;
constexpr uint32_t kPageKind = 3;

struct ImageItem {
  uint32_t resolutionDpi = 0;
  uint32_t bitsPerPixel = 0;
  std::string name;
  std::string text;
  bool infoFails = false;
};

// A stack holds ids, not copies, so its pages share the Image entries: a change made through
// HostSim_SetImageInfoFails shows in each stack that lists the image.
struct Stack {
  std::string name;
  // HostSim_AddStack checks each id before the stack is stored, and images go away only together
  // with the stacks on reset, so these ids can be looked up without a null check.
  std::vector<uint32_t> pages;  // image ids
};

struct PageReference {
  uint32_t imageId = 0;
  // The context of the bracket open when the page was handed out, 0 outside every bracket;
  // CountPageReferencesOf matches on it.
  HostContext owner = 0;
  bool released = false;
};

struct ItemStore {
  std::vector<ImageItem> images;    // id = index + 1
  std::vector<Stack> stacks;        // id = index + 1
  std::vector<PageReference> refs;  // serial = index + 1
  HostSimItemStats stats{};
};

ItemStore& Store() {
  static ItemStore store;
  return store;
}

ImageItem* FindImage(uint32_t id) {
  auto& images = Store().images;
  return id >= 1 && id <= images.size() ? &images[id - 1] : nullptr;
}

Stack* FindStack(const ItemRef& item) {
  auto& stacks = Store().stacks;
  if (item.word0 != kStackKind || item.word1 < 1 || item.word1 > stacks.size()) return nullptr;
  return &stacks[item.word1 - 1];
}

PageReference* FindLiveReference(const ItemRef& item) {
  auto& refs = Store().refs;
  if (item.word0 != kPageKind || item.word2 < 1 || item.word2 > refs.size()) return nullptr;
  PageReference& ref = refs[item.word2 - 1];
  // The serial alone does not make a reference live: its image id must match the one recorded for
  // that serial, and a released one counts as unknown.
  if (ref.released || ref.imageId != item.word1) return nullptr;
  return &ref;
}

// The image an image reference or a live page reference names.
ImageItem* ResolveImage(const ItemRef& item) {
  if (item.word0 == kImageKind) return FindImage(item.word1);
  if (FindLiveReference(item) != nullptr) return FindImage(item.word1);
  return nullptr;
}

ItemRef NewPageReference(uint32_t imageId) {
  ItemStore& store = Store();
  store.refs.push_back({imageId, CallerContext(), false});
  ++store.stats.pageReferencesHanded;
  // The size is read after the push, so the first reference gets serial 1 and serial - 1 is its
  // index.
  return ItemRef{kPageKind, imageId, static_cast<uint32_t>(store.refs.size())};
}

int WINAPI IsStack(ItemRef item) {
  NoteServiceCall(kHostIsStackAt, item);
  return FindStack(item) != nullptr ? 1 : 0;
}

// A single image counts as a document of one page.
int WINAPI GetPageCount(ItemRef item) {
  NoteServiceCall(kHostGetPageCountAt, item);
  // An empty stack answers 0, while an unknown item or a released page reference answers -1.
  if (const Stack* stack = FindStack(item)) return static_cast<int>(stack->pages.size());
  return ResolveImage(item) != nullptr ? 1 : -1;
}

ItemRef WINAPI GetPage(ItemRef item, uint32_t pageIndex) {
  NoteServiceCall(kHostGetPageAt, item, pageIndex);
  if (const Stack* stack = FindStack(item)) {
    // Asking twice for the same page gives two references with different serials, and each needs
    // its own release.
    if (pageIndex < stack->pages.size()) return NewPageReference(stack->pages[pageIndex]);
    return EmptyItemRef;
  }
  if (item.word0 == kImageKind && FindImage(item.word1) != nullptr && pageIndex == 0) {
    return NewPageReference(item.word1);
  }
  return EmptyItemRef;
}

int WINAPI ReleaseItem(ItemRef item) {
  NoteServiceCall(kHostReleaseItemAt, item);
  PageReference* ref = FindLiveReference(item);
  // Images, stacks and references already released all end here, so a second release of the same
  // page counts as bad.
  if (ref == nullptr) {
    ++Store().stats.badReleases;
    return 0;
  }
  ref->released = true;
  ++Store().stats.pageReferencesReleased;
  return 1;
}

int WINAPI GetImageInfo(ItemRef item, ImageInfo* info) {
  NoteServiceCall(kHostGetImageInfoAt, item, info);
  const ImageItem* image = ResolveImage(item);
  if (image == nullptr || info == nullptr || image->infoFails) return 0;
  *info = ImageInfo{};
  info->resolutionDpi = image->resolutionDpi;
  info->bitsPerPixel = image->bitsPerPixel;
  return 1;
}

const std::string* ItemName(const ItemRef& item) {
  if (const Stack* stack = FindStack(item)) return &stack->name;
  if (const ImageItem* image = ResolveImage(item)) return &image->name;
  return nullptr;
}

// The name is cut to the buffer; an unknown item gives "" and 0.
int WINAPI GetItemName(ItemRef item, uint32_t word1, uint32_t word2, char* buffer,
                       uint32_t bufferSize) {
  NoteServiceCall(kHostGetItemNameAt, item, word1, word2, buffer, bufferSize);
  if (buffer == nullptr || bufferSize == 0) return 0;
  const std::string* name = ItemName(item);
  text::Copy(buffer, bufferSize, name ? name->c_str() : "");
  return name ? 1 : 0;
}

}  // namespace

bool CollectItemTexts(const ItemRef* items, uint32_t count, std::vector<std::string>* texts) {
  if (count != 0 && items == nullptr) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (const Stack* stack = FindStack(items[i])) {
      for (uint32_t id : stack->pages) texts->push_back(FindImage(id)->text);
    } else if (const ImageItem* image = ResolveImage(items[i])) {
      texts->push_back(image->text);
    } else {
      return false;
    }
  }
  return true;
}

void FillItemEntries(HostServiceTable& table) {
  table.HostIsStack = IsStack;
  table.HostGetPageCount = GetPageCount;
  table.HostGetPage = GetPage;
  table.HostReleaseItem = ReleaseItem;
  table.HostGetImageInfo = GetImageInfo;
  table.HostGetItemName = GetItemName;
}

// Numbering starts again at 1, so an ItemRef from before a reset may name a different item
// afterwards.
void ResetItems() { Store() = ItemStore{}; }

uint32_t CountPageReferencesOf(HostContext context) {
  const auto& refs = Store().refs;
  return static_cast<uint32_t>(std::count_if(refs.begin(), refs.end(), [&](const auto& ref) {
    return !ref.released && ref.owner == context;
  }));
}

}  // namespace hostsim

using namespace hostsim;

HOSTSIM_API int WINAPI HostSim_AddImage(const HostSimImage* image, ItemRef* item) {
  if (image == nullptr || item == nullptr) return 0;
  ImageItem added;
  added.resolutionDpi = image->resolutionDpi;
  added.bitsPerPixel = image->bitsPerPixel;
  added.name = image->name ? image->name : "";
  added.text = image->text ? image->text : "";
  auto& images = Store().images;
  images.push_back(std::move(added));
  *item = ItemRef{kImageKind, static_cast<uint32_t>(images.size()), 0};
  return 1;
}

HOSTSIM_API int WINAPI HostSim_AddStack(const char* name, const ItemRef* pages, uint32_t count,
                                        ItemRef* item) {
  if (item == nullptr || (count != 0 && pages == nullptr)) return 0;
  Stack stack;
  stack.name = name ? name : "";
  for (uint32_t i = 0; i < count; ++i) {
    // Returns before anything is stored, so one bad page leaves the stacks and the caller's item
    // unchanged.
    if (pages[i].word0 != kImageKind || FindImage(pages[i].word1) == nullptr) return 0;
    stack.pages.push_back(pages[i].word1);
  }
  auto& stacks = Store().stacks;
  stacks.push_back(std::move(stack));
  *item = ItemRef{kStackKind, static_cast<uint32_t>(stacks.size()), 0};
  return 1;
}

HOSTSIM_API void WINAPI HostSim_SetImageInfoFails(ItemRef item, int fails) {
  uint32_t id = item.word0 == kImageKind || item.word0 == kPageKind ? item.word1 : 0;
  if (ImageItem* image = FindImage(id)) image->infoFails = fails != 0;
}

HOSTSIM_API void WINAPI HostSim_GetItemStats(HostSimItemStats* stats) {
  if (stats == nullptr) return;
  *stats = Store().stats;
  // Worked out on each request, as the stored field is not kept up to date: 3 handed out and 1
  // released gives 2. ReleaseItem counts a reference once at most, so the difference cannot drop
  // below zero.
  stats->outstandingPageReferences =
      stats->pageReferencesHanded - stats->pageReferencesReleased;
}

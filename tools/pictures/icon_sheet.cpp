/*
 * Lists, compares and draws the numbered icon groups of a loaded module. IconGroupNumbers supplies
 * the sorted numbers on which SameIcons bases its comparison of raw resource bytes. WriteIconSheet
 * works out the picture's size from the number of groups, draws title and cells into a bitmap
 * through a memory device context, and writes the file. While it draws, the icon loader's module
 * is switched by SetIconInstance, a setting outside these functions that is put back to null
 * afterwards.
 */
#include "tools/pictures/icon_sheet.h"

#include <algorithm>
#include <span>

#include "frame/unique_handle.h"
#include "icons/icon_bytes.h"
#include "icons/link_icons.h"
#include "tools/pictures/picture_file.h"

namespace pictures {
namespace {

// The sheet: a title line, then rows of cells, each with the 32-pixel icon,
// the 16-pixel icon beside it and the group's number beneath.
constexpr int kColumns = 6;
// Positions inside a cell count from its top left corner, in pixels. The large icon covers 22 to
// 54 across and the small one 62 to 78, which leaves 8 between them.
constexpr int kCellWidth = 96;
constexpr int kCellHeight = 66;
constexpr int kMargin = 12;
constexpr int kTitleHeight = 28;
constexpr int kLargeIconX = 22;
constexpr int kIconTop = 8;
constexpr int kSmallIconX = 62;
constexpr int kLabelTop = 46;
constexpr int kLargeSize = 32;
constexpr int kSmallSize = 16;
constexpr COLORREF kCellFrame = RGB(208, 208, 208);
constexpr COLORREF kMissing = RGB(192, 0, 0);
constexpr char kFaceName[] = "Tahoma";

using UniqueMemoryDc = UniqueAny<NullInvalidTraits<HDC, DeleteDC>>;

// Selects an object into a device context for the object's lifetime.
class ScopedSelection {
 public:
  // Remembers the object that was selected before and puts it back at the end. The new object must
  // outlive this one, because GDI objects should not be deleted while selected.
  ScopedSelection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~ScopedSelection() { SelectObject(dc_, previous_); }
  ScopedSelection(const ScopedSelection&) = delete;
  ScopedSelection& operator=(const ScopedSelection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// Returns a view into the module's own memory, not a copy, so it is valid only while the module
// stays loaded. A resource that is missing or cannot be locked gives an empty span with a null
// pointer.
std::span<const BYTE> ResourceData(HMODULE module, const char* name, const char* type) {
  HRSRC found = FindResourceA(module, name, type);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) return {};
  return {static_cast<const BYTE*>(data), SizeofResource(module, found)};
}

// The null checks make a missing resource differ from everything, even from another missing one;
// two empty spans would otherwise compare equal.
bool SameBytes(std::span<const BYTE> first, std::span<const BYTE> second) {
  return first.data() != nullptr && second.data() != nullptr &&
         std::ranges::equal(first, second);
}

// The directories are compared first. Once they are equal, the image ids read from the first
// module's directory hold for the second as well.
bool SameGroup(HMODULE first, HMODULE second, WORD group) {
  std::span<const BYTE> directory = ResourceData(first, MAKEINTRESOURCEA(group), RT_GROUP_ICON);
  if (!SameBytes(directory, ResourceData(second, MAKEINTRESOURCEA(group), RT_GROUP_ICON))) {
    return false;
  }
  size_t count = IconGroupEntryCount(directory.data(), directory.size());
  for (size_t i = 0; i < count; ++i) {
    const char* image = MAKEINTRESOURCEA(IconGroupEntryId(directory.data(), i));
    if (!SameBytes(ResourceData(first, image, RT_ICON), ResourceData(second, image, RT_ICON))) {
      return false;
    }
  }
  return true;
}

BOOL CALLBACK CollectNumberedGroup(HMODULE, LPCSTR, LPSTR name, LONG_PTR numbers) {
  // A resource name is either a number packed into the pointer or a real string; groups named by a
  // string are passed over.
  if (IS_INTRESOURCE(name)) {
    reinterpret_cast<std::vector<WORD>*>(numbers)->push_back(
        static_cast<WORD>(reinterpret_cast<uintptr_t>(name)));
  }
  return TRUE;
}

// The negative height asks for a character height of 12 pixels rather than a cell height.
UniqueGdiObject SheetFont(int weight) {
  return UniqueGdiObject(CreateFontA(-12, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH | FF_SWISS, kFaceName));
}

// One icon of the group at its request's size, or "none" in red.
void DrawGroupIcon(HDC dc, WORD group, uint32_t request, int size, int x, int y) {
  // LoadOwnIcon takes no module, so the sheet depends on the SetIconInstance call that
  // WriteIconSheet makes before drawing.
  UniqueIcon icon(LoadOwnIcon(request, group));
  if (icon) {
    DrawIconEx(dc, x, y, icon.get(), size, size, 0, nullptr, DI_NORMAL);
    return;
  }
  COLORREF previous = SetTextColor(dc, kMissing);
  // Four pixels wider on each side than the icon, which gives the word 24 pixels at the small
  // size.
  RECT place{x - 4, y, x + size + 4, y + size};
  DrawTextA(dc, "none", -1, &place, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The cell's number is drawn next with the same device context and must not come out red.
  SetTextColor(dc, previous);
}

void DrawCell(HDC dc, WORD group, int left, int top) {
  RECT cell{left + 2, top + 2, left + kCellWidth - 2, top + kCellHeight - 2};
  UniqueGdiObject frame(CreateSolidBrush(kCellFrame));
  FrameRect(dc, &cell, static_cast<HBRUSH>(frame.get()));
  DrawGroupIcon(dc, group, kIconRequestLarge, kLargeSize, left + kLargeIconX, top + kIconTop);
  // Half the difference in size, (32 - 16) / 2 = 8, centres the small icon on the height of the
  // large one.
  DrawGroupIcon(dc, group, kIconRequestSmall, kSmallSize, left + kSmallIconX,
                top + kIconTop + (kLargeSize - kSmallSize) / 2);
  std::string number = std::to_string(group);
  RECT label{left, top + kLabelTop, left + kCellWidth, top + kCellHeight - 4};
  DrawTextA(dc, number.c_str(), -1, &label, DT_CENTER | DT_TOP | DT_SINGLELINE);
}

void DrawSheet(HDC dc, int width, int height, const std::vector<WORD>& groups,
               const std::string& title) {
  RECT all{0, 0, width, height};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Keeps text from painting a background box behind its letters.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  {
    // The font is declared before its selection, so the selection is undone first and the font
    // deleted after it. The same order holds for the normal font below.
    UniqueGdiObject bold = SheetFont(FW_BOLD);
    ScopedSelection selected(dc, bold.get());
    RECT line{kMargin, kMargin, width - kMargin, kMargin + kTitleHeight};
    DrawTextA(dc, title.c_str(), -1, &line, DT_LEFT | DT_TOP | DT_SINGLELINE);
  }
  UniqueGdiObject normal = SheetFont(FW_NORMAL);
  ScopedSelection selected(dc, normal.get());
  for (size_t i = 0; i < groups.size(); ++i) {
    // Fills the rows from left to right. The group at index 7 lands in column 1 of row 1, at left
    // 12 + 96 = 108 and top 12 + 28 + 66 = 106.
    int left = kMargin + static_cast<int>(i % kColumns) * kCellWidth;
    int top = kMargin + kTitleHeight + static_cast<int>(i / kColumns) * kCellHeight;
    DrawCell(dc, groups[i], left, top);
  }
}

}  // namespace

std::vector<WORD> IconGroupNumbers(HMODULE module) {
  std::vector<WORD> numbers;
  EnumResourceNamesA(module, RT_GROUP_ICON, CollectNumberedGroup,
                     reinterpret_cast<LONG_PTR>(&numbers));
  // SameIcons compares two of these lists element by element, so their order must not depend on
  // the enumeration.
  std::ranges::sort(numbers);
  return numbers;
}

bool SameIcons(HMODULE first, HMODULE second) {
  std::vector<WORD> groups = IconGroupNumbers(first);
  if (groups != IconGroupNumbers(second)) return false;
  return std::ranges::all_of(groups, [&](WORD group) { return SameGroup(first, second, group); });
}

bool WriteIconSheet(HMODULE module, const std::vector<WORD>& groups, const std::string& title,
                    const std::string& bmpPath) {
  // Rounds up to whole rows: 13 groups give (13 + 5) / 6 = 3 rows, and with them a height of 24 +
  // 28 + 198 = 250 pixels.
  const int rows = static_cast<int>((groups.size() + kColumns - 1) / kColumns);
  const int width = 2 * kMargin + kColumns * kCellWidth;
  const int height = 2 * kMargin + kTitleHeight + rows * kCellHeight;
  Picture picture(width, height);
  UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
  if (!picture.valid() || !dc) return false;
  SetIconInstance(module);  // the icons load as the module's own requests load them
  {
    // The inner block ends the selection before WriteBmp runs.
    ScopedSelection drawing(dc.get(), picture.bitmap());
    DrawSheet(dc.get(), width, height, groups, title);
    // GDI may hold drawing calls back in a batch; this completes them before the pixels are used.
    GdiFlush();
  }
  SetIconInstance(nullptr);
  return picture.WriteBmp(bmpPath);
}

}  // namespace pictures

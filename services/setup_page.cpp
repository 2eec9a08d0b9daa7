#include "services/setup_page.h"

#include "frame/bounded_text.h"
#include "frame/link_frame.h"
#include "frame/string_ids.h"

namespace setup_page {
namespace {

// The open-file request as the system's first version of it knew it: the
// 76 bytes that end with the template name, without the later fields.
constexpr DWORD kOpenFileRequestSize = 76;
static_assert(offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR) == kOpenFileRequestSize);

// The filter's description and pattern, ended by an empty entry.
constexpr char kProgramFilter[] = "EXE Files (*.EXE)\0*.exe\0";
constexpr char kProgramPattern[] = "*.exe";
// The chosen path, terminator included; a longer path is not taken.
constexpr size_t kBrowsePathSize = 120;
// The dialog's title, terminator included.
constexpr size_t kBrowseTitleSize = 40;

// A text read with one byte more than room: copied into buffer when it
// fits the room; false (buffer left alone) when it filled the extra byte.
bool TakeWhole(const char* whole, char* buffer, size_t room) {
  size_t length = strlen(whole);
  if (length >= room) return false;
  memcpy(buffer, whole, length + 1);
  return true;
}

}  // namespace

bool ReadComboText(HWND window, uint32_t controlId, char* buffer, size_t room) {
  room = std::min(room, kWordProcessorSize);
  buffer[0] = '\0';
  if (room == 0) return false;
  // The host cuts the text to the buffer it gets: one byte more than the
  // room tells a text that fits from a longer one.
  char whole[kWordProcessorSize + 1] = {};
  HostGetComboBoxText(window, controlId, whole, static_cast<uint32_t>(room + 1));
  whole[room] = '\0';
  return TakeWhole(whole, buffer, room);
}

bool ReadWordProcessorField(HWND window, char (&buffer)[kWordProcessorSize]) {
  buffer[0] = '\0';
  char whole[kWordProcessorSize + 1] = {};
  GetDlgItemTextA(window, IDC_WORD_PROCESSOR, whole, static_cast<int>(sizeof(whole)));
  return TakeWhole(whole, buffer, sizeof(buffer));
}

void BrowseForWordProcessor(HWND window) {
  char title[kBrowseTitleSize] = {};
  LoadStringA(link_frame::ModuleInstance(), IDS_BROWSE, title, static_cast<int>(sizeof(title)));
  char path[kBrowsePathSize] = {};
  text::Copy(path, kProgramPattern);

  OPENFILENAMEA request{};
  request.lStructSize = kOpenFileRequestSize;
  request.hwndOwner = window;
  request.hInstance = link_frame::ModuleInstance();
  request.lpstrFilter = kProgramFilter;
  request.lpstrFile = path;
  request.nMaxFile = static_cast<DWORD>(sizeof(path));
  request.lpstrTitle = title;
  request.Flags = OFN_FILEMUSTEXIST;
  if (!GetOpenFileNameA(&request)) return;
  // A path that filled the whole buffer is not a path we can trust to end.
  if (text::BoundedLength(path, sizeof(path)) >= sizeof(path)) return;
  SetDlgItemTextA(window, IDC_WORD_PROCESSOR, path);
}

}  // namespace setup_page

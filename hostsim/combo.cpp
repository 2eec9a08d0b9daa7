// Combo boxes on a link's dialog, filled from and read into plain texts.
#include "hostsim/host_state.h"

namespace hostsim {
namespace {

// Empties the box, adds every name of the list and selects the entry whose
// text equals `selected` (none when no entry does).
int WINAPI FillComboBox(HWND dialog, uint32_t controlId, const char* const* list,
                        const char* selected) {
  NoteServiceCall(kHostFillComboBoxAt, dialog, controlId, list, selected);
  HWND combo = GetDlgItem(dialog, static_cast<int>(controlId));
  if (combo == nullptr) return 0;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (; list != nullptr && *list != nullptr; ++list) {
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(*list));
  }
  LRESULT index = CB_ERR;
  if (selected != nullptr) {
    index = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(selected));
  }
  SendMessageA(combo, CB_SETCURSEL, index == CB_ERR ? static_cast<WPARAM>(-1) : index, 0);
  return 1;
}

// The selected entry's text, or the edit text of a box without a selection.
std::string CurrentText(HWND combo) {
  LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (index != CB_ERR) {
    LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, index, 0);
    if (length != CB_ERR) {
      std::vector<char> entry(static_cast<size_t>(length) + 1, '\0');
      SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(entry.data()));
      return entry.data();
    }
  }
  int length = GetWindowTextLengthA(combo);
  std::vector<char> edit(static_cast<size_t>(length) + 1, '\0');
  GetWindowTextA(combo, edit.data(), length + 1);
  return edit.data();
}

// Cut to the buffer when longer.
int WINAPI GetComboBoxText(HWND dialog, uint32_t controlId, char* buffer, uint32_t bufferSize) {
  NoteServiceCall(kHostGetComboBoxTextAt, dialog, controlId, buffer, bufferSize);
  if (buffer == nullptr || bufferSize == 0) return 0;
  buffer[0] = '\0';
  HWND combo = GetDlgItem(dialog, static_cast<int>(controlId));
  if (combo == nullptr) return 0;
  text::Copy(buffer, bufferSize, CurrentText(combo).c_str());
  return 1;
}

}  // namespace

void FillComboEntries(HostServiceTable& table) {
  table.HostFillComboBox = FillComboBox;
  table.HostGetComboBoxText = GetComboBoxText;
}

}  // namespace hostsim

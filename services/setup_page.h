// The setup page of a link service, as both modules run it: the host builds
// the page from the module's template and sends its messages to the
// module's setup page handler. The page has no OK or Cancel button of its
// own: the host's frame sends the commands IDOK and IDCANCEL and closes the
// page itself.
//
// A record offers: the common fields (ocrPackage, documentFormat,
// wordProcessor, displayIcon, isAnyWordProcessor, setupResult),
// RefreshOcrChoices(window), the room of its combo box reads
// (kComboTextSize), and SaveSetupSettings(), which stores the page's values
// where that module keeps them.
#pragma once

#include "frame/dialog_ids.h"
#include "frame/host_services.h"
#include "frame/platform.h"
#include "services/link_record.h"

namespace setup_page {

// The edit field of the word processor holds a path.
inline constexpr size_t kWordProcessorSize = 260;

// The selected text of a combo box in `room` bytes (at most 260), or "" when
// the host has none to give. False (and "") when the text is longer than
// room - 1 characters: its cut start may name another package or format.
bool ReadComboText(HWND window, uint32_t controlId, char* buffer, size_t room);
// The word processor's edit field, whole; false (and "") when it holds more
// than kWordProcessorSize - 1 characters, whose cut start names another
// program.
bool ReadWordProcessorField(HWND window, char (&buffer)[kWordProcessorSize]);

// Lets the user pick a program; its full path goes into the edit field. The
// record and the settings change only on OK.
void BrowseForWordProcessor(HWND window);

template <LinkServiceRecord Record>
void Init(Record& r, HWND window) {
  r.RefreshOcrChoices(window);
  CheckDlgButton(window, IDC_DISPLAY_ICON, r.displayIcon != 0 ? BST_CHECKED : BST_UNCHECKED);
  if (r.isAnyWordProcessor != 0) SetDlgItemTextA(window, IDC_WORD_PROCESSOR, r.wordProcessor.c_str());
  r.setupResult = kSetupOpened;
}

// The page's values into the record, then into the module's settings. A
// field whose Set failed keeps, and saves, the text it had.
template <LinkServiceRecord Record>
void Apply(Record& r, HWND window) {
  // A text too long for its field is not taken: the field keeps its text.
  char buffer[kWordProcessorSize];
  if (ReadComboText(window, IDC_OCR_PACKAGE, buffer, Record::kComboTextSize)) {
    r.ocrPackage.Set(buffer);
  }
  if (ReadComboText(window, IDC_DOCUMENT_FORMAT, buffer, Record::kComboTextSize)) {
    r.documentFormat.Set(buffer);
  }
  if (r.isAnyWordProcessor != 0 && ReadWordProcessorField(window, buffer)) {
    r.wordProcessor.Set(buffer);
  }
  r.displayIcon = static_cast<int32_t>(IsDlgButtonChecked(window, IDC_DISPLAY_ICON));
  r.SaveSetupSettings();
}

template <LinkServiceRecord Record>
INT_PTR OnCommand(Record& r, HWND window, WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case IDOK:
      Apply(r, window);
      return 1;
    case IDCANCEL:
      // Nothing is undone or written: the saved settings stay as they were.
      r.setupResult = kSetupCancelled;
      return 1;
    case IDC_BROWSE:
      BrowseForWordProcessor(window);
      return 1;
    case IDC_OCR_PACKAGE:
      if (HIWORD(wParam) == CBN_SELCHANGE) {
        char package[kWordProcessorSize];
        if (ReadComboText(window, IDC_OCR_PACKAGE, package, Record::kComboTextSize)) {
          r.ocrPackage.Set(package);
        }
        r.RefreshOcrChoices(window);
      }
      return 1;
    case IDC_OCR_SETTINGS:
      HostOcrSettingsDialog(r.ocrPackage.c_str(), 0, window, 0);
      return 1;
    default:
      return 0;
  }
}

// The dialog procedure's body: 1 for a message it handled, 0 for any other.
template <LinkServiceRecord Record>
INT_PTR Dispatch(Record* r, HWND window, UINT message, WPARAM wParam) {
  if (r == nullptr) return 0;
  switch (message) {
    case WM_INITDIALOG:
      Init(*r, window);
      return 1;
    case WM_COMMAND:
      return OnCommand(*r, window, wParam);
    default:
      return 0;
  }
}

}  // namespace setup_page

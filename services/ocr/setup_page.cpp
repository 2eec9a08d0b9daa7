// ocrrelay's setup page: the dialog procedure that the host calls with the
// page's messages, the filling of the page from the record, the taking over
// of its values on OK, and the search for a word processor program.
//
// The page has no OK or Cancel button of its own: the host's frame sends the
// commands IDOK and IDCANCEL and closes the page itself.
#include "services/ocr/link_service.h"

#include "frame/bounded_text.h"
#include "frame/dialog_ids.h"
#include "frame/host_services.h"
#include "frame/link_frame.h"
#include "frame/string_ids.h"
#include "services/format_matching.h"

// The numbers that other parts use for the same templates and controls.
static_assert(kSetupTemplateDefinition == IDD_SETUP_DEFINITION);
static_assert(kSetupTemplateAnyWordProcessor == IDD_SETUP_ANY_WORD_PROCESSOR);
static_assert(kOcrPackageComboId == IDC_OCR_PACKAGE);
static_assert(kDocumentFormatComboId == IDC_DOCUMENT_FORMAT);

namespace {

constexpr char kOcrVendorSetting[] = "OCRVendor";
constexpr char kDocumentFormatSetting[] = "DocumentFormat";
constexpr char kDisplayIconSetting[] = "DisplayIcon";
constexpr char kWordProcessorSetting[] = "WordProcessor";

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

// The text of a combo box, or "" when the host has none to give.
void ReadComboText(HWND window, uint32_t controlId, char (&buffer)[kSettingTextSize]) {
  buffer[0] = '\0';
  HostGetComboBoxText(window, controlId, buffer, sizeof(buffer));
  buffer[sizeof(buffer) - 1] = '\0';
}

// Lets the user pick a program; its full path goes into the edit field. The
// record and the host settings change only on OK.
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

}  // namespace

void LinkService::InitSetupPage(HWND window) {
  RefreshOcrChoices(window);
  CheckDlgButton(window, IDC_DISPLAY_ICON, displayIcon != 0 ? BST_CHECKED : BST_UNCHECKED);
  if (isAnyWordProcessor != 0) SetDlgItemTextA(window, IDC_WORD_PROCESSOR, wordProcessor.c_str());
  setupResult = kSetupOpened;
}

void LinkService::ApplySetupPage(HWND window) {
  char buffer[kSettingTextSize];
  ReadComboText(window, IDC_OCR_PACKAGE, buffer);
  ocrPackage.Set(buffer);
  ReadComboText(window, IDC_DOCUMENT_FORMAT, buffer);
  documentFormat.Set(buffer);
  if (isAnyWordProcessor != 0) {
    buffer[0] = '\0';
    GetDlgItemTextA(window, IDC_WORD_PROCESSOR, buffer, static_cast<int>(sizeof(buffer)));
    wordProcessor.Set(buffer);
  }
  displayIcon = static_cast<int32_t>(IsDlgButtonChecked(window, IDC_DISPLAY_ICON));

  // A field whose Set failed keeps, and writes, the text it had.
  const char* key = keyName.c_str();
  HostWriteSettingString(key, kOcrVendorSetting, ocrPackage.c_str());
  HostWriteSettingString(key, kDocumentFormatSetting, documentFormat.c_str());
  HostWriteSettingInt(key, kDisplayIconSetting, displayIcon);
  if (isAnyWordProcessor != 0) {
    HostWriteSettingString(key, kWordProcessorSetting, wordProcessor.c_str());
  }
}

namespace {

INT_PTR OnCommand(LinkService& service, HWND window, WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case IDOK:
      service.ApplySetupPage(window);
      return 1;
    case IDCANCEL:
      // Nothing is undone or written: the saved settings stay as they were.
      service.setupResult = kSetupCancelled;
      return 1;
    case IDC_BROWSE:
      BrowseForWordProcessor(window);
      return 1;
    case IDC_OCR_PACKAGE:
      if (HIWORD(wParam) == CBN_SELCHANGE) {
        char package[kSettingTextSize];
        ReadComboText(window, IDC_OCR_PACKAGE, package);
        service.ocrPackage.Set(package);
        service.RefreshOcrChoices(window);
      }
      return 1;
    case IDC_OCR_SETTINGS:
      HostOcrSettingsDialog(service.ocrPackage.c_str(), 0, window, 0);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

INT_PTR WINAPI SetupPageHandler(uint32_t, LinkService* service, HWND window, UINT message,
                                WPARAM wParam) {
  if (service == nullptr) return 0;
  switch (message) {
    case WM_INITDIALOG:
      service->InitSetupPage(window);
      return 1;
    case WM_COMMAND:
      return OnCommand(*service, window, wParam);
    default:
      return 0;
  }
}

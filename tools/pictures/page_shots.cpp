#include "tools/pictures/page_shots.h"

#include "frame/dialog_ids.h"
#include "frame/unique_handle.h"

namespace pictures {
namespace {

// How long a window is given to paint and Wine to pass its pixels on to
// the X server before its shot is asked for.
constexpr DWORD kSettleMilliseconds = 500;
// How long the script may take for one shot.
constexpr DWORD kAnswerTimeoutMilliseconds = 60000;
constexpr DWORD kPollMilliseconds = 50;
constexpr char kDroppedListSuffix[] = "-formats";

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WriteText(const std::string& path, const std::string& text) {
  UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file &&
         WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

// Dispatches messages until the file exists or the time is up.
bool WaitForFile(const std::string& path, DWORD timeoutMilliseconds) {
  for (DWORD waited = 0; waited < timeoutMilliseconds; waited += kPollMilliseconds) {
    if (FileExists(path)) return true;
    DispatchMessagesFor(kPollMilliseconds);
  }
  return FileExists(path);
}

void PaintNow(HWND window) {
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  GdiFlush();
  DispatchMessagesFor(kSettleMilliseconds);
}

RECT WindowArea(HWND window) {
  RECT area{};
  GetWindowRect(window, &area);
  return area;
}

// The page with its document format list dropped down: the list may reach
// past the page, so the shot covers both.
bool ShootDroppedFormats(HWND page, const PageShot& shot) {
  HWND formats = GetDlgItem(page, IDC_DOCUMENT_FORMAT);
  if (formats == nullptr) return false;
  SendMessageA(formats, CB_SHOWDROPDOWN, TRUE, 0);
  COMBOBOXINFO combo{};
  combo.cbSize = sizeof(combo);
  RECT area = WindowArea(page);
  if (GetComboBoxInfo(formats, &combo) && combo.hwndList != nullptr) {
    PaintNow(combo.hwndList);
    RECT list = WindowArea(combo.hwndList);
    UnionRect(&area, &area, &list);
  }
  PaintNow(page);
  bool taken = shot.shots->Take(shot.name + kDroppedListSuffix, area);
  SendMessageA(formats, CB_SHOWDROPDOWN, FALSE, 0);
  return taken;
}

}  // namespace

void DispatchMessagesFor(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  do {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMilliseconds, QS_ALLINPUT);
  } while (GetTickCount() - start < milliseconds);
}

std::string ShotRequests::Path(const std::string& name, const char* extension) const {
  std::string path = directory_;
  path += '\\';
  path += name;
  path += extension;
  return path;
}

bool ShotRequests::Take(const std::string& name, const RECT& screenRect) const {
  const std::string part = Path(name, ".part"), request = Path(name, ".rect"),
                    done = Path(name, ".done");
  DeleteFileA(done.c_str());
  std::string rect = std::to_string(screenRect.left);
  rect += ' ';
  rect += std::to_string(screenRect.top);
  rect += ' ';
  rect += std::to_string(screenRect.right - screenRect.left);
  rect += ' ';
  rect += std::to_string(screenRect.bottom - screenRect.top);
  rect += '\n';
  // Written aside and moved in whole, so the script never reads half of it.
  if (!WriteText(part, rect) || !MoveFileExA(part.c_str(), request.c_str(),
                                             MOVEFILE_REPLACE_EXISTING)) {
    printf("    cannot write %s\n", request.c_str());
    return false;
  }
  bool answered = WaitForFile(done, kAnswerTimeoutMilliseconds);
  if (!answered) printf("    no screenshot %s: ./scripts/pictures did not answer\n", name.c_str());
  DeleteFileA(done.c_str());
  DeleteFileA(request.c_str());
  return answered;
}

void WINAPI ShootSetupPage(HWND page, uint32_t, void* pageShot) {
  PageShot& shot = *static_cast<PageShot*>(pageShot);
  SetForegroundWindow(page);
  PaintNow(page);
  shot.taken = shot.shots->Take(shot.name, WindowArea(page)) && ShootDroppedFormats(page, shot);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
}

}  // namespace pictures

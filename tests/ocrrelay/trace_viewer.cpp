/*
 * Collects trace records that arrive as WM_COPYDATA messages at a hidden window and keeps their
 * texts for tests to compare. The static window procedure reaches the object through one
 * file-level pointer, so one viewer at a time can collect. Texts are stored in arrival order, and
 * lookups match whole strings, trailing newline included.
 */
#include "tests/ocrrelay/trace_viewer.h"

#include "frame/bounded_text.h"
#include "frame/trace.h"

namespace ocrtest {
namespace {
TraceViewer* current = nullptr;
}

TraceViewer::TraceViewer(const char* shortName) : key_(shortName) {
  switchSet_ = key_.SetDword(kTraceSendMessagesValue, 1);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = Proc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kTraceWindowClass;
  RegisterClassA(&windowClass);
  window_ = CreateWindowExA(0, kTraceWindowClass, "ocrrelay test viewer", WS_OVERLAPPED, 0, 0, 0,
                            0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  current = this;
}

TraceViewer::~TraceViewer() {
  // Cleared before the window goes, so a record arriving during destruction falls through to
  // DefWindowProcA instead of reaching a dying object.
  current = nullptr;
  if (window_ != nullptr) DestroyWindow(window_);
  // Windows refuses to unregister a class that still has a window, hence after DestroyWindow.
  UnregisterClassA(kTraceWindowClass, GetModuleHandleA(nullptr));
}

LRESULT CALLBACK TraceViewer::Proc(HWND window, UINT message, WPARAM word, LPARAM data) {
  if (message == WM_COPYDATA && current != nullptr) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(data);
    if (copy->cbData == sizeof(TraceRecord)) {
      const auto* record = static_cast<const TraceRecord*>(copy->lpData);
      std::string text(record->text, text::BoundedLength(record->text, sizeof(record->text)));
      if (copy->dwData == kTraceKindLine) current->lines_.push_back(text);
      if (copy->dwData == kTraceKindClose) ++current->closings_;
    }
    return TRUE;
  }
  return DefWindowProcA(window, message, word, data);
}

int TraceViewer::Find(const std::string& line, int from) const {
  for (size_t i = static_cast<size_t>(from); i < lines_.size(); ++i) {
    if (lines_[i] == line) return static_cast<int>(i);
  }
  return -1;
}

bool TraceViewer::Contains(const std::string& line) const { return Find(line) >= 0; }

std::string TraceViewer::Joined() const {
  std::string all;
  for (const std::string& line : lines_) all += line;
  return all;
}

}  // namespace ocrtest

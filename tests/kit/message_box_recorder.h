// Records every MessageBoxA call of a module and answers it from a script,
// so no box is ever shown.
#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "devkit/import_patch.h"

namespace testkit {

struct RecordedBox {
  HWND owner;
  std::string text;
  std::string caption;
  UINT style;
};

class MessageBoxRecorder {
 public:
  // Only one recorder may be active at a time.
  explicit MessageBoxRecorder(HMODULE module);
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  bool active() const { return patch_.active(); }
  // The answers of the next boxes, in order; IDOK once the script is used up.
  void Answer(int result) { answers_.push_back(result); }
  const std::vector<RecordedBox>& boxes() const { return boxes_; }
  void Clear() { boxes_.clear(); }

 private:
  static int WINAPI Record(HWND owner, LPCSTR text, LPCSTR caption, UINT style);

  std::vector<RecordedBox> boxes_;
  std::deque<int> answers_;
  devkit::ScopedImportPatch patch_;
};

}  // namespace testkit

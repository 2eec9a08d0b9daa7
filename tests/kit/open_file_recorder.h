// Records a module's GetOpenFileNameA calls and answers them from a script
// (a chosen path, or cancel), so that no dialog is ever shown.
//
//   testkit::OpenFileRecorder dialogs(module);
//   dialogs.AnswerPath("C:\\Apps\\writer.exe");
//   ... the module browses ...
//   EXPECT_EQ(dialogs.calls()[0].filters[0], "Programs");
#pragma once

#include "frame/platform.h"

#include <windows.h>
#include <commdlg.h>

#include <deque>
#include <string>
#include <vector>

#include "devkit/import_patch.h"

namespace testkit {

// The fields of the OPENFILENAMEA as the module filled them in.
struct RecordedOpenFile {
  DWORD structSize;
  HWND owner;
  std::vector<std::string> filters;  // description, pattern, description, ...
  DWORD filterIndex;
  std::string initialFile;  // lpstrFile on entry
  DWORD maxFile;
  std::string initialDir;
  std::string title;
  std::string defaultExtension;
  DWORD flags;
  bool answered;  // a path was written into lpstrFile
};

class OpenFileRecorder {
 public:
  // Only one recorder may be active at a time. CommDlgExtendedError is
  // scripted too when the module imports it.
  explicit OpenFileRecorder(HMODULE module);
  ~OpenFileRecorder();
  OpenFileRecorder(const OpenFileRecorder&) = delete;
  OpenFileRecorder& operator=(const OpenFileRecorder&) = delete;

  bool active() const { return open_.active(); }

  // The answers of the next dialogs, in order; cancel once the script is used
  // up. A path that does not fit lpstrFile is refused as the system does:
  // FALSE with FNERR_BUFFERTOOSMALL, nothing written.
  void AnswerPath(std::string path, DWORD filterIndex = 0);
  void AnswerCancel();

  const std::vector<RecordedOpenFile>& calls() const { return calls_; }

 private:
  static BOOL WINAPI Record(OPENFILENAMEA* dialog);
  static DWORD WINAPI LastError();

  struct Answer {
    bool choose;  // false: cancel
    std::string path;
    DWORD filterIndex;
  };
  std::deque<Answer> answers_;
  std::vector<RecordedOpenFile> calls_;
  DWORD lastError_ = 0;
  devkit::ScopedImportPatch open_;
  devkit::ScopedImportPatch error_;
};

// The texts of a double-null list ("a\0b\0\0"); empty for null.
std::vector<std::string> SplitDoubleNullList(const char* list);

}  // namespace testkit

/*
 * Replaces a module's open-file dialog with a static function that logs the request and plays back
 * the next queued answer. The replaced functions carry no user data, so they reach the recorder
 * through `current`, which the constructor sets and the destructor clears. Record also leaves an
 * error code in lastError_, which LastError hands out when the module asks why a dialog returned
 * FALSE.
 */
#include "tests/kit/open_file_recorder.h"

#include <cstring>

namespace testkit {
namespace {
OpenFileRecorder* current = nullptr;

std::string OrEmpty(const char* text) { return text != nullptr ? text : ""; }
}  // namespace

std::vector<std::string> SplitDoubleNullList(const char* list) {
  std::vector<std::string> texts;
  if (list == nullptr) return texts;
  while (*list != '\0') {
    texts.emplace_back(list);
    // Steps over the text and its null: in "a\0b\0\0" the pointer moves by 2 to "b", then by 2 to
    // the final null, which ends the loop.
    list += texts.back().size() + 1;
  }
  return texts;
}

OpenFileRecorder::OpenFileRecorder(HMODULE module)
    : open_(module, "comdlg32.dll", "GetOpenFileNameA", reinterpret_cast<void*>(&Record)),
      error_(module, "comdlg32.dll", "CommDlgExtendedError", reinterpret_cast<void*>(&LastError)) {
  current = this;
}

OpenFileRecorder::~OpenFileRecorder() {
  if (current == this) current = nullptr;
}

void OpenFileRecorder::AnswerPath(std::string path, DWORD filterIndex) {
  answers_.push_back({true, std::move(path), filterIndex});
}

void OpenFileRecorder::AnswerCancel() { answers_.push_back({false, "", 0}); }

BOOL WINAPI OpenFileRecorder::Record(OPENFILENAMEA* dialog) {
  OpenFileRecorder* self = current;
  if (self == nullptr || dialog == nullptr) return FALSE;
  // The request is copied before an answer is applied, because lpstrFile and nFilterIndex serve as
  // both input and output.
  RecordedOpenFile call{};
  call.structSize = dialog->lStructSize;
  call.owner = dialog->hwndOwner;
  call.filters = SplitDoubleNullList(dialog->lpstrFilter);
  call.filterIndex = dialog->nFilterIndex;
  if (dialog->lpstrFile != nullptr && dialog->nMaxFile > 0) {
    // The length is bounded by nMaxFile in case the buffer holds no null.
    call.initialFile.assign(dialog->lpstrFile, strnlen(dialog->lpstrFile, dialog->nMaxFile));
  }
  call.maxFile = dialog->nMaxFile;
  call.initialDir = OrEmpty(dialog->lpstrInitialDir);
  call.title = OrEmpty(dialog->lpstrTitle);
  call.defaultExtension = OrEmpty(dialog->lpstrDefExt);
  call.flags = dialog->Flags;

  Answer answer{false, "", 0};
  if (!self->answers_.empty()) {
    answer = self->answers_.front();
    self->answers_.pop_front();
  }
  // Zero is what a cancelled dialog reports, so an earlier dialog's error must not linger.
  self->lastError_ = 0;
  // The comparison is >= to leave room for the null: a path of 18 characters needs an nMaxFile of
  // at least 19.
  if (answer.choose &&
      (dialog->lpstrFile == nullptr || answer.path.size() >= dialog->nMaxFile)) {
    self->lastError_ = FNERR_BUFFERTOOSMALL;
    answer.choose = false;
  }
  if (answer.choose) {
    const std::string& path = answer.path;
    memcpy(dialog->lpstrFile, path.c_str(), path.size() + 1);
    size_t slash = path.find_last_of('\\');
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of('.');
    dialog->nFileOffset = static_cast<WORD>(name);
    // For C:\Apps\writer.exe the name starts at 8 and the extension at 15. Without a dot in the
    // name, as in C:\a.b\tool, the offset is that of the closing null.
    dialog->nFileExtension =
        static_cast<WORD>(dot == std::string::npos || dot < name ? path.size() : dot + 1);
    if (answer.filterIndex != 0) dialog->nFilterIndex = answer.filterIndex;
    if (dialog->lpstrFileTitle != nullptr && dialog->nMaxFileTitle > 0) {
      // Unlike the full path, a title that is too long is cut to fit, with one place kept for the
      // null.
      std::string title = path.substr(name, dialog->nMaxFileTitle - 1);
      memcpy(dialog->lpstrFileTitle, title.c_str(), title.size() + 1);
    }
    call.answered = true;
  }
  self->calls_.push_back(std::move(call));
  return answer.choose ? TRUE : FALSE;
}

DWORD WINAPI OpenFileRecorder::LastError() {
  OpenFileRecorder* self = current;
  return self != nullptr ? self->lastError_ : 0;
}

}  // namespace testkit

#include "send/send_steps.h"

#include "catalog/registry_helpers.h"
#include "frame/ansi_text.h"
#include "frame/bounded_text.h"
#include "frame/unique_handle.h"

void SendFile::NoteWritten() {
  stamp = TakeFileStamp(path);
  written = true;
}

void SendFile::FinishFailed() const {
  if (path[0] == '\0') return;
  if (written) {
    DeleteUnlessModified(path, stamp);
  } else {
    DeleteFileA(path);  // a file that does not exist is no error
  }
}

bool EndWithBackslash(char (&dir)[kSendPathSize]) {
  // "C:\表" ends in the byte 0x5C, but its last character is no backslash.
  if (ansi::EndsWith(dir, '\\', SystemLeadBytes())) return true;
  return text::Append(dir, "\\");
}

bool SystemTempDirectory(char (&dir)[kSendPathSize]) {
  dir[0] = '\0';
  const DWORD length = GetTempPathA(sizeof(dir), dir);
  if (length == 0 || length >= sizeof(dir)) return false;
  return EndWithBackslash(dir);
}

bool MakeAndRemoveNewFile(const char* path) {
  UniqueFile created(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!created) return false;
  created.reset();
  DeleteFileA(path);
  return true;
}

bool WordProcessorCommandLine(const char* program, const char* file,
                              char (&out)[kCommandLineSize]) {
  return BuildCommandLine(program, FileExists(program) != 0, file, out, sizeof(out));
}

namespace {

// A text's own copy (null counts as ""); get() is null when there was no
// memory for it.
class TextCopy {
 public:
  explicit TextCopy(const char* text) {
    if (text == nullptr) text = "";
    const size_t size = strlen(text) + 1;
    copy_.reset(new (std::nothrow) char[size]);
    if (copy_) memcpy(copy_.get(), text, size);
  }
  const char* get() const { return copy_.get(); }

 private:
  std::unique_ptr<char[]> copy_;
};

}  // namespace

int RunOcrOnCopies(const char* ocrPackage, ItemRef* items, uint32_t count, const char* path,
                   const char* documentFormat) {
  const TextCopy package(ocrPackage);
  const TextCopy format(documentFormat);
  const TextCopy target(path);
  // Without the copies the OCR is not run: it fails as a failed OCR does.
  if (!package.get() || !format.get() || !target.get()) return 0;
  return HostRunOcr(package.get(), items, count, target.get(), format.get());
}

int DispatchWaitingMessages() {
  int dispatched = 0;
  MSG message;
  while (dispatched < kMaxWaitingMessages && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
    ++dispatched;
  }
  return dispatched;
}

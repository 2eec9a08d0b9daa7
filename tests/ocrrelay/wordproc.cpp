// A word processor for the tracker's tests:
//   ocrrelay_wordproc.exe EVENT FILE MODE
// It sets EVENT.ready once it runs (in mode "hold" after it opened FILE
// without sharing), waits at most 30 seconds for EVENT, then in mode "save"
// writes into FILE and moves its modification time an hour ahead, and exits.
// Mode "keep" leaves the file as it is.
#include <windows.h>

#include <cstring>
#include <string>

namespace {

void Save(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SetFilePointer(file, 0, nullptr, FILE_END);
  const char edit[] = "edited\r\n";
  DWORD written = 0;
  WriteFile(file, edit, sizeof(edit) - 1, &written, nullptr);
  // A save within the second of the OCR would keep the stamp in seconds.
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER later{{now.dwLowDateTime, now.dwHighDateTime}};
  later.QuadPart += 3600ull * 10000000ull;
  FILETIME stamp{later.LowPart, later.HighPart};
  SetFileTime(file, nullptr, nullptr, &stamp);
  CloseHandle(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const char* mode = argv[3];
  HANDLE held = INVALID_HANDLE_VALUE;
  if (strcmp(mode, "hold") == 0) {
    held = CreateFileA(argv[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, argv[1]);
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, (std::string(argv[1]) + ".ready").c_str());
  SetEvent(ready);
  WaitForSingleObject(go, 30000);
  if (strcmp(mode, "save") == 0) Save(argv[2]);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  CloseHandle(ready);
  CloseHandle(go);
  return 0;
}

// A tiny program for the process tests: it waits until the named event is
// set (at most 30 seconds), then exits with the code given (default 0).
#include "frame/platform.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, argv[1]);
  if (event == nullptr) return 3;
  DWORD waited = WaitForSingleObject(event, 30000);
  CloseHandle(event);
  if (waited != WAIT_OBJECT_0) return 4;
  return argc > 2 ? atoi(argv[2]) : 0;
}

// A module that only carries a version block: the trace tests open the trace
// channel with its instance handle, as a link module does with its own.
#include "frame/platform.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

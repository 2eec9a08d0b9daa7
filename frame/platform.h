// Common system and library headers, then a ban on the unbounded string
// calls: every fixed buffer in the modules is written by a call that knows
// its size (see bounded_text.h). Include this before any other header.
#pragma once

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#pragma GCC poison strcpy strcat sprintf vsprintf lstrcpyA lstrcpynA lstrcatA wsprintfA wvsprintfA

// The ban on the unbounded string calls: every fixed buffer is written by a
// call that knows its size (see bounded_text.h). The system headers use some
// of these names themselves, so this comes after every other header: last in
// platform.h, and last in the sources that build without the system headers.
#pragma once

#pragma GCC poison strcpy strcat sprintf vsprintf lstrcpyA lstrcpynA lstrcatA wsprintfA wvsprintfA

// The time of a file's last modification, as both modules compare it to
// tell whether the word processor saved into its temporary file.
#pragma once

#include "frame/platform.h"

// Seconds since 1970 from the run-time library's _stat; 0 when that fails.
int32_t FileModifiedTime(const char* path);

// Whether the word processor changed a file since `stamp` was taken from it:
// it exists and its time differs. A file that is gone counts as not
// modified (there is nothing left to keep). Both modules decide with it
// before they delete a temporary file.
bool FileModifiedSince(const char* path, int32_t stamp);

// The time of a file's last modification, as both modules compare it to
// tell whether the word processor saved into its temporary file.
#pragma once

#include "frame/platform.h"

// Seconds since 1970 from the run-time library's _stat; 0 when that fails.
int32_t FileModifiedTime(const char* path);

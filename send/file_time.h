// What both modules know of a temporary file they handed to a word
// processor, and the one rule by which they decide, once the word processor
// has ended, whether the file goes: an edit is never deleted.
#pragma once

#include "frame/platform.h"

// Seconds since 1970 from the run-time library's _stat; 0 when that fails.
int32_t FileModifiedTime(const char* path);

// The file as it was when it was handed over: its last-write time at full
// precision, its size and a hash of its content. A save within the same
// second, on a volume with two-second times, or one that keeps the size,
// still changes one of them.
struct FileStamp {
  bool taken = false;  // the file could be read when the stamp was taken
  uint64_t lastWrite = 0;
  uint64_t size = 0;
  uint64_t contentHash = 0;
};

// Content past this many bytes is not hashed (OCR output is far smaller);
// the size and time still count.
inline constexpr uint64_t kHashedContentLimit = 64ull << 20;

// Time, size and content from one open of the file; the content is read in
// pieces and hashed with XXH3 (send/content_hash.h).
FileStamp TakeFileStamp(const char* path);

// The stamp's last-write time as FileModifiedTime gives it (seconds since
// 1970), without a second look at the file; 0 when the time was not read.
int32_t ModifiedSeconds(const FileStamp& stamp);

// What became of a finished file.
enum class FileFate {
  kDeleted,         // it was not modified and is gone now
  kKeptAsModified,  // the user's edit stays
  kInUse,           // another process still holds it: try again later
  kNotDeleted,      // the deletion failed otherwise (already gone, say)
};
// Deletes the file unless the word processor may have changed it: it
// cannot be read, no stamp could be taken of it, or its time, size or
// content differs (kept when in doubt). A file that is gone counts as not
// modified: there is nothing left to keep. A file that
// another process holds so that it can be neither read nor deleted is in
// use, not modified: its record waits and tries again.
FileFate DeleteUnlessModified(const char* path, const FileStamp& stamp);

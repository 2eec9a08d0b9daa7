#include "services/file_time.h"

#include <sys/stat.h>

int32_t FileModifiedTime(const char* path) {
  if (path == nullptr) return 0;
  struct _stat status;
  if (_stat(path, &status) != 0) return 0;
  return static_cast<int32_t>(status.st_mtime);
}

bool FileModifiedSince(const char* path, int32_t stamp) {
  if (path == nullptr || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return false;
  return FileModifiedTime(path) != stamp;
}

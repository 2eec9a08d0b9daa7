#include "send/file_time.h"

#include <sys/stat.h>

#include "frame/unique_handle.h"
#include "send/content_hash.h"

namespace {

// The content is read and hashed in pieces of this size: each piece is
// hashed while the cache still holds it, and the buffer is small enough to
// come from the heap's own free blocks. Both make a stamp of a large file
// about as quick as a bare read of it into a buffer of its size (a mapping
// is slower under the page faults of its views, and a larger piece slower
// to allocate).
constexpr DWORD kReadPiece = 64 * 1024;
// 100-nanosecond intervals from 1601 to 1970.
constexpr uint64_t kFileTimeOf1970 = 116444736000000000ull;
constexpr uint64_t kFileTimePerSecond = 10000000ull;

uint64_t Join(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

UniqueFile OpenToRead(const char* path) {
  // The word processor may still have it open, for writing too.
  return UniqueFile(CreateFileA(path, GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool HashRead(HANDLE file, uint64_t size, ContentHash& hash) {
  if (size == 0) return true;
  // The handle is new: its position is the file's start.
  std::unique_ptr<unsigned char[]> piece(
      new (std::nothrow) unsigned char[std::min<uint64_t>(size, kReadPiece)]);
  if (!piece) return false;
  for (uint64_t left = size; left > 0;) {
    DWORD want = static_cast<DWORD>(std::min<uint64_t>(left, kReadPiece));
    DWORD got = 0;
    if (!ReadFile(file, piece.get(), want, &got, nullptr) || got != want) return false;
    hash.Update(piece.get(), got);
    left -= got;
  }
  return true;
}

// The hash of the file's first kHashedContentLimit bytes, of its `size`.
bool HashContent(HANDLE file, uint64_t size, uint64_t& digest) {
  ContentHash hash;
  if (!HashRead(file, std::min(size, kHashedContentLimit), hash)) return false;
  digest = hash.Digest();
  return true;
}

// The file's last-write time and size, from its open handle.
bool ReadTimeAndSize(HANDLE file, FileStamp& stamp) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return false;
  stamp.lastWrite = Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
  stamp.size = Join(info.nFileSizeHigh, info.nFileSizeLow);
  return true;
}

}  // namespace

int32_t FileModifiedTime(const char* path) {
  if (path == nullptr) return 0;
  struct _stat status;
  if (_stat(path, &status) != 0) return 0;
  return static_cast<int32_t>(status.st_mtime);
}

int32_t ModifiedSeconds(const FileStamp& stamp) {
  if (stamp.lastWrite < kFileTimeOf1970) return 0;
  return static_cast<int32_t>((stamp.lastWrite - kFileTimeOf1970) / kFileTimePerSecond);
}

FileStamp TakeFileStamp(const char* path) {
  FileStamp stamp;
  if (path == nullptr) return stamp;
  UniqueFile file = OpenToRead(path);
  if (!file || !ReadTimeAndSize(file.get(), stamp)) return stamp;
  stamp.taken = HashContent(file.get(), stamp.size, stamp.contentHash);
  return stamp;
}

namespace {

bool HeldByAnotherProcess(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// How the file compares with its stamp now.
enum class Look { kGone, kInUse, kChanged, kSame };

// One open of the file: a time or size that differs decides without the
// content, which is hashed only when both are as they were.
Look LookAt(const char* path, const FileStamp& stamp) {
  if (path == nullptr || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return Look::kGone;
  SetLastError(ERROR_SUCCESS);
  UniqueFile file = OpenToRead(path);
  if (!file) return HeldByAnotherProcess(GetLastError()) ? Look::kInUse : Look::kChanged;
  FileStamp now;
  if (!ReadTimeAndSize(file.get(), now) || !stamp.taken) return Look::kChanged;
  if (now.lastWrite != stamp.lastWrite || now.size != stamp.size) return Look::kChanged;
  uint64_t hash = 0;
  if (!HashContent(file.get(), now.size, hash)) return Look::kChanged;
  return hash == stamp.contentHash ? Look::kSame : Look::kChanged;
}

}  // namespace

FileFate DeleteUnlessModified(const char* path, const FileStamp& stamp) {
  switch (LookAt(path, stamp)) {
    case Look::kGone:
      return FileFate::kNotDeleted;
    case Look::kInUse:
      return FileFate::kInUse;
    case Look::kChanged:
      return FileFate::kKeptAsModified;
    case Look::kSame:
      break;
  }
  if (DeleteFileA(path)) return FileFate::kDeleted;
  return HeldByAnotherProcess(GetLastError()) ? FileFate::kInUse : FileFate::kNotDeleted;
}

#include "send/file_time.h"

#include <sys/stat.h>

#include "frame/unique_handle.h"

namespace {

constexpr DWORD kReadPiece = 64 * 1024;

uint64_t Join(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

UniqueFile OpenToRead(const char* path) {
  // The word processor may still have it open, for writing too.
  return UniqueFile(CreateFileA(path, GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool HashContent(HANDLE file, uint64_t size, uint64_t& hash) {
  std::unique_ptr<unsigned char[]> piece(new (std::nothrow) unsigned char[kReadPiece]);
  if (!piece) return false;
  hash = kContentHashStart;
  uint64_t left = std::min(size, kHashedContentLimit);
  while (left > 0) {
    DWORD want = static_cast<DWORD>(std::min<uint64_t>(left, kReadPiece));
    DWORD got = 0;
    if (!ReadFile(file, piece.get(), want, &got, nullptr) || got != want) return false;
    hash = ContinueContentHash(hash, piece.get(), got);
    left -= got;
  }
  return true;
}

}  // namespace

int32_t FileModifiedTime(const char* path) {
  if (path == nullptr) return 0;
  struct _stat status;
  if (_stat(path, &status) != 0) return 0;
  return static_cast<int32_t>(status.st_mtime);
}

uint64_t ContinueContentHash(uint64_t hash, const unsigned char* bytes, size_t size) {
  constexpr uint64_t kPrime = 0x100000001b3ull;
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= kPrime;
  }
  return hash;
}

FileStamp TakeFileStamp(const char* path) {
  FileStamp stamp;
  if (path == nullptr) return stamp;
  UniqueFile file = OpenToRead(path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !GetFileInformationByHandle(file.get(), &info)) return stamp;
  stamp.lastWrite = Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
  stamp.size = Join(info.nFileSizeHigh, info.nFileSizeLow);
  stamp.taken = HashContent(file.get(), stamp.size, stamp.contentHash);
  return stamp;
}

namespace {

bool HeldByAnotherProcess(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// How the file compares with its stamp now.
enum class Look { kGone, kInUse, kChanged, kSame };

Look LookAt(const char* path, const FileStamp& stamp) {
  if (path == nullptr || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return Look::kGone;
  SetLastError(ERROR_SUCCESS);
  FileStamp now = TakeFileStamp(path);
  if (!now.taken) return HeldByAnotherProcess(GetLastError()) ? Look::kInUse : Look::kChanged;
  if (!stamp.taken) return Look::kChanged;
  bool same = now.lastWrite == stamp.lastWrite && now.size == stamp.size &&
              now.contentHash == stamp.contentHash;
  return same ? Look::kSame : Look::kChanged;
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

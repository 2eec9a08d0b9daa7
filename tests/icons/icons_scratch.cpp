/*
 * Creates a directory or a registry key in a constructor and removes it in the destructor, so a
 * test's state lasts as long as the owning object. Write, Copy and AddDirectory turn a name into a
 * path below the directory and return that path even when the system call fails, so a caller
 * learns of a failure only by looking at the file. ScratchKey's Set and Get report failure as
 * false. BmpBytes builds its image in memory, ready to be passed to Write.
 */
#include "tests/icons/icons_scratch.h"

#include <atomic>

#include "tests/kit/registry_fixture.h"

namespace icons_test {

namespace {

void DeleteTree(const std::string& directory) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((directory + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      // Recursing into ".." would climb out and delete the parent's files; continue still runs the
      // FindNextFileA condition.
      if (name == "." || name == "..") continue;
      std::string path = directory + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteTree(path);
      } else {
        // DeleteFileA refuses a read-only file, so the attribute goes first.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(directory.c_str());
}

}  // namespace

ScratchDir::ScratchDir() {
  // The counter separates directories within one process, the process id those of concurrent runs.
  static std::atomic<int> serial{0};
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof(temp), temp);
  std::string base = temp;
  if (!base.empty() && base.back() == '\\') base.pop_back();
  path_ =
      base + "\\icons-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(serial++);
  CreateDirectoryA(path_.c_str(), nullptr);
}

ScratchDir::~ScratchDir() { DeleteTree(path_); }

std::string ScratchDir::Write(const std::string& name,
                              const std::vector<unsigned char>& bytes) const {
  std::string path = Path(name);
  FILE* file = fopen(path.c_str(), "wb");
  if (file) {
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
  }
  return path;
}

std::string ScratchDir::Copy(const std::string& name, const std::string& from) const {
  std::string path = Path(name);
  CopyFileA(from.c_str(), path.c_str(), FALSE);
  return path;
}

std::string ScratchDir::AddDirectory(const std::string& name) const {
  std::string path = Path(name);
  CreateDirectoryA(path.c_str(), nullptr);
  return path;
}

ScratchKey::ScratchKey(std::string keyPath) : keyPath_(std::move(keyPath)) {
  // Clears what an interrupted run may have left under the same path.
  testkit::DeleteKeyTree(HKEY_LOCAL_MACHINE, keyPath_);
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) == ERROR_SUCCESS) {
    RegCloseKey(key);
  }
}

ScratchKey::~ScratchKey() { testkit::DeleteKeyTree(HKEY_LOCAL_MACHINE, keyPath_); }

bool ScratchKey::Set(const char* name, const char* text) const {
  return RegSetKeyValueA(HKEY_LOCAL_MACHINE, keyPath_.c_str(), name, REG_SZ, text,
                         static_cast<DWORD>(strlen(text) + 1)) == ERROR_SUCCESS;
}

bool ScratchKey::Get(const char* name, std::string* text) const {
  char buffer[512] = {};
  DWORD size = sizeof(buffer) - 1;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, keyPath_.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer,
                   &size) != ERROR_SUCCESS) {
    return false;
  }
  *text = buffer;
  return true;
}

bool ProfileEntry(const std::string& file, const char* section, const char* key,
                  std::string* text) {
  char buffer[512] = {};
  // The default marks an absent entry, so an empty one still returns true.
  GetPrivateProfileStringA(section, key, "\x01", buffer, sizeof(buffer), file.c_str());
  if (strcmp(buffer, "\x01") == 0) return false;
  *text = buffer;
  return true;
}

std::vector<unsigned char> BmpBytes(uint32_t infoSize, size_t bitsBytes) {
  // The size field needs four bytes even when infoSize is smaller: infoSize 0 still gives 14 + 4 +
  // 64 = 82 bytes.
  size_t total = 14 + std::max<size_t>(infoSize, 4) + bitsBytes;
  std::vector<unsigned char> bytes(total, 0);
  auto put32 = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, static_cast<uint32_t>(total));
  put32(10, 14 + infoSize);
  put32(14, infoSize);
  for (size_t i = 14 + 4; i < total; ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  return bytes;
}

}  // namespace icons_test

/*
 * Puts real directories, registry keys, profile entries and a PATH value in place for tests and
 * takes them back when the owning object ends. For keys, profile files and PATH the constructor
 * notes the earlier state before anything is changed, because that record decides what the
 * destructor deletes or restores. Adding methods create missing levels on the way down, while a
 * directory tree is removed from its leaves up. Cleanup ignores the results of its system calls,
 * so a failure there leaves remains behind silently.
 */
#include "tests/catalog/catalog_scratch.h"

#include "tests/kit/registry_fixture.h"

namespace catalog_test {

namespace {

// Works depth first, because RemoveDirectoryA only takes an empty directory. A path that cannot be
// listed goes straight to that last call.
void DeleteTree(const std::string& path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      // In a do-while, continue still evaluates the condition, so the search moves on. Recursing
      // into these two entries would revisit this directory or climb into its parent.
      if (name == "." || name == "..") continue;
      std::string child = path + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteTree(child);
      } else {
        // DeleteFileA refuses a read-only file, so the attribute is cleared first.
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(child.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(path.c_str());
}

void MakeDirectories(const std::string& path) {
  // Index 3 lies past the root of a drive path: for "C:\a\b" the first hit is index 4, which
  // creates "C:\a", and the call after the loop creates the whole path. Levels that already exist
  // just make the call fail.
  for (size_t pos = path.find('\\', 3); pos != std::string::npos; pos = path.find('\\', pos + 1)) {
    CreateDirectoryA(path.substr(0, pos).c_str(), nullptr);
  }
  CreateDirectoryA(path.c_str(), nullptr);
}

}  // namespace

std::string UniqueName(const char* prefix) {
  // The process id separates test processes and the counter separates calls: prefix "dlc" in
  // process 812 gives "dlc812_1", then "dlc812_2".
  static unsigned counter = 0;
  return std::string(prefix) + std::to_string(GetCurrentProcessId()) + "_" +
         std::to_string(++counter);
}

ScratchDir::ScratchDir() {
  char temp[MAX_PATH];
  DWORD length = GetTempPathA(sizeof(temp), temp);
  std::string base(temp, length);
  if (!base.empty() && base.back() == '\\') base.pop_back();
  path_ = base + "\\" + UniqueName("dlc");
  MakeDirectories(path_);
}

ScratchDir::~ScratchDir() { DeleteTree(path_); }

std::string ScratchDir::Path(const std::string& relative) const { return path_ + "\\" + relative; }

std::string ScratchDir::AddFile(const std::string& relative) const {
  std::string full = Path(relative);
  size_t slash = full.rfind('\\');
  MakeDirectories(full.substr(0, slash));
  HANDLE file = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return full;
}

std::string ScratchDir::AddDirectory(const std::string& relative) const {
  std::string full = Path(relative);
  MakeDirectories(full);
  return full;
}

ScratchKey::ScratchKey(HKEY root, std::string keyPath) : root_(root), keyPath_(std::move(keyPath)) {
  // The first missing key of the path is ours to delete; a key left over by an
  // interrupted run is removed first.
  removeAtEnd_ = keyPath_;
  // Must run before AddSubkey creates the whole path. With only "Software" present, "Software\A\B"
  // records "Software\A"; with every parent present the full path stays recorded.
  for (size_t pos = keyPath_.find('\\'); pos != std::string::npos;
       pos = keyPath_.find('\\', pos + 1)) {
    std::string prefix = keyPath_.substr(0, pos);
    if (!testkit::KeyExists(root_, prefix)) {
      removeAtEnd_ = prefix;
      break;
    }
  }
  testkit::DeleteKeyTree(root_, keyPath_);
  AddSubkey("");
}

ScratchKey::~ScratchKey() { testkit::DeleteKeyTree(root_, removeAtEnd_); }

bool ScratchKey::AddSubkey(const std::string& subkey) const {
  std::string path = subkey.empty() ? keyPath_ : keyPath_ + "\\" + subkey;
  HKEY key = nullptr;
  if (RegCreateKeyExA(root_, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

bool ScratchKey::Set(const std::string& subkey, const std::string& valueName,
                     const std::string& text) const {
  std::string path = subkey.empty() ? keyPath_ : keyPath_ + "\\" + subkey;
  HKEY key = nullptr;
  if (RegCreateKeyExA(root_, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  bool ok =
      RegSetValueExA(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

ScratchProfile::ScratchProfile(std::string fileName, std::string fullPath)
    : fileName_(std::move(fileName)), fullPath_(std::move(fullPath)) {
  // Taken before the first Set, since writing an entry creates the file.
  existed_ = GetFileAttributesA(fullPath_.c_str()) != INVALID_FILE_ATTRIBUTES;
}

ScratchProfile::~ScratchProfile() {
  for (const std::string& section : sections_) {
    WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, fileName_.c_str());
  }
  if (!existed_) {
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, fileName_.c_str());  // flush
    DeleteFileA(fullPath_.c_str());
  }
}

bool ScratchProfile::Set(const std::string& section, const std::string& key,
                         const std::string& value) {
  if (std::find(sections_.begin(), sections_.end(), section) == sections_.end()) {
    sections_.push_back(section);
  }
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                                    fileName_.c_str()) != 0;
}

std::string WindowsDirectoryFile(const char* fileName) {
  char windows[MAX_PATH];
  UINT length = GetWindowsDirectoryA(windows, sizeof(windows));
  return std::string(windows, length) + "\\" + fileName;
}

ScopedSearchPath::ScopedSearchPath(const std::string& directory) {
  char old[32768];
  DWORD length = GetEnvironmentVariableA("PATH", old, sizeof(old));
  // A result of 0 means unset or empty, and one at or above the buffer size means the text was not
  // copied.
  hadPath_ = length > 0 && length < sizeof(old);
  if (hadPath_) oldPath_.assign(old, length);
  std::string path = directory + (hadPath_ ? ";" + oldPath_ : "");
  SetEnvironmentVariableA("PATH", path.c_str());
}

ScopedSearchPath::~ScopedSearchPath() {
  SetEnvironmentVariableA("PATH", hadPath_ ? oldPath_.c_str() : nullptr);
}

std::string ExpandTokens(const std::string& text,
                         const std::vector<std::pair<std::string, std::string>>& tokens) {
  std::string out;
  // One pass from left to right: an inserted value is not scanned again, and the earliest table
  // entry wins at a position. Tokens must not be empty, since an empty one matches without moving
  // pos.
  for (size_t pos = 0; pos < text.size();) {
    bool replaced = false;
    for (const auto& [token, value] : tokens) {
      if (text.compare(pos, token.size(), token) == 0) {
        out += value;
        pos += token.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[pos++];
  }
  return out;
}

std::string ShortPathOf(const std::string& path) {
  char shortForm[MAX_PATH];
  DWORD length = GetShortPathNameA(path.c_str(), shortForm, sizeof(shortForm));
  // A length at or above the buffer size is the room required, not a result.
  if (length == 0 || length >= sizeof(shortForm)) return "";
  return std::string(shortForm, length);
}

}  // namespace catalog_test

#include "devkit/scratch_files.h"

#include "devkit/path_text.h"

#include <atomic>

#include "frame/unique_handle.h"

namespace devkit {
namespace {

void DeleteTree(const std::string& path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      std::string child = path + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteTree(child);
      } else {
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(child.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(path.c_str());
}

void CreateParents(const std::string& path) {
  for (size_t pos = NextBackslash(path, 3); pos != std::string::npos;
       pos = NextBackslash(path, pos + 1)) {
    CreateDirectoryA(path.substr(0, pos).c_str(), nullptr);
  }
}

// Distinguishes a missing entry from an empty one.
constexpr char kMissing[] = "\x01missing\x01";

bool SectionExists(const std::string& section) {
  char buffer[4] = {};
  // A present but empty section reads as empty too; counted as missing.
  return GetProfileSectionA(section.c_str(), buffer, sizeof(buffer)) > 0;
}

// Where the profile functions keep a file named fileName.
std::string ProfileFileOnDisk(const std::string& fileName) {
  if (fileName.find_first_of("\\/:") != std::string::npos) return fileName;
  char windows[MAX_PATH] = {};
  UINT length = GetWindowsDirectoryA(windows, sizeof(windows));
  if (length == 0 || length >= sizeof(windows)) return fileName;
  return std::string(windows, length) + "\\" + fileName;
}

}  // namespace

std::string UniqueName(const std::string& prefix) {
  static std::atomic<unsigned> counter{0};
  return prefix + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
}

ScratchDirectory::ScratchDirectory() : ScratchDirectory(std::string()) {}

ScratchDirectory::ScratchDirectory(const std::string& nameTail) {
  char temp[MAX_PATH] = {};
  DWORD length = GetTempPathA(sizeof(temp), temp);
  if (length == 0 || length >= sizeof(temp)) return;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = std::string(temp) + UniqueName("dltest-") + nameTail;
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
  }
}

ScratchDirectory::~ScratchDirectory() {
  if (valid()) DeleteTree(path_);
}

std::string ScratchDirectory::Path(const std::string& relative) const {
  return path_ + "\\" + relative;
}

std::string ScratchDirectory::WriteFile(const std::string& relative,
                                        const std::string& contents) const {
  return WriteFile(relative, std::vector<unsigned char>(contents.begin(), contents.end()));
}

std::string ScratchDirectory::WriteFile(const std::string& relative,
                                        const std::vector<unsigned char>& bytes) const {
  std::string path = Path(relative);
  CreateParents(path);
  UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return "";
  DWORD written = 0;
  BOOL ok = ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                        nullptr);
  return ok && written == bytes.size() ? path : "";
}

std::string ScratchDirectory::Copy(const std::string& relative, const std::string& source) const {
  std::string path = Path(relative);
  CreateParents(path);
  return CopyFileA(source.c_str(), path.c_str(), FALSE) ? path : "";
}

std::string ScratchDirectory::AddDirectory(const std::string& relative) const {
  std::string path = Path(relative);
  CreateParents(path);
  CreateDirectoryA(path.c_str(), nullptr);
  return path;
}

namespace {

void FlushProfileCache(const std::string& file) {
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());
}

}  // namespace

ScopedWindowsProfileFile::ScopedWindowsProfileFile(const std::string& fileName)
    : fileName_(fileName) {
  char windows[MAX_PATH] = {};
  UINT length = GetWindowsDirectoryA(windows, sizeof(windows));
  if (length == 0 || length >= sizeof(windows)) return;
  path_ = std::string(windows) + "\\" + fileName_;
  FlushProfileCache(fileName_);
  original_ = FileContents(path_);
  DeleteFileA(path_.c_str());
}

ScopedWindowsProfileFile::~ScopedWindowsProfileFile() {
  if (path_.empty()) return;
  FlushProfileCache(fileName_);
  DeleteFileA(path_.c_str());
  if (original_) ReplaceFileContents(path_, *original_);
}

ScratchProfileFile::ScratchProfileFile(const ScratchDirectory& directory, const std::string& name)
    : path_(directory.Path(name)) {}

ScratchProfileFile::~ScratchProfileFile() {
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
  DeleteFileA(path_.c_str());
}

bool ScratchProfileFile::Set(const std::string& section, const std::string& key,
                             const std::string& value) const {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path_.c_str()) !=
         FALSE;
}

ScratchProfileSections::ScratchProfileSections(std::string fileName)
    : fileName_(std::move(fileName)),
      fullPath_(ProfileFileOnDisk(fileName_)),
      existed_(GetFileAttributesA(fullPath_.c_str()) != INVALID_FILE_ATTRIBUTES) {}

ScratchProfileSections::~ScratchProfileSections() {
  for (const std::string& section : sections_) {
    WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, fileName_.c_str());
  }
  if (!existed_) {
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, fileName_.c_str());  // flush
    DeleteFileA(fullPath_.c_str());
  }
}

bool ScratchProfileSections::Set(const std::string& section, const std::string& key,
                                 const std::string& value) {
  if (std::find(sections_.begin(), sections_.end(), section) == sections_.end()) {
    sections_.push_back(section);
  }
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                                    fileName_.c_str()) != FALSE;
}

std::optional<std::string> ReadProfileEntry(const std::string& file, const std::string& section,
                                            const std::string& key) {
  std::vector<char> buffer(4096);
  GetPrivateProfileStringA(section.c_str(), key.c_str(), kMissing, buffer.data(),
                           static_cast<DWORD>(buffer.size()), file.c_str());
  std::string value = buffer.data();
  if (value == kMissing) return std::nullopt;
  return value;
}

ScopedWinIniEntry::ScopedWinIniEntry(std::string section, std::string key)
    : section_(std::move(section)),
      key_(std::move(key)),
      original_(ReadProfileEntry("win.ini", section_, key_)),
      sectionExisted_(SectionExists(section_)) {}

ScopedWinIniEntry::~ScopedWinIniEntry() {
  if (original_) {
    WriteProfileStringA(section_.c_str(), key_.c_str(), original_->c_str());
  } else if (!sectionExisted_) {
    WriteProfileStringA(section_.c_str(), nullptr, nullptr);
  } else {
    Delete();
  }
}

bool ScopedWinIniEntry::Set(const std::string& value) const {
  return WriteProfileStringA(section_.c_str(), key_.c_str(), value.c_str()) != FALSE;
}

bool ScopedWinIniEntry::Delete() const {
  return WriteProfileStringA(section_.c_str(), key_.c_str(), nullptr) != FALSE;
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name) : name_(std::move(name)) {
  if (const char* value = getenv(name_.c_str())) original_ = value;
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  if (original_ && !original_->empty()) {
    Set(*original_);
  } else if (original_) {
    SetEmpty();
  } else {
    Remove();
  }
}

bool ScopedEnvironmentVariable::Set(const std::string& value) const {
  return _putenv((name_ + "=" + value).c_str()) == 0;
}

bool ScopedEnvironmentVariable::Remove() const { return _putenv((name_ + "=").c_str()) == 0; }

bool ScopedEnvironmentVariable::SetEmpty() const {
  // _putenv takes "NAME=" as a removal: the system's block gets the empty
  // value, and the library's copy is taken from that block again, which
  // any _putenv does.
  if (!SetEnvironmentVariableA(name_.c_str(), "")) return false;
  _putenv("DLTEST_ENVIRONMENT_REFRESH=1");
  _putenv("DLTEST_ENVIRONMENT_REFRESH=");
  const char* value = getenv(name_.c_str());
  return value != nullptr && value[0] == '\0';
}

ScopedSearchPath::ScopedSearchPath(const std::string& directory) {
  std::vector<char> old(32768);
  DWORD length = GetEnvironmentVariableA("PATH", old.data(), static_cast<DWORD>(old.size()));
  hadPath_ = length > 0 && length < old.size();
  if (hadPath_) oldPath_.assign(old.data(), length);
  std::string path = directory + (hadPath_ ? ";" + oldPath_ : "");
  SetEnvironmentVariableA("PATH", path.c_str());
}

ScopedSearchPath::~ScopedSearchPath() {
  SetEnvironmentVariableA("PATH", hadPath_ ? oldPath_.c_str() : nullptr);
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& directory) {
  char old[MAX_PATH] = {};
  DWORD length = GetCurrentDirectoryA(sizeof(old), old);
  if (length == 0 || length >= sizeof(old)) return;
  oldDirectory_.assign(old, length);
  valid_ = SetCurrentDirectoryA(directory.c_str()) != FALSE;
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
  if (valid_) SetCurrentDirectoryA(oldDirectory_.c_str());
}

std::string ShortPathOf(const std::string& path) {
  char shortForm[MAX_PATH];
  DWORD length = GetShortPathNameA(path.c_str(), shortForm, sizeof(shortForm));
  if (length == 0 || length >= sizeof(shortForm)) return "";
  return std::string(shortForm, length);
}

bool PathExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> NamesMatching(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do names.push_back(found.cFileName);
  while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

std::optional<std::string> FileContents(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof(chunk), file)) > 0;) bytes.append(chunk, n);
  fclose(file);
  return bytes;
}

bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && written;
}

}  // namespace devkit

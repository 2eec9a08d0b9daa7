/*
 * Gives a test its own directory, profile file and win.ini entry, and removes or restores them in
 * the destructors. ScratchDirectory comes first: ScratchProfileFile copies a path out of it, and
 * files written through it disappear with the tree. ScopedWinIniEntry takes its snapshot in the
 * constructor, so it must be made before the test touches the entry. Failures are reported through
 * valid(), an empty path or false, never by an exception of this code's own.
 */
#include "tests/kit/scratch_files.h"

#include <vector>

namespace testkit {
namespace {

void DeleteTree(const std::string& path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // The continue below still runs FindNextFileA, since in a do-while it jumps to the
      // condition. Without skipping "." the recursion would enter the same directory again.
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      std::string child = path + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteTree(child);
      } else {
        // DeleteFileA refuses read-only files, so the attributes are reset first.
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(child.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(path.c_str());
}

void CreateParents(const std::string& path) {
  // Starting at 3 skips the backslash of a drive root. For C:\t\a\f.txt it creates C:\t and
  // C:\t\a; a directory that exists already just makes the call fail, which is ignored.
  for (size_t pos = path.find('\\', 3); pos != std::string::npos; pos = path.find('\\', pos + 1)) {
    CreateDirectoryA(path.substr(0, pos).c_str(), nullptr);
  }
}

// Distinguishes a missing entry from an empty one.
constexpr char kMissing[] = "\x01missing\x01";

// The marker is passed as the default, so getting it back means there is no such entry, while ""
// is an entry with no text.
std::optional<std::string> ReadWinIni(const std::string& section, const std::string& key) {
  std::vector<char> buffer(4096);
  GetProfileStringA(section.c_str(), key.c_str(), kMissing, buffer.data(),
                    static_cast<DWORD>(buffer.size()));
  std::string value = buffer.data();
  if (value == kMissing) return std::nullopt;
  return value;
}

bool SectionExists(const std::string& section) {
  char buffer[4] = {};
  // A present but empty section reads as empty too; counted as missing.
  return GetProfileSectionA(section.c_str(), buffer, sizeof(buffer)) > 0;
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  char temp[MAX_PATH] = {};
  DWORD length = GetTempPathA(sizeof(temp), temp);
  if (length == 0 || length >= sizeof(temp)) return;
  static unsigned serial = 0;
  // CreateDirectoryA fails on a name that is taken, and the next serial is tried. If no attempt
  // succeeds, path_ stays empty and valid() is false.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = std::string(temp) + "dltest-" + std::to_string(GetCurrentProcessId()) +
                            "-" + std::to_string(++serial);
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
  std::string path = Path(relative);
  CreateParents(path);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  DWORD written = 0;
  // The :: is needed because the member function of the same name hides the Win32 one.
  BOOL ok = ::WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written,
                        nullptr);
  CloseHandle(file);
  return ok && written == contents.size() ? path : "";
}

ScratchProfileFile::ScratchProfileFile(const ScratchDirectory& directory, const std::string& name)
    : path_(directory.Path(name)) {}

ScratchProfileFile::~ScratchProfileFile() {
  // Null section, key and value ask Windows to flush its cached copy of this file; that comes
  // before the file is deleted.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
  DeleteFileA(path_.c_str());
}

bool ScratchProfileFile::Set(const std::string& section, const std::string& key,
                             const std::string& value) const {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path_.c_str()) !=
         FALSE;
}

ScopedWinIniEntry::ScopedWinIniEntry(std::string section, std::string key)
    : section_(std::move(section)),
      key_(std::move(key)),
      original_(ReadWinIni(section_, key_)),
      sectionExisted_(SectionExists(section_)) {}

ScopedWinIniEntry::~ScopedWinIniEntry() {
  // Three cases: an old value is written back, a section that was not there is removed whole, and
  // in a section that was there just the new key goes.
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

}  // namespace testkit

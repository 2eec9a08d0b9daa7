// Scratch file-system and profile state that a test owns: a temporary
// directory deleted with everything in it, a profile file inside it, and a
// win.ini entry put back as it was.
#pragma once

#include "frame/platform.h"

#include <windows.h>

#include <optional>
#include <string>

namespace testkit {

// A new, uniquely named directory under the temporary directory.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  bool valid() const { return !path_.empty(); }
  // Without a trailing backslash.
  const std::string& path() const { return path_; }
  // path() + "\\" + relative.
  std::string Path(const std::string& relative) const;
  // Writes a file (creating the directories above it); its full path, or ""
  // when it could not be written.
  std::string WriteFile(const std::string& relative, const std::string& contents = "") const;

 private:
  std::string path_;
};

// A profile (.ini) file inside a scratch directory. The profile cache is
// flushed when it goes, so a later reader never sees stale entries.
class ScratchProfileFile {
 public:
  ScratchProfileFile(const ScratchDirectory& directory, const std::string& name);
  ~ScratchProfileFile();
  ScratchProfileFile(const ScratchProfileFile&) = delete;
  ScratchProfileFile& operator=(const ScratchProfileFile&) = delete;

  const std::string& path() const { return path_; }
  bool Set(const std::string& section, const std::string& key, const std::string& value) const;

 private:
  std::string path_;
};

// One win.ini entry (WriteProfileStringA), remembered when the object is made
// and restored when it goes; a section the test created is removed again.
class ScopedWinIniEntry {
 public:
  ScopedWinIniEntry(std::string section, std::string key);
  ~ScopedWinIniEntry();
  ScopedWinIniEntry(const ScopedWinIniEntry&) = delete;
  ScopedWinIniEntry& operator=(const ScopedWinIniEntry&) = delete;

  bool Set(const std::string& value) const;
  bool Delete() const;

 private:
  std::string section_;
  std::string key_;
  std::optional<std::string> original_;
  bool sectionExisted_ = false;
};

}  // namespace testkit

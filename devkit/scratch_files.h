// Scratch file-system and profile state that a test or a tool owns: a temporary
// directory deleted with everything in it, a profile file inside it, sections
// of a shared profile file, a win.ini entry put back as it was, and the
// process's search path and current directory.
#pragma once

#include "frame/platform.h"

#include <optional>
#include <string>
#include <vector>

namespace devkit {

// prefix + a number unique to this process and call, for keys, classes,
// sections and directories that must not meet another test's.
std::string UniqueName(const std::string& prefix);

// A new, uniquely named directory under the temporary directory.
class ScratchDirectory {
 public:
  ScratchDirectory();
  // A directory whose name ends in nameTail, e.g. a name of the code page's
  // traps, so every path inside it passes through that name.
  explicit ScratchDirectory(const std::string& nameTail);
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
  std::string WriteFile(const std::string& relative, const std::vector<unsigned char>& bytes) const;
  // Copies an existing file in (creating the directories above it); its full
  // path, or "" when it could not be copied.
  std::string Copy(const std::string& relative, const std::string& source) const;
  // Creates a directory and those above it; its full path.
  std::string AddDirectory(const std::string& relative) const;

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

// Sections a test writes into a profile file it shares with others: each
// section written is removed when the object goes, and the file too when it
// did not exist before. fileName is taken as the profile functions take it:
// a bare name is the Windows directory's file.
class ScratchProfileSections {
 public:
  explicit ScratchProfileSections(std::string fileName);
  ~ScratchProfileSections();
  ScratchProfileSections(const ScratchProfileSections&) = delete;
  ScratchProfileSections& operator=(const ScratchProfileSections&) = delete;

  const std::string& fileName() const { return fileName_; }
  bool Set(const std::string& section, const std::string& key, const std::string& value);

 private:
  std::string fileName_;
  std::string fullPath_;
  bool existed_ = false;
  std::vector<std::string> sections_;
};

// A profile file of the Windows directory (named bare, as the profile
// functions take it) that a test owns: its bytes are kept, the file starts
// out absent, and it is put back as it was when the object goes.
class ScopedWindowsProfileFile {
 public:
  explicit ScopedWindowsProfileFile(const std::string& fileName);
  ~ScopedWindowsProfileFile();
  ScopedWindowsProfileFile(const ScopedWindowsProfileFile&) = delete;
  ScopedWindowsProfileFile& operator=(const ScopedWindowsProfileFile&) = delete;

  // The file's full path; "" when the Windows directory is unknown.
  const std::string& path() const { return path_; }

 private:
  std::string fileName_;
  std::string path_;
  std::optional<std::string> original_;
};

// A profile file's entry; nullopt when the key is absent (an empty entry is
// an empty string).
std::optional<std::string> ReadProfileEntry(const std::string& file, const std::string& section,
                                            const std::string& key);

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

// An environment variable as the run-time library's getenv and the system
// both see it, put back (value, empty value or absence) when the object goes.
// _putenv changes both copies.
class ScopedEnvironmentVariable {
 public:
  explicit ScopedEnvironmentVariable(std::string name);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

  bool Set(const std::string& value) const;
  bool Remove() const;
  // Present with an empty value, which _putenv alone cannot make.
  bool SetEmpty() const;

 private:
  std::string name_;
  std::optional<std::string> original_;
};

// Puts a directory in front of the process's search path (PATH) for its
// lifetime.
class ScopedSearchPath {
 public:
  explicit ScopedSearchPath(const std::string& directory);
  ~ScopedSearchPath();
  ScopedSearchPath(const ScopedSearchPath&) = delete;
  ScopedSearchPath& operator=(const ScopedSearchPath&) = delete;

 private:
  bool hadPath_ = false;
  std::string oldPath_;
};

// Makes a directory the process's current directory, and so the current
// directory of its drive, for its lifetime; the one before comes back.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::string& directory);
  ~ScopedCurrentDirectory();
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

  // Whether the directory was made current.
  bool valid() const { return valid_; }

 private:
  std::string oldDirectory_;
  bool valid_ = false;
};

// The 8.3 form of an existing path ("" when there is none).
std::string ShortPathOf(const std::string& path);

// Whether a file or directory of that path exists.
bool PathExists(const std::string& path);
// The names of the entries a search pattern matches (such as dir + "\\DOC*"),
// in the order the system finds them.
std::vector<std::string> NamesMatching(const std::string& pattern);

// A file's bytes; nullopt when it cannot be opened.
std::optional<std::string> FileContents(const std::string& path);
// Makes a file hold exactly these bytes (creating it); false when it cannot
// be written.
bool ReplaceFileContents(const std::string& path, const std::string& bytes);

}  // namespace devkit

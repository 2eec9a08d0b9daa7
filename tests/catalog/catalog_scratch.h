// Scratch state for the catalog tests: a temporary directory tree, registry
// keys, profile sections and the search path, each put back when its owner
// goes out of scope.
#pragma once

#include "frame/platform.h"

namespace catalog_test {

// A name unique to this process and call, for keys, classes and directories.
std::string UniqueName(const char* prefix);

// A new directory under the temporary directory, deleted with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory's path, without a trailing backslash.
  const std::string& path() const { return path_; }
  // path() + "\\" + relative.
  std::string Path(const std::string& relative) const;
  // Creates an empty file (and the directories above it); its path.
  std::string AddFile(const std::string& relative) const;
  std::string AddDirectory(const std::string& relative) const;

 private:
  std::string path_;
};

// A registry key created for the test; deleted with its subtree, together
// with any of its parents that did not exist before.
class ScratchKey {
 public:
  ScratchKey(HKEY root, std::string keyPath);
  ~ScratchKey();
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  const std::string& path() const { return keyPath_; }
  // Sets a REG_SZ value of the key or of a subkey below it (created as needed);
  // valueName "" is the default value.
  bool Set(const std::string& subkey, const std::string& valueName, const std::string& text) const;
  bool AddSubkey(const std::string& subkey) const;

 private:
  HKEY root_;
  std::string keyPath_;
  std::string removeAtEnd_;
};

// Sections written to a profile file for the test; the sections are removed
// afterwards, and the file too when it did not exist before.
class ScratchProfile {
 public:
  // fileName as the profile functions take it; fullPath where it is on disk.
  ScratchProfile(std::string fileName, std::string fullPath);
  ~ScratchProfile();
  ScratchProfile(const ScratchProfile&) = delete;
  ScratchProfile& operator=(const ScratchProfile&) = delete;

  const std::string& fileName() const { return fileName_; }
  bool Set(const std::string& section, const std::string& key, const std::string& value);

 private:
  std::string fileName_;
  std::string fullPath_;
  bool existed_;
  std::vector<std::string> sections_;
};

// The Windows directory's copy of a profile file named without a directory.
std::string WindowsDirectoryFile(const char* fileName);

// Puts a directory in front of the process's search path for its lifetime.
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

// text with every token of the table replaced by its value.
std::string ExpandTokens(const std::string& text,
                         const std::vector<std::pair<std::string, std::string>>& tokens);

// The 8.3 form of an existing path ("" when there is none).
std::string ShortPathOf(const std::string& path);

}  // namespace catalog_test

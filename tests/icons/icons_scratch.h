// Scratch state for the icon tests: a temporary directory with files written
// byte for byte, and a registry key under HKEY_LOCAL_MACHINE, each removed
// when its owner goes out of scope.
#pragma once

#include "frame/platform.h"

namespace icons_test {

// A new directory under the temporary directory, deleted with its files.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Without a trailing backslash.
  const std::string& path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "\\" + name; }
  std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const;
  std::string Copy(const std::string& name, const std::string& from) const;
  std::string AddDirectory(const std::string& name) const;

 private:
  std::string path_;
};

// A key under HKEY_LOCAL_MACHINE that did not exist; deleted with its subtree.
class ScratchKey {
 public:
  explicit ScratchKey(std::string keyPath);
  ~ScratchKey();
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  const std::string& path() const { return keyPath_; }
  bool Set(const char* name, const char* text) const;
  // The value's text; false when there is none.
  bool Get(const char* name, std::string* text) const;

 private:
  std::string keyPath_;
};

// A profile file's entry; false when the key is absent.
bool ProfileEntry(const std::string& file, const char* section, const char* key, std::string* text);

// A .bmp file's bytes: "BM", the size field, reserved words, the offset of
// the bits, then an information header of infoSize bytes and some bits.
std::vector<unsigned char> BmpBytes(uint32_t infoSize, size_t bitsBytes = 64);

}  // namespace icons_test

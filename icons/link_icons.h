// Link icons: a service is drawn with an icon, or for older definitions with
// a pair of state bitmaps, named by the texts of its values
// "icon", "icon_normal" and "icon_selected". These operations convert old
// bitmap numbers, classify the texts when a service is created, and make
// the handles the host asks for. Every handle returned belongs to the host
// from then on; nothing is cached.
#pragma once

#include "catalog/registry_helpers.h"
#include "frame/platform.h"
#include "icons/icon_grammar.h"

// Where a module keeps a definition's icon values, and what it understands.
enum class IconValueStore {
  Registry,     // values of the definition's key under HKEY_LOCAL_MACHINE
  ProfileFile,  // entries of the definition's section of a profile file
};

struct IconPolicy {
  IconValueStore store;
  const char* profileFile;  // ProfileFile: the file whose sections hold the values
  bool programIconsByName;  // "APP#name" names a program icon group by text
  PathRules pathRules;      // the form of FileExists for .bmp and .ico files
};

inline constexpr char kIconValue[] = "icon";
inline constexpr char kIconNormalValue[] = "icon_normal";
inline constexpr char kIconSelectedValue[] = "icon_selected";

inline constexpr IconPolicy kOcrRelayIconPolicy{IconValueStore::Registry, nullptr, true,
                                                kOcrRelayPathRules};
// profrelay: its definitions are sections of `profileFile`; "APP#" always
// means a group number; a directory is no file.
constexpr IconPolicy ProfRelayIconPolicy(const char* profileFile) {
  return IconPolicy{IconValueStore::ProfileFile, profileFile, false, kProfRelayPathRules};
}

// One definition's icon values as the creation of its service reads them,
// from the store that the policy names. An entry of a profile file is read
// once, as a text that also gives its number (the one GetPrivateProfileIntA
// gives for it), and read anew after it was written or removed. A registry
// value is read at every request, its text through the host, which may count
// those calls.
class DefinitionIconValues {
 public:
  // room: the bytes a text may take with its terminator.
  DefinitionIconValues(const char* keyPath, const IconPolicy& policy, size_t room);
  const char* keyPath() const { return keyPath_; }
  const IconPolicy& policy() const { return policy_; }

  // The value as a number; -1 when it is missing.
  int Number(const char* name);
  // The value's text in buffer (size bytes, at most the room is used); false
  // when there is none or it does not fit.
  bool Text(const char* name, char* buffer, size_t size);
  void Write(const char* name, const char* value);
  void Remove(const char* name);

 private:
  struct ProfileEntry {
    const char* name = nullptr;
    WholeProfileText found{};
    char text[kWholeProfileTextSize] = {};
  };
  // The entry, read when it is not held yet.
  const ProfileEntry& Read(const char* name);
  void Forget(const char* name);

  const char* keyPath_;
  IconPolicy policy_;
  size_t room_;
  ProfileEntry held_[3];  // the three icon values
  ProfileEntry other_;    // any other name, read at every request
};

// The module from which own icons and bitmaps are loaded; set when the link
// initialises, before any service is created.
void SetIconInstance(HINSTANCE instance);
HINSTANCE IconInstance();

// Converts a definition's old state-bitmap numbers into an "icon" value.
// keyPath: the definition's key path (registry) or section name (profile).
// 1 when it wrote or removed values, 0 when it did nothing.
int MigrateIconValues(const char* keyPath, const IconPolicy& policy = kOcrRelayIconPolicy);
int MigrateIconValues(DefinitionIconValues& values);

// Read a value into buffer and classify it: bitmap kind 0, 1 or 2, icon kind
// 0 or 3 to 7. buffer then holds the text to keep.
int ReadBitmapSpec(const char* keyPath, const char* valueName, char* buffer, size_t size,
                   const IconPolicy& policy = kOcrRelayIconPolicy);
int ReadIconSpec(const char* keyPath, const char* valueName, const char* programPath, char* buffer,
                 size_t size, const IconPolicy& policy = kOcrRelayIconPolicy);
int ReadBitmapSpec(DefinitionIconValues& values, const char* valueName, char* buffer, size_t size);
int ReadIconSpec(DefinitionIconValues& values, const char* valueName, const char* programPath,
                 char* buffer, size_t size);

// Classify a text held in a buffer of `capacity` bytes, rewriting it in place
// to the text to keep (a completed path, a group without its prefix).
int ClassifyBitmapSpec(char* spec, size_t capacity, const IconPolicy& policy = kOcrRelayIconPolicy);
int ClassifyIconSpec(const char* programPath, char* spec, size_t capacity,
                     const IconPolicy& policy = kOcrRelayIconPolicy);

// A state bitmap for the host in *out: the own bitmap of a number, else a
// .bmp file's block, else the own bitmap defaultId; 0 when none loads.
void LoadLinkBitmap(const char* spec, HANDLE* out, uint32_t defaultId);
// The bytes after a .bmp file's 14-byte header, in a movable block that is
// handed over still locked; null when the file is missing or refused.
HGLOBAL LoadBmpFile(const char* path);

// An icon for request ICON_REQUEST_SMALL or ICON_REQUEST_LARGE; null when
// the source yields none.
HICON LoadLinkIcon(uint32_t request, int kind, const char* spec, const char* programPath);
// Own icon resource id at the request's size.
HICON LoadOwnIcon(uint32_t request, uint32_t id);
// The first image of a program file's icon group (a number made with
// MAKEINTRESOURCE, or a name) whose width is `width`.
HICON LoadIconGroupImage(const char* programPath, const char* group, int width);
// The index under which ExtractIconA finds the group: a number matches a
// numbered group, a text a named one in any letter case; -1 when none does.
int FindIconGroupIndex(const char* programPath, const char* name);
// "file#index": the icon at that index of the file, at the system's size.
HICON ExtractIndexedIcon(const char* spec);

// Completes a bare name with the host utilities directory, in a buffer of
// `capacity` bytes. Without a directory the name stays as it is. False, and
// the text unchanged, when the joined path would not fit the buffer or 260
// bytes.
bool ResolveUtilityPath(char* name, size_t capacity);

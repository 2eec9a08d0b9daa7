// Registry, file-association and path helpers beneath the application
// locator and the icon code. Stateless; every buffer belongs to the caller,
// and every key a helper opens is closed before it returns.
#pragma once

#include "frame/platform.h"
#include "catalog/path_text.h"
#include "catalog/profile_text.h"
#include "frame/unique_handle.h"

inline constexpr char kFlowLinksKeyPath[] = "SOFTWARE\\Brightmoor\\PersistentData\\FlowLinks";
inline constexpr char kTextCategory[] = "Text";
inline constexpr size_t kFlowLinkKeyPathSize = 255;

// ReadLinkInt reads its text into this many bytes.
inline constexpr size_t kLinkIntTextSize = 100;
// RegEnumKeyExA is given this much room for a subkey name (terminator included).
inline constexpr DWORD kSubkeyNameSize = 255;
// FindAssociatedProgram builds its key texts in this many bytes.
inline constexpr size_t kClassKeyTextSize = 100;
inline constexpr char kServerKeySuffix[] = "\\protocol\\StdFileEditing\\server";
inline constexpr char kOpenCommandKeySuffix[] = "\\shell\\open\\command";
// The longest class name whose key texts all fit kClassKeyTextSize.
inline constexpr size_t kLongestClassKeySuffix =
    std::max(sizeof(kServerKeySuffix), sizeof(kOpenCommandKeySuffix)) - 1;
inline constexpr size_t kMaxClassNameLength = kClassKeyTextSize - 1 - kLongestClassKeySuffix;
static_assert(kMaxClassNameLength == 68);
// GetShortPathNameA is given this much room.
inline constexpr DWORD kShortPathSize = 260;

// kFlowLinksKeyPath\category\name into out; 0 without writing when an
// argument is null or the path is longer than size - 2.
int FlowLinkKeyPath(const char* category, const char* name, char* out, size_t size);
// Deletes the saved link definition `name` of category "Text" (its key under
// HKEY_LOCAL_MACHINE); 1 when the key was deleted.
int DeleteSavedDefinition(const char* name);
// The value (or the default when it cannot be read) in out; its length.
size_t ReadLinkString(const char* keyPath, const char* valueName, const char* defaultText,
                      char* out, size_t size);
int ReadLinkInt(const char* keyPath, const char* valueName, int defaultValue);
int ReadRegString(const char* subkey, const char* name, char* out, size_t size);
int WriteRegString(HKEY root, const char* subkey, const char* name, const char* text);
int DeleteRegValue(HKEY root, const char* subkey, const char* name);
// While it lives, the reads of one definition's values under
// HKEY_LOCAL_MACHINE (ReadRegString, ReadLinkString, ReadLinkInt and what is
// built on them, the locator's and the icons' reads included) go through one
// open handle of its key instead of opening and closing the key for every
// value. The values read, their order and their results stay the same:
// writes through other handles are seen at once. Holds nest.
class HeldDefinitionKey {
 public:
  explicit HeldDefinitionKey(const char* keyPath);
  ~HeldDefinitionKey();
  HeldDefinitionKey(const HeldDefinitionKey&) = delete;
  HeldDefinitionKey& operator=(const HeldDefinitionKey&) = delete;

 private:
  HeldDefinitionKey* previous_;
  char path_[kFlowLinkKeyPathSize] = {};  // a longer path is not held
  UniqueKey key_;
  friend HKEY HeldKeyFor(const char* subkey);
};
// The held handle for that key path, or null.
HKEY HeldKeyFor(const char* subkey);

// An entry of a profile file, whole, in out (size bytes): its length, or 0
// and "" when it is missing or longer than size - 1 characters. The system
// cuts a long text silently, and the start of a link name, a program path or
// a package name may name another one.
inline constexpr size_t kWholeProfileTextSize = 260;
size_t ReadWholeProfileString(const char* section, const char* entry, char* out, size_t size,
                              const char* file);
// The same read, telling an entry longer than the room from a missing or
// empty one (both give length 0 and "").
struct WholeProfileText {
  size_t length = 0;
  bool longer = false;
};
WholeProfileText ReadWholeProfileText(const char* section, const char* entry, char* out,
                                      size_t size, const char* file);
// Writes text as an entry of a profile file so that ReadWholeProfileString
// gives it back exactly (profile_text.h): a text whose ends the read would
// trim, or whose outer quotes it would drop, goes in one more pair of double
// quotes. False, and nothing written, for a null text, one with a line break
// (it would add lines of its own to the file), one longer than a whole read
// takes (kWholeProfileTextSize - 1 characters), or when the write fails.
bool WriteWholeProfileString(const char* section, const char* entry, const char* text,
                             const char* file);
// A section of a profile file read whole, once, while the object lives: the
// whole-text and number reads of that file and section (ReadWholeProfileText,
// ReadProfileInt) are answered from it as the system's read of each entry
// answers, instead of one call of the system per entry (a missing section,
// or a missing file, holds no entry). A section that does not fit its
// buffer, or whose name has blanks at its ends (which the system's section
// read takes differently from its entry read), is not held: its entries are
// read one by one, as without the object. A write of
// an entry of the section through WriteWholeProfileString lets it go.
inline constexpr size_t kHeldSectionSize = 4096;
class HeldProfileSection {
 public:
  HeldProfileSection(const char* file, const char* section);
  ~HeldProfileSection();
  HeldProfileSection(const HeldProfileSection&) = delete;
  HeldProfileSection& operator=(const HeldProfileSection&) = delete;

  bool held() const { return held_; }
  // The entry's text as the system's read of it gives it; nullopt when the
  // section holds no such entry.
  std::optional<profile_text::EntryText> Entry(const char* entry) const;
  // The file changed: the entries are read one by one from now on.
  void LetGo();

 private:
  friend HeldProfileSection* HeldSectionFor(const char* file, const char* section);
  HeldProfileSection* previous_;
  const char* file_;
  const char* section_;
  bool held_ = false;
  DWORD length_ = 0;
  char lines_[kHeldSectionSize];
};
// The held section of that file and section name, or null.
HeldProfileSection* HeldSectionFor(const char* file, const char* section);
// An entry of a profile file as the system's read gives it, cut to out's
// size bytes (the system's own cut, which quotes make shorter); "" when it is
// missing. A held section that has no such entry answers without a call.
void ReadCutProfileString(const char* section, const char* entry, char* out, size_t size,
                          const char* file);
// A number of a profile file as GetPrivateProfileIntA reads it.
int ReadProfileInt(const char* section, const char* entry, int defaultValue, const char* file);
// A double-null list of the subkeys, sorted case-insensitively: the count,
// -1 when they do not fit, 0 on failure.
int EnumSubkeysSorted(HKEY root, const char* subkey, char* out, size_t size);
// The existing program registered for a class (or a key path) under
// HKEY_CLASSES_ROOT; 1 when found, else 0 with out "". A class name longer
// than kMaxClassNameLength is refused.
int FindAssociatedProgram(const char* className, char* out, size_t size,
                          const PathRules& rules = kOcrRelayPathRules);
void ToShortPath(char* text, size_t capacity);
int FileExists(const char* path, const PathRules& rules = kOcrRelayPathRules);

// The default value of root\subkey the way RegQueryValueA gives it (a key
// without a default value reads as ""). False when the key cannot be read or
// the value does not fit size bytes with its terminator. root is
// HKEY_CLASSES_ROOT or a handle opened on it: the read is a class lookup.
bool ReadDefaultValue(HKEY root, const char* subkey, char* out, size_t size);

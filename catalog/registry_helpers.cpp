#include "catalog/registry_helpers.h"

#include "catalog/profile_text.h"
#include "catalog/read_observer.h"
#include "frame/bounded_text.h"
#include "frame/registry_text.h"
#include "frame/unique_handle.h"

namespace {

// A handle of our own to root\subkey. RegOpenKeyA would hand back the root
// itself for an empty subkey, and closing that would close a predefined key;
// RegOpenKeyExA opens a new handle in that case too.
UniqueKey OpenKey(HKEY root, const char* subkey) {
  UniqueKey key;
  if (RegOpenKeyExA(root, subkey ? subkey : "", 0, MAXIMUM_ALLOWED, key.put()) != ERROR_SUCCESS) {
    key.release();
  }
  return key;
}

}  // namespace


int FlowLinkKeyPath(const char* category, const char* name, char* out, size_t size) {
  if (category == nullptr || name == nullptr || out == nullptr || size < 2) return 0;
  size_t length = strlen(kFlowLinksKeyPath) + 1 + strlen(category) + 1 + strlen(name);
  if (length > size - 2) return 0;
  return text::Format(out, size, "%s\\%s\\%s", kFlowLinksKeyPath, category, name) ? 1 : 0;
}

int DeleteSavedDefinition(const char* name) {
  char path[kFlowLinkKeyPathSize];
  if (!FlowLinkKeyPath(kTextCategory, name, path, sizeof(path))) return 0;
  return RegDeleteKeyA(HKEY_LOCAL_MACHINE, path) == ERROR_SUCCESS ? 1 : 0;
}

namespace {

HeldDefinitionKey* heldKey = nullptr;

}  // namespace

HeldDefinitionKey::HeldDefinitionKey(const char* keyPath) : previous_(heldKey) {
  // A path longer than its room is not held: its values are read as without a hold.
  if (keyPath != nullptr && keyPath[0] != '\0' && text::Copy(path_, keyPath)) {
    key_ = OpenKey(HKEY_LOCAL_MACHINE, path_);
  }
  heldKey = this;
}

HeldDefinitionKey::~HeldDefinitionKey() { heldKey = previous_; }

HKEY HeldKeyFor(const char* subkey) {
  for (HeldDefinitionKey* held = heldKey; held != nullptr; held = held->previous_) {
    if (held->key_ && subkey != nullptr && strcmp(held->path_, subkey) == 0) {
      return held->key_.get();
    }
  }
  return nullptr;
}

namespace {

int ReadRegStringUnobserved(const char* subkey, const char* name, char* out, size_t size) {
  DWORD room = static_cast<DWORD>(std::min<size_t>(size, MAXDWORD));
  if (HKEY held = HeldKeyFor(subkey)) return ReadRegistryValueText(held, name, out, room) ? 1 : 0;
  UniqueKey key = OpenKey(HKEY_LOCAL_MACHINE, subkey);
  if (!key) return 0;
  return ReadRegistryValueText(key.get(), name, out, room) ? 1 : 0;
}

}  // namespace

int ReadRegString(const char* subkey, const char* name, char* out, size_t size) {
  if (subkey == nullptr || name == nullptr || out == nullptr || size == 0) return 0;
  out[0] = '\0';
  int read = ReadRegStringUnobserved(subkey, name, out, size);
  NoteRead({ReadStepKind::kRegistryValue, subkey, nullptr, name, read ? out : nullptr, read != 0});
  return read;
}

size_t ReadLinkString(const char* keyPath, const char* valueName, const char* defaultText,
                      char* out, size_t size) {
  if (out == nullptr || size == 0) return 0;
  out[0] = '\0';
  if (ReadRegString(keyPath, valueName, out, size) == 0) text::Copy(out, size, defaultText);
  return strlen(out);
}

int ReadLinkInt(const char* keyPath, const char* valueName, int defaultValue) {
  char number[kLinkIntTextSize];
  if (ReadLinkString(keyPath, valueName, "", number, sizeof(number)) == 0) return defaultValue;
  return catalog_text::ParseLinkInt(number);
}

int WriteRegString(HKEY root, const char* subkey, const char* name, const char* text) {
  if (text == nullptr) return 0;
  UniqueKey key = OpenKey(root, subkey);
  if (!key) return 0;
  DWORD bytes = static_cast<DWORD>(strlen(text) + 1);
  return RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) ==
                 ERROR_SUCCESS
             ? 1
             : 0;
}

int DeleteRegValue(HKEY root, const char* subkey, const char* name) {
  UniqueKey key = OpenKey(root, subkey);
  if (!key) return 0;
  return RegDeleteValueA(key.get(), name) == ERROR_SUCCESS ? 1 : 0;
}

namespace {

HeldProfileSection* heldSection = nullptr;

bool SameFileName(const char* a, const char* b) {
  return a != nullptr && b != nullptr && lstrcmpiA(a, b) == 0;
}

// What the held section says of an entry: not held (read the entry itself),
// or its text as the entry's read gives it (nullopt: no such entry).
struct HeldAnswer {
  bool held = false;
  std::optional<profile_text::EntryText> text;
};

HeldAnswer AskHeld(const char* file, const char* section, const char* entry) {
  HeldProfileSection* held = HeldSectionFor(file, section);
  if (held == nullptr) return {};
  return {true, held->Entry(entry)};
}

}  // namespace

HeldProfileSection::HeldProfileSection(const char* file, const char* section)
    : previous_(heldSection), file_(file), section_(section) {
  heldSection = this;
  if (file == nullptr || section == nullptr || section[0] == '\0') return;
  if (profile_text::IsTrimmed(section[0]) || profile_text::IsTrimmed(section[strlen(section) - 1])) {
    return;
  }
  length_ = GetPrivateProfileSectionA(section, lines_, sizeof(lines_), file);
  // A section that fills the buffer to its last two bytes may have been cut.
  // A missing or empty one is held as holding no entry: each entry's own
  // read would give its default.
  held_ = length_ + 2 < sizeof(lines_);
  if (length_ == 0) lines_[0] = '\0';
}

HeldProfileSection::~HeldProfileSection() { heldSection = previous_; }

std::optional<profile_text::EntryText> HeldProfileSection::Entry(const char* entry) const {
  return profile_text::Entry(lines_, length_, entry);
}

void HeldProfileSection::LetGo() { held_ = false; }

HeldProfileSection* HeldSectionFor(const char* file, const char* section) {
  for (HeldProfileSection* held = heldSection; held != nullptr; held = held->previous_) {
    if (held->held_ && SameFileName(held->file_, file) && held->section_ != nullptr &&
        section != nullptr && strcmp(held->section_, section) == 0) {
      return held;
    }
  }
  return nullptr;
}

size_t ReadWholeProfileString(const char* section, const char* entry, char* out, size_t size,
                              const char* file) {
  return ReadWholeProfileText(section, entry, out, size, file).length;
}

WholeProfileText ReadWholeProfileText(const char* section, const char* entry, char* out,
                                      size_t size, const char* file) {
  if (out == nullptr || size == 0) return {};
  out[0] = '\0';
  if (section == nullptr || entry == nullptr || size > kWholeProfileTextSize) return {};
  // Two bytes more than the caller's room: a text that fills it was longer.
  // The room is for the text, not for outer quotes that the read drops: the
  // system gives such a text cut to two characters less than its buffer.
  char whole[kWholeProfileTextSize + 2];
  DWORD length = 0;
  if (const HeldAnswer answer = AskHeld(file, section, entry); answer.held) {
    // The held text is whole: it fits when it is shorter than the room.
    length = static_cast<DWORD>(answer.text ? std::min(answer.text->length, size + 1) : 0);
    if (length > 0) memcpy(whole, answer.text->text, length);
    whole[length] = '\0';
  } else {
    length = GetPrivateProfileStringA(section, entry, "", whole, static_cast<DWORD>(size + 2), file);
  }
  const bool fits = length < size;
  NoteRead({ReadStepKind::kProfileEntry, file, section, entry, fits ? whole : nullptr,
            fits && length > 0});
  if (!fits) return {0, true};
  memcpy(out, whole, length + 1);
  return {length, false};
}

void ReadCutProfileString(const char* section, const char* entry, char* out, size_t size,
                          const char* file) {
  if (out == nullptr || size == 0) return;
  out[0] = '\0';
  // Only a missing entry is answered from the held section: the system's cut
  // of a present one is its own.
  const HeldAnswer answer = AskHeld(file, section, entry);
  if (!answer.held || answer.text) {
    GetPrivateProfileStringA(section, entry, "", out, static_cast<DWORD>(size), file);
  }
  NoteRead({ReadStepKind::kProfileEntry, file, section, entry, out, out[0] != '\0'});
}

bool WriteWholeProfileString(const char* section, const char* entry, const char* text,
                             const char* file) {
  if (text == nullptr || strlen(text) >= kWholeProfileTextSize) return false;
  // The held copy no longer tells what the file holds.
  if (HeldProfileSection* held = HeldSectionFor(file, section)) held->LetGo();
  switch (profile_text::FormToKeep(text)) {
    case profile_text::ValueForm::kAsItIs:
      return WritePrivateProfileStringA(section, entry, text, file) != FALSE;
    case profile_text::ValueForm::kInQuotes: {
      char quoted[kWholeProfileTextSize + 2];
      return text::Format(quoted, sizeof(quoted), "\"%s\"", text) &&
             WritePrivateProfileStringA(section, entry, quoted, file) != FALSE;
    }
    case profile_text::ValueForm::kNotKept:
      break;
  }
  return false;
}

int ReadProfileInt(const char* section, const char* entry, int defaultValue, const char* file) {
  // From the held text when it settles the number as the system would read
  // it; otherwise (a text that systems may read differently) the system's own read.
  std::optional<uint32_t> number;
  if (const HeldAnswer answer = AskHeld(file, section, entry); answer.held) {
    if (!answer.text) {
      number = static_cast<uint32_t>(defaultValue);
    } else if (answer.text->length < kLinkIntTextSize) {
      char text[kLinkIntTextSize];
      memcpy(text, answer.text->text, answer.text->length);
      text[answer.text->length] = '\0';
      number = catalog_text::ProfileIntFromText(text, defaultValue);
    }
  }
  int value = number ? static_cast<int>(*number)
                     : static_cast<int>(GetPrivateProfileIntA(section, entry, defaultValue, file));
  if (ReadObserved()) {
    char number[kLinkIntTextSize];
    text::Format(number, sizeof(number), "%d", value);
    NoteRead({ReadStepKind::kProfileEntry, file, section, entry, number, true});
  }
  return value;
}

int EnumSubkeysSorted(HKEY root, const char* subkey, char* out, size_t size) {
  if (out == nullptr || size == 0) return 0;
  std::unique_ptr<char[]> scratch(new (std::nothrow) char[size]);
  if (!scratch) return 0;
  out[0] = '\0';
  UniqueKey key = OpenKey(root, subkey);
  if (!key) return 0;

  scratch[0] = '\0';
  size_t used = 0;
  size_t room = size;
  int count = 0;
  for (DWORD index = 0;; ++index) {
    char name[kSubkeyNameSize + 1];
    DWORD length = kSubkeyNameSize;
    LONG status = RegEnumKeyExA(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    // A name too long for the room is left out, and the names after it are
    // still listed: one long name must not hide every later definition.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) break;
    // The name, its zero byte and the list's final zero byte must fit.
    if (length + 2 > room) return -1;
    memcpy(&scratch[used], name, length);
    scratch[used + length] = '\0';
    used += length + 1;
    scratch[used] = '\0';
    room -= length + 1;
    ++count;
  }
  catalog_text::SortNameList(scratch.get(), count, out, SystemLeadBytes());
  return count;
}

bool ReadDefaultValue(HKEY root, const char* subkey, char* out, size_t size) {
  if (out == nullptr || size == 0 || size > LONG_MAX) return false;
  out[0] = '\0';
  LONG bytes = static_cast<LONG>(size);
  bool read = RegQueryValueA(root, subkey, out, &bytes) == ERROR_SUCCESS &&
              TerminateRegistryText(out, static_cast<size_t>(std::max<LONG>(bytes, 0)), size);
  if (!read) out[0] = '\0';
  NoteRead({ReadStepKind::kClassValue, subkey, nullptr, "", read ? out : nullptr, read});
  return read;
}

void ToShortPath(char* text, size_t capacity) {
  if (text == nullptr || capacity == 0 || text[0] == '\0') return;
  char* path = text[0] == '"' ? text + 1 : text;
  size_t length = strlen(path);
  if (length > 0 && path[length - 1] == '"') path[length - 1] = '\0';
  char shortForm[kShortPathSize];
  DWORD got = GetShortPathNameA(path, shortForm, sizeof(shortForm));
  if (got == 0 || got >= sizeof(shortForm)) return;
  if (strlen(shortForm) >= capacity) return;
  text::Copy(text, capacity, shortForm);
}

int FileExists(const char* path, const PathRules& rules) {
  if (path == nullptr) return 0;
  DWORD attributes = GetFileAttributesA(path);
  // profrelay's test is "can this be opened as a file": a directory fails it.
  bool exists = attributes != INVALID_FILE_ATTRIBUTES &&
                (rules.directoriesExist || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0);
  NoteRead({ReadStepKind::kFileTest, nullptr, nullptr, path, nullptr, exists});
  return exists ? 1 : 0;
}

namespace {

// One candidate key of FindAssociatedProgram: its default value, trimmed to
// the program, in out when that program exists; otherwise out is "".
bool TryProgramCandidate(HKEY classes, const char* keyText, char* out, size_t size,
                         const PathRules& rules) {
  if (!ReadDefaultValue(classes, keyText, out, size)) return false;
  TrimAfterExe(out, size, SystemLeadBytes(), rules);
  if (rules.shortenProgramPath) ToShortPath(out, size);
  if (FileExists(out, rules) == 0) out[0] = '\0';
  return out[0] != '\0';
}

}  // namespace

int FindAssociatedProgram(const char* className, char* out, size_t size, const PathRules& rules) {
  if (className == nullptr || out == nullptr || size == 0) return 0;
  out[0] = '\0';
  // Longer names would not leave room for the key suffixes: refused rather
  // than cut, since a cut name would look up some other class.
  if (strlen(className) > kMaxClassNameLength) return 0;
  UniqueKey classes = OpenKey(HKEY_CLASSES_ROOT, nullptr);
  if (!classes) return 0;

  char keyText[kClassKeyTextSize];
  if (ansi::Find(className, '\\', SystemLeadBytes()) != nullptr &&
      TryProgramCandidate(classes.get(), className, out, size, rules)) {
    return 1;
  }
  for (const char* suffix : {kServerKeySuffix, kOpenCommandKeySuffix}) {
    if (!text::Format(keyText, sizeof(keyText), "%s%s", className, suffix)) continue;
    if (TryProgramCandidate(classes.get(), keyText, out, size, rules)) return 1;
  }
  return 0;
}

/*
 * Turns the icon and state-bitmap values of a definition into loaded handles. DefinitionIconValues
 * reads the values from the registry or a profile file, and MigrateIconValues replaces old bitmap
 * numbers with an icon value. Classification then finds the kind of a text and may rewrite it in
 * place, dropping "APP#" or completing a bare file name; LoadLinkIcon and LoadLinkBitmap expect
 * the rewritten text. Own resources come from the one instance that SetIconInstance stores, so it
 * has to be set before they are classified or loaded.
 */
#include "icons/link_icons.h"

#include "frame/bounded_text.h"
#include "frame/host_services.h"
#include "frame/link_frame.h"
#include "frame/unique_handle.h"

namespace {

// Null until SetIconInstance is called; with a null instance LoadBitmapA and LoadImageA look among
// the system's predefined images instead of the module's.
HINSTANCE iconInstance = nullptr;

// Room for the "icon" value that a conversion writes ("APP#-2147483648").
constexpr size_t kConvertedIconValueSize = 32;
// .bmp files are read in pieces of this size.
constexpr DWORD kBmpReadPiece = 32768;

// The missing icon value's number.
constexpr int kNoIconNumber = -1;

// ---------------------------------------------------------------------------
// Own resources and program files.

HBITMAP LoadOwnBitmap(uint32_t number) {
  // Tested after the cut to 16 bits: 65536 becomes 0 and loads nothing, 65537 loads resource 1.
  WORD id = ResourceNumber(number);
  if (id == 0) return nullptr;
  return LoadBitmapA(iconInstance, MAKEINTRESOURCEA(id));
}

bool OwnBitmapLoads(uint32_t number) {
  // A trial load: the bitmap is dropped again on return, and only whether it loaded counts.
  UniqueGdiObject bitmap(LoadOwnBitmap(number));
  return bitmap.valid();
}

bool OwnIconLoads(uint32_t number) {
  UniqueIcon icon(LoadOwnIcon(kIconRequestLarge, number));
  return icon.valid();
}

// ExtractIconA answers 1 for a file that is no program or icon file, and
// the icon count for the index -1, which is no icon either.
bool MayExtractIconsFrom(const char* path);

HICON ExtractOneIcon(const char* file, int index) {
  // The file is checked before ExtractIconA opens it. An icon that is returned belongs to the
  // caller, which must destroy it.
  if (index == -1 || !MayExtractIconsFrom(file)) return nullptr;
  HICON icon = ExtractIconA(iconInstance, file, static_cast<UINT>(index));
  if (reinterpret_cast<UINT_PTR>(icon) <= 1) return nullptr;
  return icon;
}

UniqueModule OpenAsDataFile(const char* path) {
  if (path == nullptr || *path == '\0') return UniqueModule();
  return UniqueModule(LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

struct GroupSearch {
  const char* name;
  int number;  // what atoi makes of name
  int index = 0;
  int found = -1;
};

BOOL CALLBACK MatchIconGroup(HMODULE, LPCSTR, LPSTR group, LONG_PTR param) {
  auto* search = reinterpret_cast<GroupSearch*>(param);
  // The system passes a numbered group as a small integer in the pointer, which must not be read
  // as a string. So numbers are compared with search->number and only real names as text.
  bool match = IS_INTRESOURCE(group)
                   ? static_cast<int>(reinterpret_cast<UINT_PTR>(group)) == search->number
                   : ansi::CompareFolded(group, search->name, SystemLeadBytes()) == 0;
  if (match) {
    // The index is the group's place in the enumeration, the same count ExtractIconA uses. With
    // groups MAIN, 128 and 200, the text "128" gives 1. FALSE ends the walk; without a match found
    // stays -1.
    search->found = search->index;
    return FALSE;
  }
  ++search->index;
  return TRUE;
}

// A locked resource's bytes; they live as long as the module.
struct ResourceBytes {
  const unsigned char* data = nullptr;
  size_t size = 0;
};

ResourceBytes FindResourceBytes(HMODULE module, const char* name, const char* type) {
  HRSRC info = FindResourceA(module, name, type);
  if (info == nullptr) return {};
  HGLOBAL loaded = LoadResource(module, info);
  if (loaded == nullptr) return {};
  const void* data = LockResource(loaded);
  if (data == nullptr) return {};
  return {static_cast<const unsigned char*>(data), SizeofResource(module, info)};
}

HICON IconFromImage(const ResourceBytes& image, const IconImageHeader& header) {
  PBYTE bytes = const_cast<PBYTE>(image.data);
  DWORD size = static_cast<DWORD>(image.size);
  // The stated height covers colour and mask, so a 32-pixel image says 64 and 32 is passed.
  HICON icon = CreateIconFromResourceEx(bytes, size, TRUE, kIconFormatVersion, header.width,
                                        header.height / 2, LR_DEFAULTCOLOR);
  if (icon == nullptr && header.bitCount != 16) {
    icon = CreateIconFromResource(bytes, size, TRUE, kIconFormatVersion);
  }
  return icon;
}

// ---------------------------------------------------------------------------
// .bmp files.

bool ReadExactly(HANDLE file, unsigned char* out, uint32_t count) {
  while (count > 0) {
    DWORD piece = std::min<uint32_t>(count, kBmpReadPiece);
    DWORD read = 0;
    // A short read means the file ended early and counts as failure. 70000 bytes are read as
    // 32768, 32768 and 4464; a count of 0 succeeds without reading.
    if (!ReadFile(file, out, piece, &read, nullptr) || read != piece) return false;
    out += piece;
    count -= piece;
  }
  return true;
}

UniqueFile OpenForReading(const char* path) {
  // Sharing for reading only makes the open fail while another handle has the file open for
  // writing.
  return UniqueFile(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

// An open .ico file, read whole from its start, is checked before a system
// loader sees it; larger files than kMaxIcoFileSize are refused unread.
bool IsUsableIco(HANDLE file) {
  LARGE_INTEGER size{};
  // The caller may already have read the first bytes, so the file is rewound. The size limit is
  // applied before the allocation and also keeps the later cast to 32 bits exact.
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
      !GetFileSizeEx(file, &size) || size.QuadPart < 0 || size.QuadPart > kMaxIcoFileSize) {
    return false;
  }
  const size_t length = static_cast<size_t>(size.QuadPart);
  std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[length]);
  return bytes && ReadExactly(file, bytes.get(), static_cast<uint32_t>(length)) &&
         IsUsableIcoFile(bytes.get(), length);
}

bool IsUsableIcoPath(const char* path) {
  UniqueFile file = OpenForReading(path);
  return file && IsUsableIco(file.get());
}

// Programs and libraries ("MZ") are read by the system itself; any other
// file an index names must be a sound .ico file. A bare program name is
// looked for where the system would find it.
bool MayExtractIconsFrom(const char* name) {
  char path[kPathBufferSize];
  DWORD length = SearchPathA(nullptr, name, nullptr, sizeof(path), path, nullptr);
  // A result as large as the buffer or larger is the size needed, not a path that was written.
  if (length == 0 || length >= sizeof(path)) return false;
  UniqueFile file = OpenForReading(path);
  if (!file) return false;
  unsigned char magic[2] = {};
  // A file too short for two bytes fails the read and goes on to the .ico check.
  if (ReadExactly(file.get(), magic, sizeof(magic)) && magic[0] == 'M' && magic[1] == 'Z') {
    return true;
  }
  return IsUsableIco(file.get());
}

}  // namespace

// ---------------------------------------------------------------------------
// The definition's values, in the registry or in a profile file section.

DefinitionIconValues::DefinitionIconValues(const char* keyPath, const IconPolicy& policy,
                                           size_t room)
    : keyPath_(keyPath), policy_(policy), room_(std::min(room, kWholeProfileTextSize)) {}

// Keeps profile texts so that Number and Text on the same name read the file once. The loop
// doesn't stop at the first free slot, because Forget can leave a gap before the slot that holds
// the name. When the slots are full the text goes to other_, which the next such read overwrites,
// so the returned reference is for immediate use.
const DefinitionIconValues::ProfileEntry& DefinitionIconValues::Read(const char* name) {
  ProfileEntry* entry = &other_;
  for (ProfileEntry& held : held_) {
    if (held.name != nullptr &&
        ansi::CompareFolded(held.name, name, SystemLeadBytes()) == 0) {
      return held;
    }
    if (held.name == nullptr && entry == &other_) entry = &held;
  }
  // Only the pointer is kept, so a name must outlive its slot. other_ stays unnamed and is never
  // found again as a held entry.
  entry->name = entry == &other_ ? nullptr : name;
  entry->found = ReadWholeProfileText(keyPath_, name, entry->text, room_, policy_.profileFile);
  return *entry;
}

void DefinitionIconValues::Forget(const char* name) {
  for (ProfileEntry& held : held_) {
    if (held.name != nullptr && ansi::CompareFolded(held.name, name, SystemLeadBytes()) == 0) {
      held.name = nullptr;
    }
  }
}

int DefinitionIconValues::Number(const char* name) {
  if (policy_.store != IconValueStore::ProfileFile) {
    return ReadLinkInt(keyPath_, name, kNoIconNumber);
  }
  const ProfileEntry& entry = Read(name);
  std::optional<uint32_t> number;
  // A text cut at room_ could have lost digits, so it isn't converted here.
  if (!entry.found.longer) number = catalog_text::ProfileIntFromText(entry.text, kNoIconNumber);
  // A text this conversion cannot be sure of is the system's to read.
  if (!number) {
    number = static_cast<uint32_t>(
        ReadProfileInt(keyPath_, name, kNoIconNumber, policy_.profileFile));
  }
  return static_cast<int>(*number);
}

bool DefinitionIconValues::Text(const char* name, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return false;
  buffer[0] = '\0';
  if (policy_.store != IconValueStore::ProfileFile) {
    DWORD room = static_cast<DWORD>(std::min<size_t>(size, MAXDWORD));
    if (HostRegQueryString(HKEY_LOCAL_MACHINE, keyPath_, name, buffer, room) == 0) return false;
    buffer[size - 1] = '\0';  // the classification scans the text
    return true;
  }
  // A value longer than the room is none, as a registry value is.
  if (size != room_) {
    return ReadWholeProfileString(keyPath_, name, buffer, size, policy_.profileFile) > 0;
  }
  const ProfileEntry& entry = Read(name);
  if (entry.found.length == 0) return false;
  memcpy(buffer, entry.text, entry.found.length + 1);
  return true;
}

void DefinitionIconValues::Write(const char* name, const char* value) {
  if (policy_.store == IconValueStore::ProfileFile) {
    // The held text would be stale after the write.
    Forget(name);
    WriteWholeProfileString(keyPath_, name, value, policy_.profileFile);
  } else {
    WriteRegString(HKEY_LOCAL_MACHINE, keyPath_, name, value);
  }
}

void DefinitionIconValues::Remove(const char* name) {
  if (policy_.store == IconValueStore::ProfileFile) {
    Forget(name);
    WritePrivateProfileStringA(keyPath_, name, nullptr, policy_.profileFile);
  } else {
    DeleteRegValue(HKEY_LOCAL_MACHINE, keyPath_, name);
  }
}

void SetIconInstance(HINSTANCE instance) { iconInstance = instance; }

HINSTANCE IconInstance() { return iconInstance; }

int MigrateIconValues(const char* keyPath, const IconPolicy& policy) {
  DefinitionIconValues values(keyPath, policy, kWholeProfileTextSize);
  return MigrateIconValues(values);
}

// Returns 1 when old numbers were dropped or converted, 0 when there were none or no row matches;
// in that last case they stay as they are. A normal bitmap of 126 alone finds the row with -128,
// so "APP#128" is written and both old values are removed.
int MigrateIconValues(DefinitionIconValues& values) {
  if (values.keyPath() == nullptr) return 0;
  int icon = values.Number(kIconValue);
  int normal = values.Number(kIconNormalValue);
  int selected = values.Number(kIconSelectedValue);
  if (normal < 0 && selected < 0) return 0;

  if (icon > 0) {
    // Compared with -1, not with 0: another negative number is a stored value and is removed too.
    if (normal != kNoIconNumber) values.Remove(kIconNormalValue);
    if (selected != kNoIconNumber) values.Remove(kIconSelectedValue);
    return 1;
  }

  const LegacyIconRow* row = FindLegacyIconRow(normal, selected);
  if (row == nullptr) return 0;
  char value[kConvertedIconValueSize];
  FormatLegacyIcon(row->icon, value, sizeof(value));
  // Written before the old values go, so a stop in between still leaves the definition with its
  // numbers.
  values.Write(kIconValue, value);
  values.Remove(kIconNormalValue);
  values.Remove(kIconSelectedValue);
  return 1;
}

int ReadBitmapSpec(const char* keyPath, const char* valueName, char* buffer, size_t size,
                   const IconPolicy& policy) {
  DefinitionIconValues values(keyPath, policy, size);
  return ReadBitmapSpec(values, valueName, buffer, size);
}

int ReadIconSpec(const char* keyPath, const char* valueName, const char* programPath, char* buffer,
                 size_t size, const IconPolicy& policy) {
  // The room equals the buffer's size, which lets Text answer from the held entry. Callers that
  // read several values pass their own DefinitionIconValues to the other overload and share its
  // entries.
  DefinitionIconValues values(keyPath, policy, size);
  return ReadIconSpec(values, valueName, programPath, buffer, size);
}

int ReadBitmapSpec(DefinitionIconValues& values, const char* valueName, char* buffer,
                   size_t size) {
  if (!values.Text(valueName, buffer, size)) return SPEC_NONE;
  return ClassifyBitmapSpec(buffer, size, values.policy());
}

int ReadIconSpec(DefinitionIconValues& values, const char* valueName, const char* programPath,
                 char* buffer, size_t size) {
  if (!values.Text(valueName, buffer, size)) return SPEC_NONE;
  return ClassifyIconSpec(programPath, buffer, size, values.policy());
}

// A number counts only if that bitmap really loads. For a file the text may change: a bare
// "on.bmp" becomes its full path in the utilities directory, so spec must be writable and capacity
// its true size.
int ClassifyBitmapSpec(char* spec, size_t capacity, const IconPolicy& policy) {
  if (spec == nullptr) return SPEC_NONE;
  if (uint32_t number = ParseResourceNumber(spec); number != 0) {
    return OwnBitmapLoads(number) ? SPEC_OWN_BITMAP : SPEC_NONE;
  }
  const LeadBytes& lead = SystemLeadBytes();
  if (!IsFileSpecWithSuffix(spec, kBitmapFileSuffix, lead)) return SPEC_NONE;
  if (IsBareName(spec, lead) && !ResolveUtilityPath(spec, capacity)) return SPEC_NONE;
  return FileExists(spec, policy.pathRules) ? SPEC_BITMAP_FILE : SPEC_NONE;
}

int ClassifyIconSpec(const char* programPath, char* spec, size_t capacity,
                     const IconPolicy& policy) {
  if (spec == nullptr) return SPEC_NONE;
  if (uint32_t number = ParseResourceNumber(spec); number != 0) {
    return OwnIconLoads(number) ? SPEC_OWN_ICON : SPEC_NONE;
  }
  if (HasProgramIconPrefix(spec)) {
    // The group is looked up and one icon extracted as proof before the text is changed. "APP#128"
    // then leaves "128" in spec, the form LoadLinkIcon needs; on failure the prefix stays.
    int index = FindIconGroupIndex(programPath, spec + kProgramIconPrefixLength);
    if (index < 0) return SPEC_NONE;
    UniqueIcon icon(ExtractOneIcon(programPath, index));
    if (!icon) return SPEC_NONE;
    RemoveProgramIconPrefix(spec);
    return (policy.programIconsByName && HasNonDigit(spec)) ? SPEC_PROGRAM_ICON_NAME
                                                            : SPEC_PROGRAM_ICON_ID;
  }
  if (strlen(spec) <= 4) return SPEC_NONE;
  const LeadBytes& lead = SystemLeadBytes();
  if (IsFileSpecWithSuffix(spec, kIconFileSuffix, lead)) {
    if (IsBareName(spec, lead) && !ResolveUtilityPath(spec, capacity)) return SPEC_NONE;
    return FileExists(spec, policy.pathRules) ? SPEC_ICON_FILE : SPEC_NONE;
  }
  // What remains must be a file, '#' and an index, proved by extracting the icon once.
  UniqueIcon icon(ExtractIndexedIcon(spec));
  return icon ? SPEC_FILE_ICON_INDEX : SPEC_NONE;
}

void LoadLinkBitmap(const char* spec, HANDLE* out, uint32_t defaultId) {
  if (out == nullptr) return;
  *out = nullptr;
  if (spec != nullptr) {
    *out = IsAllDigits(spec) ? static_cast<HANDLE>(LoadOwnBitmap(ParseResourceNumber(spec)))
                             : static_cast<HANDLE>(LoadBmpFile(spec));
  }
  if (*out == nullptr) *out = LoadOwnBitmap(defaultId);
}

HGLOBAL LoadBmpFile(const char* path) {
  if (path == nullptr) return nullptr;
  UniqueFile file = OpenForReading(path);
  if (!file) return nullptr;
  LARGE_INTEGER fileSize{};
  if (!GetFileSizeEx(file.get(), &fileSize)) return nullptr;

  unsigned char header[kBmpFileHeaderSize];
  if (!ReadExactly(file.get(), header, sizeof(header))) return nullptr;
  // The claimed size is held against the real file size before any memory is allocated for it.
  uint32_t blockSize =
      BmpBlockSize(header, sizeof(header), static_cast<uint64_t>(fileSize.QuadPart));
  if (blockSize == 0) return nullptr;

  UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, blockSize));
  if (!block) return nullptr;
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block.get()));
  if (bytes == nullptr) return nullptr;
  // The file position is just past the 14-byte header, so this read starts with the information
  // header.
  bool usable = ReadExactly(file.get(), bytes, blockSize) && IsUsableBmpBlock(bytes, blockSize);
  if (!usable) {
    // Undoes the lock before block frees the memory on return.
    GlobalUnlock(block.get());
    return nullptr;
  }
  // The host takes the block with the lock of its filling still held.
  return block.release();
}

// Takes the kind and the text as ReadIconSpec left them. The caller owns the icon; null means an
// unknown request or kind, or an image that didn't load.
HICON LoadLinkIcon(uint32_t request, int kind, const char* spec, const char* programPath) {
  int width = IconRequestWidth(request);
  if (width == 0 || spec == nullptr) return nullptr;
  switch (kind) {
    case SPEC_OWN_ICON:
      return LoadOwnIcon(request, static_cast<uint32_t>(catalog_text::ParseLinkInt(spec)));
    case SPEC_PROGRAM_ICON_ID:
      return LoadIconGroupImage(
          programPath, MAKEINTRESOURCEA(ResourceNumber(catalog_text::ParseLinkInt(spec))), width);
    case SPEC_PROGRAM_ICON_NAME:
      return LoadIconGroupImage(programPath, spec, width);
    case SPEC_ICON_FILE:
      // Classification only looked whether the file exists; its bytes are checked here, before
      // LoadImageA parses them.
      if (!IsUsableIcoPath(spec)) return nullptr;
      return static_cast<HICON>(
          LoadImageA(nullptr, spec, IMAGE_ICON, width, width, LR_LOADFROMFILE));
    case SPEC_FILE_ICON_INDEX:
      // No width is passed on, so this icon comes in the size ExtractIconA gives.
      return ExtractIndexedIcon(spec);
    default:
      return nullptr;
  }
}

HICON LoadOwnIcon(uint32_t request, uint32_t id) {
  int width = IconRequestWidth(request);
  WORD resource = ResourceNumber(id);
  if (width == 0 || resource == 0) return nullptr;
  return static_cast<HICON>(LoadImageA(iconInstance, MAKEINTRESOURCEA(resource), IMAGE_ICON, width,
                                       width, LR_DEFAULTCOLOR));
}

// Takes the first image whose own header states exactly this width; nothing is scaled from another
// size. Unsuitable images are skipped, but an entry whose image resource is missing ends the
// search. The icon is a separate object, so the module can be closed on return.
HICON LoadIconGroupImage(const char* programPath, const char* group, int width) {
  if (group == nullptr) return nullptr;  // group number 0 names nothing
  UniqueModule file = OpenAsDataFile(programPath);
  if (!file) return nullptr;
  ResourceBytes directory = FindResourceBytes(file.get(), group, RT_GROUP_ICON);
  if (directory.data == nullptr) return nullptr;

  size_t count = IconGroupEntryCount(directory.data, directory.size);
  for (size_t i = 0; i < count; ++i) {
    WORD id = IconGroupEntryId(directory.data, i);
    ResourceBytes image = FindResourceBytes(file.get(), MAKEINTRESOURCEA(id), RT_ICON);
    if (image.data == nullptr) return nullptr;
    IconImageHeader header{};
    if (!ReadIconImageHeader(image.data, image.size, &header) || header.width != width) continue;
    if (!IsUsableIconImage(image.data, image.size)) continue;
    if (HICON icon = IconFromImage(image, header)) return icon;
  }
  return nullptr;
}

int FindIconGroupIndex(const char* programPath, const char* name) {
  if (name == nullptr) return -1;
  UniqueModule file = OpenAsDataFile(programPath);
  if (!file) return -1;
  GroupSearch search{name, catalog_text::ParseLinkInt(name)};
  // The return value isn't used, since a match stops the walk with FALSE; search.found tells the
  // outcome.
  EnumResourceNamesA(file.get(), RT_GROUP_ICON, MatchIconGroup,
                     reinterpret_cast<LONG_PTR>(&search));
  return search.found;
}

HICON ExtractIndexedIcon(const char* spec) {
  char file[kPathBufferSize];
  if (spec == nullptr || !text::Copy(file, spec)) return nullptr;  // a cut name is another file
  // The cast is allowed because the result points into the local, writable copy; spec itself stays
  // whole.
  char* separator = const_cast<char*>(ansi::Find(file, kIndexSeparator, SystemLeadBytes()));
  if (separator == nullptr) return nullptr;
  *separator = '\0';
  return ExtractOneIcon(file, catalog_text::ParseLinkInt(separator + 1));
}

bool ResolveUtilityPath(char* name, size_t capacity) {
  if (name == nullptr) return false;
  char directory[kPathBufferSize];
  link_frame::ReadHostUtilitiesDirectory(directory);
  char joined[kPathBufferSize];
  if (!link_frame::JoinLibraryPath(directory, name, joined, sizeof(joined))) return false;
  // Checked before the copy so that name keeps its old text on failure. The terminator needs a
  // byte: a 260-byte path doesn't fit a capacity of 260.
  if (strlen(joined) >= capacity) return false;
  return text::Copy(name, capacity, joined);
}

#include "tools/dllink/store_access.h"

#include "catalog/app_locator.h"
#include "catalog/registry_helpers.h"
#include "devkit/import_patch.h"
#include "devkit/registry_lists.h"
#include "profrelay/link_lifecycle.h"
#include "profrelay/link_service.h"
#include "tools/dllink/join_text.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

namespace dllink {

std::string DefinitionsKeyPath() { return Join({kFlowLinksKeyPath, "\\", kTextCategory}); }

std::string StoredValue::Text() const { return type == REG_SZ ? DataText() : std::string(); }

std::string StoredValue::DataText() const {
  const char* begin = reinterpret_cast<const char*>(data.data());
  return std::string(begin, std::find(begin, begin + data.size(), '\0'));
}

const StoredValue* StoredDefinition::Find(const std::string& valueName) const {
  for (const StoredValue& value : values) {
    if (_stricmp(value.name.c_str(), valueName.c_str()) == 0) return &value;
  }
  return nullptr;
}

const StoredDefinition* FindDefinition(const std::vector<StoredDefinition>& definitions,
                                       const std::string& name) {
  for (const StoredDefinition& d : definitions) {
    if (_stricmp(d.name.c_str(), name.c_str()) == 0) return &d;
  }
  return nullptr;
}

std::string HexBytes(const std::vector<BYTE>& data, size_t most) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < data.size() && i < most; ++i) {
    if (i != 0) text += ',';
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0xF];
  }
  if (data.size() > most) text += ",...";
  return text;
}

namespace {

std::vector<StoredValue> ReadValues(HKEY key) {
  std::vector<StoredValue> values;
  for (devkit::RegistryValue& value : devkit::KeyValues(key)) {
    values.push_back({std::move(value.name), value.type, std::move(value.data)});
  }
  return values;
}

bool NameLess(const StoredDefinition& a, const StoredDefinition& b) {
  return _stricmp(a.name.c_str(), b.name.c_str()) < 0;
}

}  // namespace

std::optional<std::vector<StoredDefinition>> ReadStoredDefinitions(REGSAM view) {
  UniqueKey text;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DefinitionsKeyPath().c_str(), 0, KEY_READ | view,
                    text.put()) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::vector<StoredDefinition> definitions;
  for (std::string& name : devkit::SubkeyNames(text.get())) {
    StoredDefinition definition;
    definition.name = std::move(name);
    UniqueKey key;
    if (RegOpenKeyExA(text.get(), definition.name.c_str(), 0, KEY_READ | view, key.put()) ==
        ERROR_SUCCESS) {
      definition.values = ReadValues(key.get());
    }
    definitions.push_back(std::move(definition));
  }
  std::sort(definitions.begin(), definitions.end(), NameLess);
  return definitions;
}

const char* RegistryTypeName(DWORD type) {
  switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_DWORD_BIG_ENDIAN: return "REG_DWORD_BIG_ENDIAN";
    case REG_LINK: return "REG_LINK";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    case REG_NONE: return "REG_NONE";
    default: return "REG_UNKNOWN";
  }
}

RegistryView ThisProcessRegistryView() {
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  RegistryView view;
  view.wow64 = wow64 != FALSE;
  view.description = view.wow64
                         ? "the 32-bit view (HKLM\\SOFTWARE\\WOW6432Node), as the modules read it "
                           "on 64-bit Windows"
                         : "HKLM\\SOFTWARE of 32-bit Windows (a single view)";
  return view;
}

// ---------------------------------------------------------------------------
// VEVAZAZ.INI

namespace {

std::string WindowsDirectory() {
  char directory[kPathBufferSize] = {};
  UINT length = GetWindowsDirectoryA(directory, sizeof(directory));
  return length > 0 && length < sizeof(directory) ? std::string(directory, length) : "C:\\windows";
}

std::string HostProfilePath() { return Join({WindowsDirectory(), "\\", kHostProfileFile}); }

// Up to this much of the file is looked at for binary data.
constexpr DWORD kProfileSampleSize = 64 * 1024;

bool LooksLikeText(HANDLE file) {
  std::vector<unsigned char> sample(kProfileSampleSize);
  DWORD got = 0;
  if (!ReadFile(file, sample.data(), kProfileSampleSize, &got, nullptr)) return false;
  sample.resize(got);
  // A profile file in UTF-16 starts with its byte order mark.
  if (got >= 2 && sample[0] == 0xFF && sample[1] == 0xFE) return true;
  return std::find(sample.begin(), sample.end(), 0) == sample.end();
}

bool HasSection(const char* section, const std::string& file) {
  std::vector<char> names(32 * 1024);
  DWORD length = GetPrivateProfileStringA(nullptr, nullptr, "", names.data(),
                                          static_cast<DWORD>(names.size()), file.c_str());
  for (const char* name = names.data(); name < names.data() + length && *name != '\0';
       name += strlen(name) + 1) {
    if (_stricmp(name, section) == 0) return true;
  }
  return false;
}

}  // namespace

const char* ProfileStateName(ProfileState state) {
  switch (state) {
    case ProfileState::kPresent: return "present";
    case ProfileState::kMissing: return "missing";
    case ProfileState::kUnreadable: return "unreadable";
    case ProfileState::kNotText: return "notText";
    case ProfileState::kNoList: return "noList";
    case ProfileState::kEmptyList: return "emptyList";
  }
  return "present";
}

HostProfileState InspectHostProfile() {
  HostProfileState s;
  s.path = HostProfilePath();
  const char* list = profrelay::kLinkListSection;
  DWORD attributes = GetFileAttributesA(s.path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    s.state = missing ? ProfileState::kMissing : ProfileState::kUnreadable;
    s.problem = missing ? Join({s.path, " is missing: profrelay does not start without its [",
                                list, "] list of link sections"})
                        : Join({s.path, " cannot be read (error ", std::to_string(error), ")"});
    return s;
  }
  UniqueFile file(CreateFileA(s.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !file) {
    s.state = ProfileState::kUnreadable;
    s.problem = Join({s.path, " cannot be read as a file"});
    return s;
  }
  if (!LooksLikeText(file.get())) {
    s.state = ProfileState::kNotText;
    s.problem = Join({s.path, " holds binary data, not profile text: profrelay finds no [", list,
                      "] in it and does not start"});
    return s;
  }
  if (!HasSection(list, s.path)) {
    s.state = ProfileState::kNoList;
    s.problem = Join({s.path, " has no [", list, "] section: profrelay does not start without "
                      "its list of link sections"});
    return s;
  }
  char names[4] = {};
  if (GetPrivateProfileStringA(list, nullptr, "", names, sizeof(names), s.path.c_str()) == 0) {
    s.state = ProfileState::kEmptyList;
    s.problem = Join({"[", list, "] in ", s.path, " lists no link section: profrelay does not "
                      "start without one"});
  }
  return s;
}

// ---------------------------------------------------------------------------
// The session.

using GetStringFn = DWORD(WINAPI*)(LPCSTR, LPCSTR, LPCSTR, LPSTR, DWORD, LPCSTR);
using GetIntFn = UINT(WINAPI*)(LPCSTR, LPCSTR, INT, LPCSTR);
using GetSectionFn = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD, LPCSTR);
using WriteStringFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, LPCSTR, LPCSTR);

struct StoreSession::State {
  bool onTheStore = false;
  std::string problem;
  std::optional<std::vector<StoredDefinition>> registryBefore;
  std::string copyKeyPath;  // under HKEY_CURRENT_USER
  UniqueKey copyRoot;
  bool overridden = false;
  std::string profileCopy;
  std::vector<StoreChange> profileWrites;
  std::vector<std::unique_ptr<devkit::ScopedImportPatch>> patches;
  GetStringFn getString = nullptr;
  GetIntFn getInt = nullptr;
  GetSectionFn getSection = nullptr;
  WriteStringFn writeString = nullptr;
};

namespace {

StoreSession::State* session = nullptr;

bool NamesHostProfile(LPCSTR file) {
  if (file == nullptr) return false;
  return _stricmp(file, kHostProfileFile) == 0 || _stricmp(file, HostProfilePath().c_str()) == 0;
}

// The file a profile call of the session goes to.
LPCSTR SessionFile(LPCSTR file) {
  if (session == nullptr || session->onTheStore || !NamesHostProfile(file)) return file;
  return session->profileCopy.c_str();
}

DWORD WINAPI SessionGetString(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR out, DWORD size,
                              LPCSTR file) {
  return session->getString(section, key, fallback, out, size, SessionFile(file));
}

UINT WINAPI SessionGetInt(LPCSTR section, LPCSTR key, INT fallback, LPCSTR file) {
  return session->getInt(section, key, fallback, SessionFile(file));
}

DWORD WINAPI SessionGetSection(LPCSTR section, LPSTR out, DWORD size, LPCSTR file) {
  return session->getSection(section, out, size, SessionFile(file));
}

std::optional<std::string> OriginalEntry(LPCSTR section, LPCSTR key) {
  constexpr char kAbsent[] = "\x01dllink-absent\x01";
  std::vector<char> text(kWholeProfileTextSize * 4);
  session->getString(section, key, kAbsent, text.data(), static_cast<DWORD>(text.size()),
                     HostProfilePath().c_str());
  if (strcmp(text.data(), kAbsent) == 0) return std::nullopt;
  return std::string(text.data());
}

BOOL WINAPI SessionWriteString(LPCSTR section, LPCSTR key, LPCSTR text, LPCSTR file) {
  if (NamesHostProfile(file) && section != nullptr) {
    StoreChange change;
    change.definition = section;
    change.value = key != nullptr ? key : "";
    if (key != nullptr) change.before = OriginalEntry(section, key);
    if (text != nullptr) change.after = std::string(text);
    if (change.before != change.after) session->profileWrites.push_back(std::move(change));
  }
  return session->writeString(section, key, text, SessionFile(file));
}

template <class Fn>
void Patch(StoreSession::State& s, const char* function, Fn replacement, Fn* original) {
  auto patch = std::make_unique<devkit::ScopedImportPatch>(
      GetModuleHandleA(nullptr), "kernel32.dll", function, reinterpret_cast<void*>(replacement));
  *original = reinterpret_cast<Fn>(patch->original());
  if (!patch->active()) s.problem = Join({"cannot watch this program's ", function, " calls"});
  s.patches.push_back(std::move(patch));
}

bool CreateVolatileKey(HKEY parent, const std::string& path, UniqueKey& key) {
  return RegCreateKeyExA(parent, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                         nullptr, key.put(), nullptr) == ERROR_SUCCESS;
}

bool CopyDefinitions(HKEY copyRoot, const std::vector<StoredDefinition>& definitions) {
  UniqueKey text;
  if (!CreateVolatileKey(copyRoot, DefinitionsKeyPath(), text)) return false;
  for (const StoredDefinition& definition : definitions) {
    UniqueKey key;
    if (!CreateVolatileKey(text.get(), definition.name, key)) return false;
    for (const StoredValue& value : definition.values) {
      if (RegSetValueExA(key.get(), value.name.c_str(), 0, value.type, value.data.data(),
                         static_cast<DWORD>(value.data.size())) != ERROR_SUCCESS) {
        return false;
      }
    }
  }
  return true;
}

void SetUpRegistryCopy(StoreSession::State& s) {
  // Directly below Software, which always exists: a volatile key creates
  // no parent that would then be volatile too.
  s.copyKeyPath = Join({"Software\\DllinkStoreCopy-", std::to_string(GetCurrentProcessId())});
  RegDeleteTreeA(HKEY_CURRENT_USER, s.copyKeyPath.c_str());
  if (!CreateVolatileKey(HKEY_CURRENT_USER, s.copyKeyPath, s.copyRoot) ||
      (s.registryBefore && !CopyDefinitions(s.copyRoot.get(), *s.registryBefore))) {
    s.problem = Join({"cannot copy HKLM\\", DefinitionsKeyPath(), " to HKCU\\", s.copyKeyPath});
    return;
  }
  if (RegOverridePredefKey(HKEY_LOCAL_MACHINE, s.copyRoot.get()) != ERROR_SUCCESS) {
    s.problem = "cannot redirect HKEY_LOCAL_MACHINE to the copy of the definitions";
    return;
  }
  s.overridden = true;
}

void SetUpProfileCopy(StoreSession::State& s) {
  char directory[kPathBufferSize] = {};
  DWORD length = GetTempPathA(sizeof(directory), directory);
  if (length == 0 || length >= sizeof(directory)) {
    s.problem = "no temporary directory for the copy of VEVAZAZ.INI";
    return;
  }
  s.profileCopy = Join({directory, "dllink-copy-", std::to_string(GetCurrentProcessId()), "-",
                        kHostProfileFile});
  DeleteFileA(s.profileCopy.c_str());
  const std::string original = HostProfilePath();
  if (GetFileAttributesA(original.c_str()) != INVALID_FILE_ATTRIBUTES &&
      !CopyFileA(original.c_str(), s.profileCopy.c_str(), FALSE)) {
    s.problem = Join({"cannot copy ", original, " to ", s.profileCopy});
  }
}

void AddChange(std::vector<StoreChange>& changes, const std::string& definition,
               const std::string& value, const StoredValue* before, const StoredValue* after) {
  auto text = [](const StoredValue* v) -> std::optional<std::string> {
    if (v == nullptr) return std::nullopt;
    return v->type == REG_SZ ? v->Text() : Join({"(", RegistryTypeName(v->type), ")"});
  };
  changes.push_back({definition, value, text(before), text(after)});
}

void DiffDefinition(std::vector<StoreChange>& changes, const StoredDefinition* before,
                    const StoredDefinition* after) {
  const std::string& name = before != nullptr ? before->name : after->name;
  static const StoredDefinition kNone;
  const StoredDefinition& was = before != nullptr ? *before : kNone;
  const StoredDefinition& is = after != nullptr ? *after : kNone;
  for (const StoredValue& value : was.values) {
    const StoredValue* now = is.Find(value.name);
    if (now == nullptr || !(*now == value)) AddChange(changes, name, value.name, &value, now);
  }
  for (const StoredValue& value : is.values) {
    if (was.Find(value.name) == nullptr) AddChange(changes, name, value.name, nullptr, &value);
  }
}

}  // namespace

StoreSession::StoreSession(bool onTheStore) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.onTheStore = onTheStore;
  s.registryBefore = ReadStoredDefinitions();
  if (!onTheStore) SetUpRegistryCopy(s);
  if (!onTheStore && s.problem.empty()) SetUpProfileCopy(s);
  Patch(s, "GetPrivateProfileStringA", &SessionGetString, &s.getString);
  Patch(s, "GetPrivateProfileIntA", &SessionGetInt, &s.getInt);
  Patch(s, "GetPrivateProfileSectionA", &SessionGetSection, &s.getSection);
  Patch(s, "WritePrivateProfileStringA", &SessionWriteString, &s.writeString);
  session = &s;
}

StoreSession::~StoreSession() {
  State& s = *state_;
  if (s.writeString != nullptr && !s.profileCopy.empty()) {
    // The profile cache lets go of the copy before it goes.
    s.writeString(nullptr, nullptr, nullptr, s.profileCopy.c_str());
  }
  session = nullptr;
  s.patches.clear();
  if (s.overridden) RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  s.copyRoot.reset();
  if (!s.copyKeyPath.empty()) RegDeleteTreeA(HKEY_CURRENT_USER, s.copyKeyPath.c_str());
  if (!s.profileCopy.empty()) DeleteFileA(s.profileCopy.c_str());
}

const std::string& StoreSession::problem() const { return state_->problem; }

std::vector<StoreChange> StoreSession::changes() const {
  const State& s = *state_;
  std::vector<StoreChange> changes;
  // With the redirection on, HKEY_LOCAL_MACHINE reads the copy.
  const auto now = ReadStoredDefinitions();
  static const std::vector<StoredDefinition> kNone;
  const auto& before = s.registryBefore ? *s.registryBefore : kNone;
  const auto& after = now ? *now : kNone;
  for (const StoredDefinition& d : before) DiffDefinition(changes, &d, FindDefinition(after, d.name));
  for (const StoredDefinition& d : after) {
    if (FindDefinition(before, d.name) == nullptr) DiffDefinition(changes, nullptr, &d);
  }
  changes.insert(changes.end(), s.profileWrites.begin(), s.profileWrites.end());
  // One order for both stores: by definition, then by value name.
  std::stable_sort(changes.begin(), changes.end(), [](const StoreChange& a, const StoreChange& b) {
    int byDefinition = _stricmp(a.definition.c_str(), b.definition.c_str());
    return byDefinition != 0 ? byDefinition < 0 : _stricmp(a.value.c_str(), b.value.c_str()) < 0;
  });
  return changes;
}

}  // namespace dllink

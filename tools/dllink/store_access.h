// What dllink reads of the definitions' stores itself, beside the modules'
// own reads: the values with their registry types, the key names of any
// length, the state of VEVAZAZ.INI, and which registry view this process
// reads. And the runs of the modules' creation that must change no store:
// against a copy of the store, whose changes are the conversions the
// module's own start would make.
#pragma once

#include "frame/platform.h"
#include "frame/unique_handle.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dllink {

// HKLM's subkey of ocrrelay's definitions.
std::string DefinitionsKeyPath();

// One registry value as it is stored.
struct StoredValue {
  std::string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  // The data as a REG_SZ text reads; "" for another type.
  std::string Text() const;
  // The data up to its first zero byte, whatever its type.
  std::string DataText() const;
  bool operator==(const StoredValue&) const = default;
};

// One definition's key, with its name at any length.
struct StoredDefinition {
  std::string name;
  std::vector<StoredValue> values;  // in the key's order
  const StoredValue* Find(const std::string& valueName) const;
  bool operator==(const StoredDefinition&) const = default;
};
// The definition of that name, in any letter case; null when none.
const StoredDefinition* FindDefinition(const std::vector<StoredDefinition>& definitions,
                                       const std::string& name);

// Bytes as a .reg file lists them: two hex digits each, separated by
// commas; past `most` bytes the rest is ",...".
std::string HexBytes(const std::vector<BYTE>& data, size_t most = SIZE_MAX);

// ocrrelay's definitions under HKLM in the given view (0: this process's
// own, KEY_WOW64_64KEY or KEY_WOW64_32KEY), sorted by name in any letter
// case; nullopt when the key is missing.
std::optional<std::vector<StoredDefinition>> ReadStoredDefinitions(REGSAM view = 0);

// Registry type names, as regedit shows them.
const char* RegistryTypeName(DWORD type);

// The registry view a 32-bit process reads HKLM\SOFTWARE through.
struct RegistryView {
  bool wow64 = false;  // 64-bit Windows: the 32-bit view, WOW6432Node
  std::string description;
};
RegistryView ThisProcessRegistryView();

// How VEVAZAZ.INI stands for profrelay's start.
enum class ProfileState { kPresent, kMissing, kUnreadable, kNotText, kNoList, kEmptyList };
struct HostProfileState {
  ProfileState state = ProfileState::kPresent;
  std::string path;     // the file in the Windows directory
  std::string problem;  // why profrelay would not start; "" when present
};
HostProfileState InspectHostProfile();
// "present", "missing", ...: the state's name for scripts.
const char* ProfileStateName(ProfileState state);

// One value that a module's start would change.
struct StoreChange {
  std::string definition;
  std::string value;
  std::optional<std::string> before;  // nullopt: it was not there
  std::optional<std::string> after;   // nullopt: it is removed
};

// While it lives, the modules' creation reads and writes a copy of
// ocrrelay's definitions (HKEY_LOCAL_MACHINE is redirected in this process
// to a volatile copy under HKEY_CURRENT_USER\Software) and of VEVAZAZ.INI (the
// profile calls of this program that name it are pointed at a copy in the
// temporary directory). changes() tells what the creation wrote. With
// onTheStore set, nothing is copied: the writes go to the stores
// themselves, and are told the same way.
class StoreSession {
 public:
  explicit StoreSession(bool onTheStore);
  ~StoreSession();
  StoreSession(const StoreSession&) = delete;
  StoreSession& operator=(const StoreSession&) = delete;

  // "" when the session is set; otherwise why the stores could not be
  // copied (then nothing may run).
  const std::string& problem() const;
  // What the creation changed so far, in the order of the definitions.
  std::vector<StoreChange> changes() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace dllink

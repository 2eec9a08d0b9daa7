// The per-link settings the host keeps, the path of the link settings file,
// and the host's registry read.
#include "hostsim/host_state.h"
#include "hostsim/whole_reg_string.h"

#include "frame/unique_handle.h"

#include <optional>

namespace hostsim {
namespace {

constexpr char kDefaultSettingsFileName[] = "HOSTSIM.INI";

// Numbers and strings share one form, so a number saved by WriteSettingInt can be read back with
// ReadSettingString, and a string of decimal digits can be read with ReadSettingInt.
struct Setting {
  std::string key;
  std::string name;
  std::string text;  // numbers as their decimal text
};

// GetTempPathA returns 0 on failure and the needed size when the buffer is too short; in both
// cases the directory is emptied and the bare file name is returned. On success the path already
// ends in a backslash, so the name is appended without one.
std::string DefaultSettingsFile() {
  char directory[MAX_PATH] = "";
  DWORD length = GetTempPathA(sizeof directory, directory);
  if (length == 0 || length >= sizeof directory) directory[0] = '\0';
  return std::string(directory) + kDefaultSettingsFileName;
}

struct SettingStore {
  std::vector<Setting> settings;
  // No value means there is no settings file at all: GetSettingsFile then returns null, which is
  // not the same as an empty path.
  std::optional<std::string> settingsFile = DefaultSettingsFile();
};

SettingStore& Store() {
  static SettingStore store;
  return store;
}

// The pointer leads into the vector, so it holds only until the next Put that appends or a
// ResetSettings.
Setting* Find(const char* key, const char* name) {
  for (Setting& setting : Store().settings) {
    if (SameText(setting.key, key) && SameText(setting.name, name)) return &setting;
  }
  return nullptr;
}

void Put(const char* key, const char* name, std::string text) {
  if (Setting* setting = Find(key, name)) {
    setting->text = std::move(text);
    return;
  }
  // A std::string cannot be built from a null pointer, so a null key or name is stored as "".
  Store().settings.push_back({key ? key : "", name ? name : "", std::move(text)});
}

// A stored number: the whole text is a decimal number.
bool ParseNumber(const std::string& text, int* value) {
  // For an empty text strtol leaves end at the terminator, which the test below would accept as
  // the number 0.
  if (text.empty()) return false;
  char* end = nullptr;
  long number = strtol(text.c_str(), &end, 10);
  // With "12px" end stops at the p, so the text is refused and *value stays as it was.
  if (end == nullptr || *end != '\0') return false;
  *value = static_cast<int>(number);
  return true;
}

// The stored text or the default, cut to *bufferSize; *bufferSize is left as
// it was, so a link may pass the same size word again.
int WINAPI ReadSettingString(const char* settingsKey, const char* name, const char* defaultText,
                             char* buffer, uint32_t* bufferSize) {
  NoteServiceCall(kHostReadSettingStringAt, settingsKey, name, defaultText, buffer, bufferSize);
  if (buffer == nullptr || bufferSize == nullptr || *bufferSize == 0) return 0;
  const Setting* setting = Find(settingsKey, name);
  text::Copy(buffer, *bufferSize, setting ? setting->text.c_str() : defaultText);
  // Here 0 means that the buffer holds the default; the 0 from the check above means that nothing
  // was written.
  return setting ? 1 : 0;
}

int WINAPI ReadSettingInt(const char* settingsKey, const char* name, int defaultValue,
                          int* result) {
  NoteServiceCall(kHostReadSettingIntAt, settingsKey, name, defaultValue, result);
  if (result == nullptr) return 0;
  const Setting* setting = Find(settingsKey, name);
  int value = defaultValue;
  // A text that is no number counts as not stored: with "12px" and a default of 5, *result becomes
  // 5 and the return is 0.
  bool stored = setting != nullptr && ParseNumber(setting->text, &value);
  *result = stored ? value : defaultValue;
  return stored ? 1 : 0;
}

int WINAPI WriteSettingString(const char* settingsKey, const char* name, const char* text) {
  NoteServiceCall(kHostWriteSettingStringAt, settingsKey, name, text);
  if (settingsKey == nullptr || name == nullptr || text == nullptr) return 0;
  Put(settingsKey, name, text);
  return 1;
}

int WINAPI WriteSettingInt(const char* settingsKey, const char* name, int value) {
  NoteServiceCall(kHostWriteSettingIntAt, settingsKey, name, value);
  if (settingsKey == nullptr || name == nullptr) return 0;
  Put(settingsKey, name, std::to_string(value));
  return 1;
}

const char* WINAPI GetSettingsFile() {
  NoteServiceCall(kHostGetSettingsFileAt);
  // Taken by reference, since a copy would die at the return and leave the link a dangling
  // pointer. The pointer holds until HostSim_SetSettingsFile or ResetSettings replaces the path.
  const auto& file = Store().settingsFile;
  return file ? file->c_str() : nullptr;
}

// A string value read whole into the buffer, or refused with the buffer "".
int WINAPI RegQueryString(HKEY root, const char* keyPath, const char* valueName, char* buffer,
                          uint32_t bufferSize) {
  NoteServiceCall(kHostRegQueryStringAt, root, keyPath, valueName, buffer, bufferSize);
  return ReadWholeRegString(root, keyPath, valueName, buffer, bufferSize) ? 1 : 0;
}

}  // namespace

void FillSettingEntries(HostServiceTable& table) {
  table.HostReadSettingString = ReadSettingString;
  table.HostReadSettingInt = ReadSettingInt;
  table.HostWriteSettingString = WriteSettingString;
  table.HostWriteSettingInt = WriteSettingInt;
  table.HostGetSettingsFile = GetSettingsFile;
  table.HostRegQueryString = RegQueryString;
}

// The fresh store works out the default file path again, which also undoes
// HostSim_SetSettingsFile.
void ResetSettings() { Store() = SettingStore{}; }

}  // namespace hostsim

using namespace hostsim;

// The exported setters and getters work on the same store as the link's calls but skip
// NoteServiceCall, so they leave no note of their own.
HOSTSIM_API void WINAPI HostSim_SetSettingString(const char* key, const char* name,
                                                 const char* text) {
  Put(key, name, text ? text : "");
}

HOSTSIM_API void WINAPI HostSim_SetSettingInt(const char* key, const char* name, int value) {
  Put(key, name, std::to_string(value));
}

HOSTSIM_API int WINAPI HostSim_GetSettingString(const char* key, const char* name, char* buffer,
                                                uint32_t bufferSize) {
  const Setting* setting = Find(key, name);
  if (buffer != nullptr && bufferSize != 0) {
    text::Copy(buffer, bufferSize, setting ? setting->text.c_str() : "");
  }
  return setting ? 1 : 0;
}

HOSTSIM_API int WINAPI HostSim_GetSettingInt(const char* key, const char* name, int* value) {
  const Setting* setting = Find(key, name);
  // Parsing into a local keeps *value untouched on failure and lets a caller pass null just to ask
  // whether a number is stored.
  int number = 0;
  if (setting == nullptr || !ParseNumber(setting->text, &number)) return 0;
  if (value != nullptr) *value = number;
  return 1;
}

HOSTSIM_API uint32_t WINAPI HostSim_GetSettingCount() {
  return static_cast<uint32_t>(Store().settings.size());
}

HOSTSIM_API void WINAPI HostSim_SetSettingsFile(const char* path) {
  Store().settingsFile = path ? std::optional<std::string>(path) : std::nullopt;
}

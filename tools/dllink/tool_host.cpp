#include "tools/dllink/tool_host.h"

#include "catalog/read_observer.h"
#include "devkit/import_patch.h"
#include "frame/bounded_text.h"
#include "frame/link_frame.h"
#include "frame/unique_handle.h"
#include "hostsim/whole_reg_string.h"
#include "services/creation_observer.h"
#include "services/link_record.h"
#include "services/service_caps.h"
#include "tools/dllink/join_text.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace dllink {
namespace {

// The name is kept from the moment of creation, so later name tests need not ask the module again.
struct HostedService {
  uint32_t handle = 0;
  LinkService* record = nullptr;
  std::string name;
};

struct ToolHostState {
  HostAnswers answers;
  LinkCapsHandlerFn capabilities = nullptr;
  std::vector<HostedService> services;
  // Handles count up and are not reused after DestroyService; 0 stays free as the failure value of
  // CreateService.
  uint32_t nextHandle = 0x100;
  StepList steps;  // of the creation under way
  std::vector<CreationNote> creations;
  uint32_t contextCell = 0;
  HostOperations operations{};
  HostServiceTable table{};
};

std::unique_ptr<ToolHostState> host;

// A null text gives an empty pair of quotes, so optional values can be passed as they are.
std::string Quoted(const char* text) {
  std::string quoted = "\"";
  quoted += text != nullptr ? text : "";
  quoted += '"';
  return quoted;
}

void AddStep(std::string step) {
  if (host != nullptr) host->steps.push_back(std::move(step));
}

// A step without a place is shown as win.ini. Place a.ini, section S, name N and value v give:
// profile a.ini [S] N = "v".
std::string ProfileEntryStep(const ReadStep& step) {
  std::string line = "profile ";
  line += step.place != nullptr ? step.place : "win.ini";
  line += " [";
  line += step.section != nullptr ? step.section : "";
  line += "] ";
  line += step.name != nullptr ? step.name : "";
  line += step.found ? Join({" = ", Quoted(step.value)}) : ": none (missing, empty or too long)";
  return line;
}

// The fields change their role with the kind: for registry and class reads place is the key path,
// while for a path search or a file test name is the file looked for.
std::string ReadStepText(const ReadStep& step) {
  const std::string name = step.name != nullptr ? step.name : "";
  std::string line;
  switch (step.kind) {
    case ReadStepKind::kRegistryValue:
      line += "registry HKLM\\";
      line += step.place != nullptr ? step.place : "";
      line += " value ";
      line += name;
      line += step.found ? Join({" = ", Quoted(step.value)}) : ": none (missing or too long)";
      return line;
    case ReadStepKind::kProfileEntry:
      return ProfileEntryStep(step);
    case ReadStepKind::kClassValue:
      line += "registry HKEY_CLASSES_ROOT\\";
      line += step.place != nullptr ? step.place : "";
      line += " default value";
      line += step.found ? Join({" = ", Quoted(step.value)}) : ": cannot be read";
      return line;
    case ReadStepKind::kSearchPath:
      line += Join({"search path for ", Quoted(step.name)});
      line += step.found ? Join({": found ", Quoted(step.value)}) : ": not found";
      return line;
    case ReadStepKind::kFileTest:
      line += Join({"file ", Quoted(step.name)});
      line += step.found ? ": exists" : ": does not exist";
      return line;
  }
  return line;
}

void OnRead(const ReadStep& step) { AddStep(ReadStepText(step)); }

// Ends one creation: whatever was recorded since the previous one belongs to it and moves into its
// note, so the steps of two links do not mix.
void OnCreation(const char* name, int result, const char* reason) {
  if (host == nullptr) return;
  CreationNote note;
  note.name = name != nullptr ? name : "";
  note.result = result;
  note.reason = reason != nullptr ? reason : "";
  note.steps = std::move(host->steps);
  // A moved-from container has no promised content, so it is emptied explicitly before the next
  // creation.
  host->steps.clear();
  host->creations.push_back(std::move(note));
}

// A box the module would show goes to the steps instead: the tool never
// waits for a user.
int WINAPI ShowBoxAsStep(HWND, LPCSTR text, LPCSTR caption, UINT) {
  std::string line = "the module would show the box ";
  line += Quoted(caption);
  line += ": ";
  line += Quoted(text);
  AddStep(std::move(line));
  // The answer is OK whichever buttons the box asked for, as its style is ignored.
  return IDOK;
}

// ---------------------------------------------------------------------------
// The host's entries.

uint32_t WINAPI Enter(HostContext) { return 1; }
void WINAPI Leave(HostContext, uint32_t) {}
int WINAPI InitLink(HostContext) { return 0; }
int WINAPI UninitLink(HostContext) { return 0; }
int WINAPI CheckVersion(uint32_t) { return 1; }
HWND WINAPI MainWindow() { return nullptr; }
// The feature a link needs; no service menu, so no delete command.
int WINAPI HasFeature(uint32_t feature) { return feature == kRequiredFeature ? 1 : 0; }
HMENU WINAPI ServiceMenu(uint32_t) { return nullptr; }
int WINAPI NotifyService(uint32_t, uint32_t) { return 0; }

// Just the end mark: no packages are offered, yet the caller gets an array it can walk.
const char* const kNoOcrPackages[] = {nullptr};
const char* const* WINAPI OcrPackages() { return kNoOcrPackages; }

// The pointer leads into the host's own string and is good only until the host is gone.
const char* WINAPI SettingsFile() {
  return host != nullptr ? host->answers.settingsFile.c_str() : nullptr;
}

// Zero bytes become one because malloc(0) may return null, which a caller would take for a failed
// allocation.
void* WINAPI MemAlloc(uint32_t bytes) { return malloc(bytes != 0 ? bytes : 1); }

// The field changes only on success; after a failure the old block is still valid and still the
// caller's. A field holding null gets a first block, as realloc allows.
int WINAPI MemRealloc(char** field, uint32_t bytes) {
  if (field == nullptr) return 0;
  void* block = realloc(*field, bytes != 0 ? bytes : 1);
  if (block == nullptr) return 0;
  *field = static_cast<char*>(block);
  return 1;
}

void WINAPI MemFree(void* block) { free(block); }

// Case does not count, so "Scan" and "SCAN" are the same link name.
bool SameName(const std::string& a, const char* b) {
  return _stricmp(a.c_str(), b != nullptr ? b : "") == 0;
}

// Looks only at services created under this host and not destroyed since. Either answer becomes a
// step, so a refused name is explained in the output.
int WINAPI IsNameFree(uint32_t, const char* name) {
  if (host == nullptr) return 0;
  for (const HostedService& service : host->services) {
    if (SameName(service.name, name)) {
      AddStep(Join({"host: link name ", Quoted(name), " is taken by an earlier link"}));
      return 0;
    }
  }
  AddStep(Join({"host: link name ", Quoted(name), " is free"}));
  return 1;
}

// The handler returns the name as a 32-bit number that is turned back into a pointer, which holds
// a whole address only in a 32-bit process. A handler that leaves out at 0 gives an empty name.
// The caller must have tested host.
std::string AskName(uint32_t handle, LinkService* record) {
  uint32_t out = 0;
  if (host->capabilities != nullptr) host->capabilities(handle, record, kRequestLinkName, &out);
  const char* name = reinterpret_cast<const char*>(static_cast<uintptr_t>(out));
  return name != nullptr ? name : "";
}

// The module's handler is called back from inside this call, with a handle the module has not yet
// been given and before the service is in the list.
uint32_t WINAPI CreateService(LinkService* record) {
  if (host == nullptr || record == nullptr) return 0;
  HostedService service;
  service.handle = host->nextHandle++;
  service.record = record;
  service.name = AskName(service.handle, record);
  host->services.push_back(service);
  return service.handle;
}

// Erasing the entry also frees its name for IsNameFree. An unknown handle, or one already
// destroyed, gives 0.
int WINAPI DestroyService(uint32_t handle) {
  if (host == nullptr) return 0;
  auto& list = host->services;
  auto it = std::find_if(list.begin(), list.end(),
                         [handle](const HostedService& s) { return s.handle == handle; });
  if (it == list.end()) return 0;
  list.erase(it);
  return 1;
}

int WINAPI ActivateService(uint32_t, uint32_t) { return 1; }

// The host keeps ocrrelay's settings; this tool cannot read them, so a link
// gets the defaults, as it does on a desktop that never stored any.
int WINAPI ReadSettingString(const char* key, const char* name, const char* defaultText,
                             char* buffer, uint32_t* size) {
  if (buffer == nullptr || size == nullptr || *size == 0) return 0;
  text::Copy(buffer, *size, defaultText != nullptr ? defaultText : "");
  AddStep(Join({"host setting ", name != nullptr ? name : "", " of ", Quoted(key),
                ": kept by the host, not readable here (default ", Quoted(defaultText), ")"}));
  // 0 although the buffer is filled: the text in it is the default, not a stored value.
  return 0;
}

int WINAPI ReadSettingInt(const char* key, const char* name, int defaultValue, int* result) {
  if (result == nullptr) return 0;
  *result = defaultValue;
  AddStep(
      Join({"host setting ", name != nullptr ? name : "", " of ", Quoted(key),
            ": kept by the host, not readable here (default ", std::to_string(defaultValue), ")"}));
  return 0;
}

// A text value read for the module as the desktop reads it: REG_SZ only,
// whole or not at all.
int WINAPI RegQueryString(HKEY root, const char* keyPath, const char* valueName, char* buffer,
                          uint32_t bufferSize) {
  if (buffer == nullptr || bufferSize == 0) return 0;
  const bool read = hostsim::ReadWholeRegString(root, keyPath, valueName, buffer, bufferSize);
  // Only reads under HKLM become steps, because ReadStepText writes that root for this kind. The
  // step borrows the caller's pointers, which OnRead turns into text at once, and a failed read
  // passes null so that leftover buffer content is not shown.
  if (root == HKEY_LOCAL_MACHINE) {
    OnRead(
        {ReadStepKind::kRegistryValue, keyPath, nullptr, valueName, read ? buffer : nullptr, read});
  }
  return read ? 1 : 0;
}

void FillTable(ToolHostState& state) {
  HostServiceTable& t = state.table;
  t.size = sizeof(HostServiceTable);
  t.operations = &state.operations;
  t.currentContext = &state.contextCell;
  t.HostEnter = Enter;
  t.HostLeave = Leave;
  t.HostEnterAlt = Enter;
  t.HostLeaveAlt = Leave;
  t.HostInitLink = InitLink;
  t.HostUninitLink = UninitLink;
  t.HostCheckVersion = CheckVersion;
  t.HostCreateService = CreateService;
  t.HostDestroyService = DestroyService;
  t.HostGetMainWindow = MainWindow;
  t.HostHasFeature = HasFeature;
  t.HostGetSettingsFile = SettingsFile;
  t.HostMemAlloc = MemAlloc;
  t.HostMemRealloc = MemRealloc;
  t.HostMemFree = MemFree;
  t.HostActivateService = ActivateService;
  t.HostGetServiceMenu = ServiceMenu;
  t.HostNotifyService = NotifyService;
  t.HostIsServiceNameFree = IsNameFree;
  t.HostListOcrPackages = OcrPackages;
  t.HostRegQueryString = RegQueryString;
  t.HostReadSettingString = ReadSettingString;
  t.HostReadSettingInt = ReadSettingInt;
}

std::unique_ptr<devkit::ScopedImportPatch> boxPatch;

}  // namespace

ToolHost::ToolHost(HINSTANCE moduleData, LinkCapsHandlerFn capabilities,
                   const HostAnswers& answers) {
  host = std::make_unique<ToolHostState>();
  host->answers = answers;
  host->capabilities = capabilities;
  FillTable(*host);
  link_frame::UseToolHost(moduleData, host->table, 1);
  SetCreationObserver(OnCreation);
  SetReadObserver(OnRead);
  boxPatch = std::make_unique<devkit::ScopedImportPatch>(GetModuleHandleA(nullptr), "user32.dll",
                                                          "MessageBoxA",
                                                          reinterpret_cast<void*>(ShowBoxAsStep));
}

// Undoes the constructor in reverse, with the state last, because the hooks and the frame's table
// lead into it. Whoever needs the creations must copy them out before this, as CollectVerdicts
// does.
ToolHost::~ToolHost() {
  boxPatch.reset();
  SetReadObserver(nullptr);
  SetCreationObserver(nullptr);
  link_frame::ForgetToolHost();
  host.reset();
}

const std::vector<CreationNote>& ToolHost::creations() const { return host->creations; }

// Builds a full path beside the running program: C:\Tools\dllink.exe and ocrrelay.dll give
// C:\Tools\ocrrelay.dll. The path is set even when loading fails, so LoadModuleFor can name it. As
// a data file the module runs no code, but its resources can be read. The caller owns the handle.
HINSTANCE LoadModuleData(const char* fileName, std::string& path) {
  char self[kPathBufferSize] = {};
  link_frame::ModuleFilePath(GetModuleHandleA(nullptr), self);
  path = self;
  size_t slash = path.find_last_of("\\/");
  path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  path += fileName;
  return LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

}  // namespace dllink

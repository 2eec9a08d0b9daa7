// demohost: plays the Docklyn host for a demonstration. It registers the
// stand-in host link library (hostsim's ZEZIROD3.DLL) where a link module
// looks for it, loads each link module, runs its handshake and tells in a few
// lines what happened. Message boxes of the modules are printed, not shown.
//
//   demohost [--wait-for-viewer SECONDS] [--simulated] [MODULE ...] | --help | --version
//       (default: ocrrelay.dll profrelay.dll, then ocrrelay.dll with an old host)
//   --wait-for-viewer waits until the trace viewer's window exists, so that a
//   module with its trace switched on finds it when it starts.
//   --simulated starts no program: the host only plays the word processor.
//
// For each module it knows, the demo writes sample link definitions where
// that module reads them (ocrrelay: registry keys; profrelay: VEVAZAZ.INI and
// the host's settings file), lists the services the host then sees and sends
// two scanned pages to the WordPad link. The host really starts the Wine
// prefix's WordPad on each temporary file, and the demo plays its user: the
// first time it just closes the window, and the watch deletes the file; the
// second time it types a line, saves and closes, and the watch keeps the
// file, which the demo then removes itself. Without WordPad the demo sends to
// Notepad and the host simulates the process. Everything it wrote is removed
// or put back afterwards.
#include "frame/platform.h"

#include <optional>
#include <span>

#include "catalog/app_locator.h"
#include "devkit/host_location.h"
#include "devkit/import_patch.h"
#include "devkit/module_export.h"
#include "devkit/tool_cli.h"
#include "devkit/paths.h"
#include "devkit/scoped_registry.h"
#include "devkit/scratch_files.h"
#include "devkit/timer_recorder.h"
#include "frame/link_frame.h"
#include "frame/unique_handle.h"
#include "hostsim/hostsim_api.h"
#include "icons/icon_text.h"
#include "profrelay/link_service.h"
#include "services/service_caps.h"
#include "tools/demohost/program_window.h"

namespace {

int WINAPI PrintMessageBox(HWND, LPCSTR text, LPCSTR caption, UINT) {
  printf("    [message box] %s: %s\n", caption ? caption : "", text ? text : "");
  return IDOK;
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// ---------------------------------------------------------------------------
// Sample link definitions. A definition is a named set of values: a registry
// key for ocrrelay, a section of VEVAZAZ.INI for profrelay; the first value is
// always the display name ("noun").

struct SampleValue {
  const char* name;
  const char* value;
};
struct SampleDefinition {
  const char* key;
  SampleValue values[8];
  const char* whyNoService;  // for a definition that is meant to give none
};
using SampleWriter = std::function<void(const char* key, const char* name, const char* value)>;

// Writes each definition's values with `write` and prints them, one
// definition a line.
void WriteDefinitions(std::span<const SampleDefinition> definitions, const SampleWriter& write) {
  int width = 0;
  for (const SampleDefinition& definition : definitions) {
    width = std::max(width, static_cast<int>(strlen(definition.key)));
  }
  for (const SampleDefinition& definition : definitions) {
    printf("      %-*s", width, definition.key);
    for (const SampleValue& value : definition.values) {
      if (value.name == nullptr) break;
      write(definition.key, value.name, value.value);
      printf(" %s=\"%s\"", value.name, value.value);
    }
    printf("\n");
  }
}

const char* DisplayName(const SampleDefinition& definition) { return definition.values[0].value; }

// The definition's "icon" value for a service of that display name.
std::string IconSource(std::span<const SampleDefinition> definitions, const char* displayName) {
  for (const SampleDefinition& definition : definitions) {
    if (strcmp(DisplayName(definition), displayName) != 0) continue;
    for (const SampleValue& value : definition.values) {
      if (value.name != nullptr && strcmp(value.name, "icon") == 0) {
        return std::string("icon \"") + value.value + "\"";
      }
    }
  }
  return "the default icon 200";
}

// The link that gets the pages, and the one they go to when the prefix has
// no WordPad. Its format tokens choose the Rich Text format, which WordPad
// opens; the host's other format, "ASCII Text", would give a ".Tex" file.
constexpr char kWordPadLink[] = "WordPad";
constexpr char kFallbackLink[] = "Notepad";

// ocrrelay: saved link definitions in the registry. Two word processors of
// the Wine prefix, one on the search path, one found as the program that the
// prefix registers for ".rtf" files, and one that is not installed, which the
// locator refuses.
constexpr char kDefinitionsKey[] = "SOFTWARE\\Brightmoor\\PersistentData\\FlowLinks\\Text";
const SampleDefinition kRegistryDefinitions[] = {
    {"Notepad", {{"noun", "Notepad"}, {"exe_name", "notepad.exe"}, {"dir_type", "1"},
                 {"icon", "201"}}, nullptr},
    {"WordPad", {{"noun", kWordPadLink}, {"exe_name", "wordpad.exe"}, {"dir_type", "5"},
                 {"reg_key", ".rtf"}, {"text_format_tokens", "$rtf, $rich"}, {"icon", "206"}},
     "the prefix registers no WordPad for .rtf; the trace tells why"},
    {"Writer", {{"noun", "Office Writer"}, {"exe_name", "writer.exe"}, {"dir_type", "3"},
                {"reg_key", "DemoWriter.Document"}},
     "its file class is not registered; the trace tells why"},
};

// What the ocrrelay samples changed, each put back as it was when it goes
// (a key the demo created is deleted with it).
std::vector<std::unique_ptr<devkit::ScopedRegistryValue>> registrySamples;

void WriteRegistrySamples() {
  printf("    sample definitions under HKLM\\%s:\n", kDefinitionsKey);
  WriteDefinitions(kRegistryDefinitions, [](const char* key, const char* name, const char* value) {
    registrySamples.push_back(std::make_unique<devkit::ScopedRegistryValue>(
        HKEY_LOCAL_MACHINE, std::string(kDefinitionsKey) + "\\" + key, name));
    registrySamples.back()->SetString(value);
  });
}

void RemoveRegistrySamples() {
  // Last written first, so that the keys the first writes created go last.
  while (!registrySamples.empty()) registrySamples.pop_back();
}

// profrelay: link sections of the host's profile file VEVAZAZ.INI (in the
// Windows directory), listed in its section "IniTextLink", and each link's
// settings in the host's settings file. One link is on the search path, one
// in the directory that a section of VEVAZAZ.INI names (profrelay takes no
// registered program whose path is quoted, as the prefix registers WordPad),
// one program is not installed.
constexpr char kSettingsFileName[] = "DEMOHOST.INI";
constexpr char kWordPadDirectory[] = "C:\\Program Files\\Windows NT\\Accessories";
const SampleDefinition kProfileLinks[] = {
    {"Notepad", {{"noun", "Notepad"}, {"exe_name", "notepad.exe"}, {"dir_type", "1"},
                 {"icon", "201"}}, nullptr},
    {"WordPad", {{"noun", kWordPadLink}, {"exe_name", "wordpad.exe"}, {"dir_type", "2"},
                 {"ini_section", "WordPadDir"}, {"ini_dir_key", "Directory"},
                 {"text_format_tokens", "$rtf, $rich"}, {"icon", "206"}},
     "wordpad.exe is not in the directory of [WordPadDir]"},
    {"Writer", {{"noun", "Office Writer"}, {"exe_name", "writer.exe"}, {"dir_type", "1"}},
     "writer.exe is not on the search path"},
};
// The settings file: the Notepad link's section, and "IniTextLink", the
// section of the Any Word Processor service.
const SampleDefinition kProfileSettings[] = {
    {"Notepad", {{"OCRVendor", "HostSim OCR"}, {"DocumentFormat", "Rich Text Format (*.rtf)"}},
     nullptr},
    {"IniTextLink", {{"OCRVendor", "HostSim OCR"}, {"DocumentFormat", "ASCII Text"}}, nullptr},
};

// The system's profile functions cache a file; flushed before it is deleted
// behind their back.
void FlushProfileCache(const char* file) {
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file);
}

std::string SettingsFilePath() {
  char directory[MAX_PATH] = {};
  DWORD length = GetTempPathA(sizeof(directory), directory);
  if (length == 0 || length >= sizeof(directory)) return kSettingsFileName;
  return std::string(directory) + kSettingsFileName;
}

// VEVAZAZ.INI as the demo found it, put back byte for byte when it goes; the
// demo starts from its own links only.
std::optional<devkit::ScopedWindowsProfileFile> hostProfile;

void WriteProfileSamples() {
  hostProfile.emplace(kHostProfileFile);

  // Section "IniTextLink" names the link sections (its values are not read).
  static_assert(std::size(kProfileLinks) <= std::size(SampleDefinition{}.values));
  SampleDefinition linkList{profrelay::kLinkListSection, {}, nullptr};
  size_t listed = 0;
  for (const SampleDefinition& link : kProfileLinks) linkList.values[listed++] = {link.key, "1"};
  std::vector<SampleDefinition> sections{linkList};
  sections.insert(sections.end(), std::begin(kProfileLinks), std::end(kProfileLinks));
  sections.push_back({"WordPadDir", {{"Directory", kWordPadDirectory}}, nullptr});
  printf("    sample links in %s, by section:\n", hostProfile->path().c_str());
  WriteDefinitions(sections, [](const char* key, const char* name, const char* value) {
    WritePrivateProfileStringA(key, name, value, kHostProfileFile);
  });

  std::string settings = SettingsFilePath();
  FlushProfileCache(settings.c_str());
  DeleteFileA(settings.c_str());  // the demo's own file, left by a run that was cut short
  printf("    the host's settings file %s, by section:\n", settings.c_str());
  WriteDefinitions(kProfileSettings, [&settings](const char* key, const char* name,
                                                 const char* value) {
    WritePrivateProfileStringA(key, name, value, settings.c_str());
  });
}

void UseSampleSettingsFile() { HostSim_SetSettingsFile(SettingsFilePath().c_str()); }

void RemoveProfileSamples() {
  hostProfile.reset();
  std::string settings = SettingsFilePath();
  FlushProfileCache(settings.c_str());
  DeleteFileA(settings.c_str());
}

// What the demo does around one module.
struct ModuleDemo {
  const char* fileName;
  std::span<const SampleDefinition> definitions;
  const char* definitionsRead;  // heads the list of which definitions gave a service
  void (*writeSamples)();  // before the module is loaded
  void (*prepareHost)();   // after the host's reset, before the handshake
  void (*removeSamples)();
  bool sends;  // pages go to the WordPad link (or the fallback link)
};

const ModuleDemo kModuleDemos[] = {
    {"ocrrelay.dll", kRegistryDefinitions, "definitions read from the registry",
     WriteRegistrySamples, nullptr, RemoveRegistrySamples, true},
    {"profrelay.dll", kProfileLinks, "link sections read (profrelay writes no trace)",
     WriteProfileSamples, UseSampleSettingsFile, RemoveProfileSamples, true},
};

// A module loaded and its handshake run, with no samples and no send.
ModuleDemo HandshakeOnly(const char* fileName) {
  return ModuleDemo{fileName, {}, nullptr, nullptr, nullptr, nullptr, false};
}

ModuleDemo DemoFor(const char* fileName) {
  for (const ModuleDemo& demo : kModuleDemos) {
    if (lstrcmpiA(demo.fileName, fileName) == 0) return demo;
  }
  return HandshakeOnly(fileName);
}

// ---------------------------------------------------------------------------
// What the host sees.

std::string IconSize(uint32_t handle) {
  ICONINFO info{};
  if (handle == 0 || !GetIconInfo(reinterpret_cast<HICON>(static_cast<uintptr_t>(handle)), &info)) {
    return "none";
  }
  BITMAP bitmap{};
  GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  DestroyIcon(reinterpret_cast<HICON>(static_cast<uintptr_t>(handle)));
  return std::to_string(bitmap.bmWidth) + "x" + std::to_string(bitmap.bmWidth);
}

using devkit::Export;

// The handle of the host's service with this display name; 0 when none.
uint32_t ServiceNamed(const char* displayName) {
  for (uint32_t i = 0; i < HostSim_GetServiceCount(); ++i) {
    HostSimService service{};
    if (HostSim_GetService(i, &service) && strcmp(service.displayName, displayName) == 0) {
      return service.handle;
    }
  }
  return 0;
}

std::string ServiceName(uint32_t handle) {
  HostSimService service{};
  if (!HostSim_FindService(handle, &service)) return "?";
  return std::string("\"") + service.displayName + "\"";
}

// What the host sees of each service the link created, and which sample
// definitions gave one.
void DescribeServices(HMODULE module, const ModuleDemo& demo) {
  std::span<const SampleDefinition> definitions = demo.definitions;
  auto getCaps = Export<DocklinkGetCapsFn>(module, "DOCKLINK_GetCaps");
  uint32_t count = HostSim_GetServiceCount();
  printf("    %u service(s):\n", count);
  for (uint32_t i = 0; i < count; ++i) {
    HostSimService service{};
    if (!HostSim_GetService(i, &service)) continue;
    uint32_t name = 0, setupTemplate = 0, small = 0, large = 0;
    // A request that the flag word offers has the flag of its own number.
    uint32_t flags = getCaps(service.handle, kRequestLinkName, reinterpret_cast<uintptr_t>(&name));
    getCaps(service.handle, kRequestSetupTemplate, reinterpret_cast<uintptr_t>(&setupTemplate));
    if (flags & kIconRequestSmall) {
      getCaps(service.handle, kIconRequestSmall, reinterpret_cast<uintptr_t>(&small));
    }
    if (flags & kIconRequestLarge) {
      getCaps(service.handle, kIconRequestLarge, reinterpret_cast<uintptr_t>(&large));
    }
    const char* displayName = name ? reinterpret_cast<const char*>(static_cast<uintptr_t>(name)) : "?";
    printf("      \"%s\": flags 0x%04X, %s (%s and %s), setup page %u\n", displayName, flags,
           IconSource(definitions, displayName).c_str(), IconSize(small).c_str(),
           IconSize(large).c_str(), setupTemplate);
  }
  if (definitions.empty()) return;
  printf("    %s:\n", demo.definitionsRead);
  for (const SampleDefinition& definition : definitions) {
    if (ServiceNamed(DisplayName(definition)) != 0) {
      printf("      %s: the service \"%s\"\n", definition.key, DisplayName(definition));
    } else {
      printf("      %s: no service%s%s%s\n", definition.key, definition.whyNoService ? " (" : "",
             definition.whyNoService ? definition.whyNoService : "",
             definition.whyNoService ? ")" : "");
    }
  }
}

// ---------------------------------------------------------------------------
// A whole send.

// A scanned page recognised into a temporary file, the word processor
// started on it, and the module's watch followed until the file is deleted,
// or kept because the user saved into it.

// What the demo does as the user of the word processor.
enum class UserPart {
  kCloseUnchanged,     // reads the document and closes the window
  kEditSaveAndClose,   // types a line at the top, saves, closes
};

struct DemoPage {
  HostSimImage image;
  UserPart user;
  const char* plan;  // what the user means to do, told before the send
};

const DemoPage kDemoPages[] = {
    {{300, 1, "Letter to the council", "Dear council,\nthe scanned letter, recognised.\n"},
     UserPart::kCloseUnchanged, "the user reads it and closes the word processor"},
    {{300, 1, "Minutes of the meeting", "Minutes of the meeting of the third of March.\n"},
     UserPart::kEditSaveAndClose, "the user adds a line, saves and closes"},
};
constexpr char kTypedLine[] = "Checked by the clerk.";

// Set by --simulated: the host starts no program for any send.
bool simulatedProcesses = false;

// The sends of one module, and what they leave for the demo to clean up.
struct SendSession {
  DocklinkSendFn send;
  DocklinkGetFn get;
  devkit::TimerRecorder& timers;
  bool ticksExplained = false;
  std::vector<std::string> keptFiles;
};

// One tick of the module's watch timer, played at once instead of after its
// interval: the module asks the host to notify one of its services, and the
// host answers as it would, through DOCKLINK_Get with the notification code.
// Tells what was delivered, or that no watch timer runs.
std::string PlayWatchTick(devkit::TimerRecorder& timers, DocklinkGetFn get) {
  std::vector<devkit::RecordedTimer> live = timers.Live();
  if (live.empty()) return "no watch timer runs";
  uint32_t before = HostSim_GetNotifyCallCount();
  HostSim_SetNotifyDelivery(0);  // the demo delivers it below, as DOCKLINK_Get
  timers.Fire(live[0].id);
  HostSim_SetNotifyDelivery(1);
  HostSimNotifyCall call{};
  if (HostSim_GetNotifyCallCount() == before ||
      !HostSim_GetNotifyCall(HostSim_GetNotifyCallCount() - 1, &call)) {
    return "the tick asked for no notification";
  }
  get(call.serviceHandle, call.code, 0, 0, 0);
  return "DOCKLINK_Get(" + ServiceName(call.serviceHandle) + ", " + std::to_string(call.code) + ")";
}

std::string WatchState(const std::string& path, devkit::TimerRecorder& timers) {
  return std::string(FileExists(path) ? "file present" : "file deleted") + ", watch timer " +
         (timers.Live().empty() ? "stopped" : "running");
}

bool FileHolds(const std::string& path, const char* text) {
  std::string contents;
  if (FILE* file = fopen(path.c_str(), "rb")) {
    char chunk[4096];
    for (size_t got; (got = fread(chunk, 1, sizeof(chunk), file)) > 0;) contents.append(chunk, got);
    fclose(file);
  }
  return contents.find(text) != std::string::npos;
}

std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

void PrintQuestions(const demo::QuestionLog& asked, const char* program) {
  for (const demo::Question& question : asked) {
    std::string answer = "by closing the box";
    if (!question.answer.empty()) {
      answer = "\"";
      answer += question.answer;
      answer += "\"";
    }
    printf("      %s asks \"%s\": \"%s\"; the user answers %s\n", program,
           question.caption.c_str(), question.text.c_str(), answer.c_str());
  }
}

// Types the line at the top of the document and saves it through the
// program's own File > Save command.
void EditAndSave(HWND window, const HostSimProcess& process, const std::string& path,
                 const char* program) {
  HWND edit = demo::FindChildOfClass(window, "RichEdit");
  if (edit == nullptr) edit = demo::FindChildOfClass(window, "Edit");
  if (edit != nullptr && demo::TypeAtStart(edit, (std::string(kTypedLine) + "\n").c_str())) {
    printf("      the user types \"%s\" at the top of the document\n", kTypedLine);
  } else {
    printf("      %s's window has no edit control that takes typing\n", program);
  }
  std::string programFile = demo::ProcessProgramPath(process.processHandle);
  UINT save = demo::MenuCommandOf(programFile.c_str(), "File", "Save");
  if (save == 0) {
    printf("      no File > Save item in the menus of %s\n", programFile.c_str());
    return;
  }
  // A question on saving is whether to keep the file's format: yes.
  static constexpr int kSaveAnswers[] = {IDYES, IDOK};
  demo::QuestionLog asked;
  if (demo::RunCommandUntilFileChanges(window, process.processId, save, path, kSaveAnswers,
                                       &asked)) {
    printf("      and saves it with File > Save (menu command %u): the file is written%s\n", save,
           FileHolds(path, kTypedLine) ? " and holds the line" : ", without the line");
  } else {
    printf("      and chooses File > Save (menu command %u), but the file did not change\n", save);
  }
  PrintQuestions(asked, program);
}

// Closes the window as its close box does; a program that does not end in
// time is ended by the host.
void CloseWindow(HWND window, const HostSimProcess& process, const char* program) {
  // A question on closing can only be whether to save: the user says no.
  static constexpr int kCloseAnswers[] = {IDNO};
  demo::QuestionLog asked;
  bool ended = demo::CloseAndWaitForEnd(window, process.processId, process.processHandle,
                                        kCloseAnswers, &asked);
  PrintQuestions(asked, program);
  if (!ended) {
    printf("      the user closes the window, but %s still runs after %lu s; the host ends it\n",
           program, demo::kWindowWaitMs / 1000);
    HostSim_EndProcess(process.processWord);
    return;
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(process.processHandle, &exitCode);
  printf("      the user closes the window (its close box): %s has ended (exit code %lu)\n",
         program, exitCode);
}

// The user's part with the program really running: wait for its window on
// the file, edit and save when the page asks for it, close the window.
// Whatever does not happen in time is told, and the host ends the process.
void PlayRealUser(const HostSimProcess& process, const std::string& path, UserPart user,
                  const char* program, SendSession& session) {
  HWND window = demo::WaitForMainWindow(process.processId, process.processHandle,
                                        FileNameOf(path).c_str(), demo::kWindowWaitMs);
  if (window == nullptr && WaitForSingleObject(process.processHandle, 0) == WAIT_OBJECT_0) {
    printf("      %s ended before a window of it showed %s\n", program, FileNameOf(path).c_str());
    return;
  }
  if (window == nullptr) {
    printf("      no window of %s showed %s within %lu s; the host ends the process\n", program,
           FileNameOf(path).c_str(), demo::kWindowWaitMs / 1000);
    HostSim_EndProcess(process.processWord);
    return;
  }
  printf("      %s's window \"%s\" is open on the file\n", program,
         demo::WindowText(window).c_str());
  std::string delivered = PlayWatchTick(session.timers, session.get);
  printf("      tick 1, %s running, %s: %s\n", program, delivered.c_str(),
         WatchState(path, session.timers).c_str());
  if (user == UserPart::kEditSaveAndClose) EditAndSave(window, process, path, program);
  CloseWindow(window, process, program);
}

// The user's part with the process simulated: a save is the user's line
// added to the file, the end is the host's word.
void PlaySimulatedUser(const HostSimProcess& process, const std::string& path, UserPart user,
                       SendSession& session) {
  std::string delivered = PlayWatchTick(session.timers, session.get);
  printf("      tick 1, word processor running, %s: %s\n", delivered.c_str(),
         WatchState(path, session.timers).c_str());
  if (user == UserPart::kEditSaveAndClose) {
      if (FILE* file = fopen(path.c_str(), "ab")) {
      fprintf(file, "%s\r\n", kTypedLine);
      fclose(file);
      printf("      the user's save is played: the line \"%s\" is added to the file\n", kTypedLine);
    }
  }
  HostSim_EndProcess(process.processWord);
  printf("      the word processor ends (HostSim_EndProcess): %s\n",
         WatchState(path, session.timers).c_str());
}

void SendPage(SendSession& session, uint32_t handle, const char* serviceName,
              const DemoPage& page) {
  ItemRef items[1] = {};
  HostSim_AddImage(&page.image, &items[0]);
  uint32_t startsBefore = HostSim_GetProcessCount();
  uint32_t ocrBefore = HostSim_GetOcrCallCount();
  bool timerBefore = !session.timers.Live().empty();
  printf("    send of \"%s\" (300 dpi, 1 bit) to \"%s\"; %s:\n", page.image.name, serviceName,
         page.plan);
  uint32_t result = session.send(handle, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(items)),
                                 1, 0, 0, 0, 0);
  printf("      DOCKLINK_Send() = %u\n", result);
  HostSimOcrCall ocr{};
  if (HostSim_GetOcrCallCount() == ocrBefore || !HostSim_GetOcrCall(ocrBefore, &ocr)) return;
  printf("      OCR with \"%s\", format \"%s\", into %s\n", ocr.ocrPackage, ocr.documentFormat,
         ocr.targetPath);
  const std::string path = ocr.targetPath;
  HostSimProcess process{};
  if (HostSim_GetProcessCount() == startsBefore || !HostSim_GetProcess(startsBefore, &process) ||
      process.processWord == 0) {
    printf("      no word processor started: %s\n", WatchState(path, session.timers).c_str());
    return;
  }
  if (process.simulated) {
    printf("      word processor \"started\" (simulated by the host): %s\n", process.commandLine);
  } else {
    printf("      %s started (process id %lu): %s\n", serviceName, process.processId,
           process.commandLine);
  }
  for (const devkit::RecordedTimer& timer : session.timers.Live()) {
    if (timerBefore) break;
    if (session.ticksExplained) {
      printf("      watch timer set again: every %u ms\n", timer.interval);
    } else {
      printf("      watch timer set: every %u ms; each tick is played at once: the link asks\n"
             "      the host to notify a service, the host calls DOCKLINK_Get with the code\n",
             timer.interval);
    }
    session.ticksExplained = true;
  }
  printf("      temporary file %s: %s\n", path.c_str(), WatchState(path, session.timers).c_str());

  if (process.simulated) {
    PlaySimulatedUser(process, path, page.user, session);
  } else {
    PlayRealUser(process, path, page.user, serviceName, session);
  }
  std::string delivered = PlayWatchTick(session.timers, session.get);
  printf("      tick 2, %s: %s\n", delivered.c_str(), WatchState(path, session.timers).c_str());
  if (!session.timers.Live().empty()) {
    delivered = PlayWatchTick(session.timers, session.get);
    printf("      tick 3, %s: %s\n", delivered.c_str(), WatchState(path, session.timers).c_str());
  }
  if (FileExists(path)) {
    printf("      the link keeps %s: %s\n", FileNameOf(path).c_str(),
           page.user == UserPart::kEditSaveAndClose ? "it was saved into after the recognition"
                                                   : "it is still there");
    session.keptFiles.push_back(path);
  }
}

// The pages go to the WordPad link, whose program the host really starts;
// without that link (no WordPad in the prefix) to the fallback link, and
// the host simulates the process.
void DemonstrateSends(HMODULE module, SendSession& session) {
  const char* serviceName = kWordPadLink;
  bool real = !simulatedProcesses;
  if (ServiceNamed(kWordPadLink) == 0) {
    printf("    WordPad was not found in this Wine prefix, so there is no \"%s\" link; the pages\n"
           "    go to \"%s\", and the host only simulates its process\n",
           kWordPadLink, kFallbackLink);
    serviceName = kFallbackLink;
    real = false;
  }
  uint32_t handle = ServiceNamed(serviceName);
  if (handle == 0) return;
  HostSim_SetProcessMode(real ? kHostSimProcessReal : kHostSimProcessSimulated);
  session.send = Export<DocklinkSendFn>(module, "DOCKLINK_Send");
  session.get = Export<DocklinkGetFn>(module, "DOCKLINK_Get");
  for (const DemoPage& page : kDemoPages) SendPage(session, handle, serviceName, page);
}

// The files the link kept (saved into) stay after it has gone; the demo
// removes them, as the user would once done with them.
void RemoveKeptFiles(const SendSession& session) {
  for (const std::string& path : session.keptFiles) {
    if (!FileExists(path)) continue;
    printf("    the demo removes the file the link kept, %s: %s\n", path.c_str(),
           DeleteFileA(path.c_str()) ? "removed" : "cannot be removed");
  }
}

// Runs the handshake of a loaded module and reports it.
void RunHandshake(HMODULE module, const ModuleDemo& demo, uint32_t tableSize) {
  devkit::ScopedImportPatch boxes(module, "user32.dll", "MessageBoxA",
                                   reinterpret_cast<void*>(&PrintMessageBox));
  devkit::TimerRecorder timers(module);
  auto checkPresence = Export<DocklinkCheckPresenceFn>(module, "DOCKLINK_CheckPresence");
  auto initialize = Export<DocklinkInitializeFn>(module, "DOCKLINK_Initialize");
  auto uninitialize = Export<DocklinkUninitializeFn>(module, "DOCKLINK_Uninitialize");
  if (!checkPresence || !initialize || !uninitialize) {
    printf("    is not a link module (exports missing)\n");
    return;
  }
  printf("    loaded at %p; DOCKLINK_CheckPresence() = %d\n", static_cast<void*>(module),
         checkPresence());

  HostSim_Reset();
  HostSim_SetTableSize(tableSize);
  if (demo.prepareHost) demo.prepareHost();
  int result = initialize();
  HostSimRequest request{};
  if (HostSim_GetLastRequest(&request)) {
    printf("    gate called: interface version %u, request %u bytes, forward table %u bytes\n",
           request.callbacks.interfaceVersion, request.callbacks.size, request.forward.size);
  }
  printf("    DOCKLINK_Initialize() = %d%s\n", result, result == 0 ? " (ready)" : " (not ready)");
  if (result == 0) DescribeServices(module, demo);
  SendSession session{nullptr, nullptr, timers, false, {}};
  if (result == 0 && demo.sends) DemonstrateSends(module, session);
  if (result == 0) {
    printf("    host context 0x%08X; DOCKLINK_Uninitialize() = %d\n", request.context,
           uninitialize());
  }
  RemoveKeptFiles(session);
  HostSimLeftovers leftovers{};
  if (result == 0 && HostSim_GetLeftovers(&leftovers)) {
    printf("    left behind after uninitialise: %u service(s), %u memory block(s), "
           "%u process word(s), %u timer(s)\n",
           leftovers.services, leftovers.memoryBlocks, leftovers.processWords,
           static_cast<unsigned>(timers.Live().size()));
    if (leftovers.processWords != 0) {
      printf("      (this module never releases a process word; the host keeps each one with\n"
             "      its process handle)\n");
    }
  }
  HostSimStats stats{};
  HostSim_GetStats(&stats);
  printf("    host saw: %u gate call(s), %u initialise and %u uninitialise handler call(s), "
         "%u bracketed service call(s)\n",
         stats.gateCalls, stats.initHandlerCalls, stats.uninitHandlerCalls,
         stats.serviceCalls - stats.unbracketedServiceCalls);
}

void Describe(const ModuleDemo& demo, const std::string& directory, uint32_t tableSize = 504) {
  std::string path = directory + "\\" + demo.fileName;
  printf("%s\n", demo.fileName);
  if (demo.writeSamples) demo.writeSamples();
  UniqueModule module(LoadLibraryA(path.c_str()));
  if (!module) {
    printf("    cannot be loaded (error %lu)\n", GetLastError());
  } else {
    RunHandshake(module.get(), demo, tableSize);
    module.reset();
  }
  if (demo.removeSamples) demo.removeSamples();
}

bool WaitForTraceViewer(unsigned seconds) {
  for (unsigned tenths = 0; tenths < seconds * 10; ++tenths) {
    if (FindWindowA("DLDEBUG$MAIN", nullptr) != nullptr) return true;
    Sleep(100);
  }
  return false;
}

// The demo's command line.
struct DemoOptions {
  unsigned waitForViewerSeconds = 0;  // 0: do not wait
  bool simulated = false;
  std::vector<std::string> moduleFiles;  // none: both modules, then an old host
};

constexpr char kDemoUsage[] =
    "usage: demohost [--wait-for-viewer SECONDS] [--simulated] [MODULE ...]\n"
    "  Plays the Docklyn host for each MODULE (a module file or name, such as\n"
    "  ocrrelay or profrelay.dll, in any letter case; default: both modules, then\n"
    "  ocrrelay with an old host): registers the stand-in host library, writes\n"
    "  sample links, loads the module, lists its services and sends two pages.\n"
    "  Everything written is put back afterwards.\n"
    "  --wait-for-viewer SECONDS  wait at most SECONDS for the trace viewer first\n"
    "  --simulated                start no program: the host plays the word processor\n"
    "  --version                  print the version\n"
    "exit codes: 0 the demo ran, 1 it could not set up the host, 2 bad usage\n";

// A module named without an extension is its DLL.
std::string ModuleFileOf(const std::string& name) {
  if (name.find('.') != std::string::npos) return name;
  return name + ".dll";
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  DemoOptions options;
  CLI::App app("demohost");
  app.add_option("--wait-for-viewer", options.waitForViewerSeconds)
      ->check(CLI::Range(1u, 3600u));
  app.add_flag("--simulated", options.simulated);
  app.add_option("modules", options.moduleFiles);
  const devkit::CommandLineOutcome parsed =
      devkit::ParseToolCommandLine(app, devkit::ArgumentsOf(argc, argv), "demohost", kDemoUsage);
  if (!parsed.proceed) return parsed.exitCode;

  std::string directory = devkit::ExeDirectory();
  printf("Docklyn host stand-in: registering %s\\%s\n", directory.c_str(),
         devkit::kHostLibraryFile);
  // Put back as they were when the demo ends.
  devkit::HostLocationValues hostLocation;
  if (!hostLocation.Set(directory)) {
    printf("cannot write the host's registry values\n");
    return 1;
  }
  printf("    HKCU\\%s \"%s\" = \"%s\"\n", kHostLibraryNameKey, kHostLibraryNameValue,
         devkit::kHostLibraryFile);
  printf("    HKLM\\%s \"%s\" = \"%s\"\n\n", kHostDirectoriesKey, kHostUtilitiesValue,
         directory.c_str());

  if (options.waitForViewerSeconds != 0) {
    printf("%s\n\n", WaitForTraceViewer(options.waitForViewerSeconds)
                         ? "The trace viewer is running."
                         : "No trace viewer is running.");
  }
  simulatedProcesses = options.simulated;
  if (!options.moduleFiles.empty()) {
    for (const std::string& name : options.moduleFiles) {
      const std::string file = ModuleFileOf(name);
      Describe(DemoFor(file.c_str()), directory);
    }
  } else {
    for (const ModuleDemo& demo : kModuleDemos) Describe(demo, directory);
    printf("\nThe same with an older host, whose service table holds only 200 bytes:\n");
    Describe(HandshakeOnly(kModuleDemos[0].fileName), directory, 200);
  }
  HostSim_Reset();  // ends any program that a send left running
  return 0;
}

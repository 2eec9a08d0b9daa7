#include "tools/pictures/module_pages.h"

#include "devkit/import_patch.h"
#include "devkit/module_export.h"
#include "frame/link_abi.h"
#include "frame/unique_handle.h"
#include "hostsim/hostsim_api.h"

namespace pictures {
namespace {

constexpr uint32_t kSetupTemplateRequest = 256;

constexpr char kHostPackage[] = "HostSim OCR";
constexpr char kThirdPackage[] = "Fernhill Text Scan";
// This list and the format lists below end with a null pointer, as no count is passed with them.
const char* const kOcrPackages[] = {samples::kMakersPackage, kHostPackage, kThirdPackage,
                                    nullptr};
const char* const kMakersFormats[] = {"ASCII Text",
                                      "ASCII Text with Line Breaks",
                                      "Rich Text Format (*.rtf)",
                                      "Rich Text Format with Columns (*.rtf)",
                                      "HTML Document (*.htm)",
                                      "Unicode Text (*.txt)",
                                      "Comma Separated Values (*.csv)",
                                      "Formatted Text (*.fmt)",
                                      nullptr};
const char* const kHostFormats[] = {"ASCII Text", "Rich Text Format (*.rtf)", nullptr};
const char* const kThirdFormats[] = {"Plain Text (*.txt)", "Rich Text Format (*.rtf)", nullptr};

void OfferSamplePackages() {
  HostSim_SetOcrPackages(kOcrPackages);
  HostSim_SetDocumentFormats(samples::kMakersPackage, kMakersFormats);
  HostSim_SetDocumentFormats(kHostPackage, kHostFormats);
  HostSim_SetDocumentFormats(kThirdPackage, kThirdFormats);
}

// A box that a module shows while it starts would wait for a user.
int WINAPI PrintMessageBox(HWND, LPCSTR text, LPCSTR caption, UINT) {
  // Either string may be null in a MessageBoxA call, and printf must not get a null for %s.
  printf("    [message box] %s: %s\n", caption ? caption : "", text ? text : "");
  return IDOK;
}

using devkit::Export;

struct LinkExports {
  DocklinkInitializeFn initialize;
  DocklinkUninitializeFn uninitialize;
  DocklinkGetCapsFn getCaps;
  DocklinkSetupFn setup;
};

LinkExports ExportsOf(HMODULE module) {
  return LinkExports{Export<DocklinkInitializeFn>(module, "DOCKLINK_Initialize"),
                     Export<DocklinkUninitializeFn>(module, "DOCKLINK_Uninitialize"),
                     Export<DocklinkGetCapsFn>(module, "DOCKLINK_GetCaps"),
                     Export<DocklinkSetupFn>(module, "DOCKLINK_Setup")};
}

// Template 400 of "mail.dll" gives "setup-400-mail".
std::string ShotName(uint32_t pageTemplate, const char* moduleFile) {
  std::string name = "setup-";
  name += std::to_string(pageTemplate);
  name += '-';
  name += ModuleStem(moduleFile);
  return name;
}

// A missed shot makes the result false but does not stop the loop, so the remaining pages are
// still tried.
bool ShootServicePages(const LinkExports& link, const char* moduleFile,
                       const ShotRequests& shots) {
  bool allTaken = true;
  for (uint32_t i = 0; i < HostSim_GetServiceCount(); ++i) {
    HostSimService service{};
    if (!HostSim_GetService(i, &service)) continue;
    uint32_t pageTemplate = 0;
    // The address of pageTemplate travels as a 32-bit number, which carries a whole pointer only
    // in a 32-bit process.
    link.getCaps(service.handle, kSetupTemplateRequest,
                 static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&pageTemplate)));
    PageShot shot{&shots, ShotName(pageTemplate, moduleFile)};
    HostSim_SetSetupPageScript(ShootSetupPage, &shot);
    link.setup(service.handle, 0);
    // The script holds a pointer to shot, which ends with this turn of the loop, so it is removed
    // before then.
    HostSim_SetSetupPageScript(nullptr, nullptr);
    printf("    \"%s\": page %u %s %s\n", service.displayName, pageTemplate,
           shot.taken ? "shot as" : "NOT shot as", shot.name.c_str());
    allTaken = allTaken && shot.taken;
  }
  return allTaken;
}

}  // namespace

// Cuts at the first dot, so "a.b.dll" gives "a"; without a dot, find returns npos and the whole
// name is kept.
std::string ModuleStem(const char* fileName) {
  std::string stem = fileName;
  return stem.substr(0, stem.find('.'));
}

bool ShootModulePages(const std::string& directory, const char* moduleFile,
                      const std::function<void()>& prepareHost, const ShotRequests& shots) {
  std::string path = directory;
  path += '\\';
  path += moduleFile;
  UniqueModule module(LoadLibraryA(path.c_str()));
  if (!module) {
    printf("    cannot load %s (error %lu)\n", path.c_str(), GetLastError());
    return false;
  }
  const LinkExports link = ExportsOf(module.get());
  if (!link.initialize || !link.uninitialize || !link.getCaps || !link.setup) {
    printf("    %s is not a link module\n", moduleFile);
    return false;
  }
  devkit::ScopedImportPatch boxes(module.get(), "user32.dll", "MessageBoxA",
                                   reinterpret_cast<void*>(&PrintMessageBox));
  HostSim_Reset();
  OfferSamplePackages();
  prepareHost();
  bool taken = false;
  if (link.initialize() == 0) {
    taken = ShootServicePages(link, moduleFile, shots);
    link.uninitialize();
  } else {
    printf("    DOCKLINK_Initialize of %s failed\n", moduleFile);
  }
  HostSim_Reset();
  return taken;
}

}  // namespace pictures

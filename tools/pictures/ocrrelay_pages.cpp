// ocrrelay's pages: its saved definitions are registry keys, each link's
// settings are the host's. It offers a service per definition, or the Any
// Word Processor service when none gives one, so it is started twice.
#include "catalog/registry_helpers.h"
#include "devkit/scoped_registry.h"
#include "hostsim/hostsim_api.h"
#include "ocrrelay/link_service.h"
#include "tools/pictures/module_pages.h"

namespace pictures {
namespace {

// Shoots the module's pages in two starts, first with one saved definition in the registry, then
// with none. Both starts share StoreSettings, which fills the host's settings for the link and for
// the Any Word Processor page. The first start's key must be gone before the second begins, and
// the result is true only when both succeed.
constexpr char kModuleFile[] = "ocrrelay.dll";

std::string DefinitionsKey() {
  std::string key = kFlowLinksKeyPath;
  key += '\\';
  key += kTextCategory;
  return key;
}

void StoreSettings() {
  using namespace samples;
  HostSim_SetSettingString(kLinkKey, "OCRVendor", kMakersPackage);
  HostSim_SetSettingString(kLinkKey, "DocumentFormat", kLinkFormat);
  HostSim_SetSettingInt(kLinkKey, "DisplayIcon", 1);
  HostSim_SetSettingString(ocrrelay::kAnyWordProcessorKey, "OCRVendor", kMakersPackage);
  HostSim_SetSettingString(ocrrelay::kAnyWordProcessorKey, "DocumentFormat", kTypedFormat);
  HostSim_SetSettingString(ocrrelay::kAnyWordProcessorKey, "WordProcessor", kTypedProgram);
}

}  // namespace

bool ShootOcrRelayPages(const std::string& directory, const ShotRequests& shots) {
  using namespace samples;
  const std::string definitionsKey = DefinitionsKey();
  if (devkit::KeyExists(HKEY_LOCAL_MACHINE, definitionsKey)) {
    printf("HKLM\\%s exists: the pictures want a Wine prefix without saved definitions\n",
           definitionsKey.c_str());
    return false;
  }
  printf("%s with the saved definition \"%s\":\n", kModuleFile, kLinkKey);
  bool taken = false;
  {
    devkit::ScratchKey definitions(HKEY_LOCAL_MACHINE, definitionsKey);
    taken = definitions.SetString("noun", kLinkName, kLinkKey) &&
            definitions.SetString("exe_name", kLinkProgram, kLinkKey) &&
            definitions.SetString("dir_type", "1", kLinkKey) &&
            definitions.SetString("icon", kLinkIcon, kLinkKey) &&
            ShootModulePages(directory, kModuleFile, StoreSettings, shots);
  }
  printf("%s without saved definitions:\n", kModuleFile);
  return ShootModulePages(directory, kModuleFile, StoreSettings, shots) && taken;
}

}  // namespace pictures

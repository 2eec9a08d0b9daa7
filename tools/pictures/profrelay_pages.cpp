// profrelay's pages: its links are sections of the host's profile file
// VEVAZAZ.INI, each link's settings a section of the host's settings file.
// It always offers the Any Word Processor service beside its links.
#include "catalog/app_locator.h"
#include "devkit/scratch_files.h"
#include "hostsim/hostsim_api.h"
#include "profrelay/link_service.h"
#include "tools/pictures/module_pages.h"

namespace pictures {

bool ShootProfRelayPages(const std::string& directory, const ShotRequests& shots) {
  using namespace samples;
  constexpr char kModuleFile[] = "profrelay.dll";
  printf("%s with the link section [%s]:\n", kModuleFile, kLinkKey);
  devkit::ScopedWindowsProfileFile hostProfile(kHostProfileFile);
  devkit::ScratchDirectory scratch;
  devkit::ScratchProfileFile settings(scratch, "HOSTSIM.INI");
  bool written =
      WritePrivateProfileStringA(profrelay::kLinkListSection, kLinkKey, "1", kHostProfileFile) &&
      WritePrivateProfileStringA(kLinkKey, "noun", kLinkName, kHostProfileFile) &&
      WritePrivateProfileStringA(kLinkKey, "exe_name", kLinkProgram, kHostProfileFile) &&
      WritePrivateProfileStringA(kLinkKey, "dir_type", "1", kHostProfileFile) &&
      WritePrivateProfileStringA(kLinkKey, "icon", kLinkIcon, kHostProfileFile) &&
      settings.Set(kLinkKey, "OCRVendor", kMakersPackage) &&
      settings.Set(kLinkKey, "DocumentFormat", kLinkFormat) &&
      settings.Set(profrelay::kAnyWordProcessorSection, "OCRVendor", kMakersPackage) &&
      settings.Set(profrelay::kAnyWordProcessorSection, "DocumentFormat", kTypedFormat) &&
      settings.Set(profrelay::kAnyWordProcessorSection, "WordProcessor", kTypedProgram);
  if (!written) {
    printf("    cannot write the sample links\n");
    return false;
  }
  const std::string settingsPath = settings.path();
  return ShootModulePages(
      directory, kModuleFile, [&settingsPath] { HostSim_SetSettingsFile(settingsPath.c_str()); },
      shots);
}

}  // namespace pictures

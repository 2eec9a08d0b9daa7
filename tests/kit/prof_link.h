// The fixture of the tests that drive bin/profrelay.dll as a host would:
// hostsim as the host link library, link sections of VEVAZAZ.INI in the
// Windows directory (removed again when the test ends), a scratch settings
// file that HostGetSettingsFile names, and every message box recorded.
#pragma once

#include "frame/platform.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devkit/scratch_files.h"
#include "hostsim/hostsim_api.h"
#include "tests/kit/link_fixtures.h"

namespace proftest {

using devkit::kDeleteCommand;
using devkit::kFlagsOnlyRequest;
using devkit::kHostProfile;
using devkit::kLinkListSection;
using devkit::kAnyWordProcessor;
using devkit::kWatchNotification;

// One entry of a link section.
using Entry = std::pair<const char*, std::string>;

// The host's profile file as it was before the test, put back when the test
// ends; the file starts out absent.
class ScopedHostProfile : public devkit::ScopedWindowsProfileFile {
 public:
  ScopedHostProfile() : ScopedWindowsProfileFile(kHostProfile) {}
};

class ProfRelayTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A link section with the given entries, listed under "IniTextLink" (in the
  // order of the calls). A null noun or exe name is not written.
  void AddLink(const std::string& section, const char* noun, const char* exeName,
               std::initializer_list<Entry> more = {});
  // One entry of VEVAZAZ.INI, in a section that goes when the test ends.
  void SetHostProfile(const std::string& section, const std::string& key, const std::string& value);
  std::optional<std::string> HostProfileEntry(const std::string& section, const std::string& key);
  // One entry of the settings file.
  void SetSetting(const std::string& section, const std::string& key, const std::string& value);
  std::optional<std::string> Setting(const std::string& section, const std::string& key);
  // The settings file's keys of a section, in file order.
  std::vector<std::string> SettingKeys(const std::string& section);

  int Initialize() { return link_.Initialize(); }
  // DOCKLINK_Uninitialize, then: no service, memory block or page reference
  // left in the host.
  void Uninitialize();

  // The host's services in registration order: handle and display name.
  std::vector<std::pair<uint32_t, std::string>> Services();
  // The handle of the service with this display name; 0 when there is none.
  uint32_t ServiceNamed(const std::string& name);

  uint32_t GetCaps(uint32_t service, uint32_t request, uint32_t* out);
  uint32_t Flags(uint32_t service);
  std::string LinkName(uint32_t service);
  uint32_t Send(uint32_t service, const std::vector<ItemRef>& items);
  void Notify(uint32_t service, uint32_t code);
  int SnapLinkCreate(const char* name);
  uint32_t Setup(uint32_t service);
  ItemRef Image(const char* text = "page text");

  const std::vector<testkit::RecordedBox>& Boxes() { return link_.boxes().boxes(); }

  devkit::ScratchDirectory scratch_;
  testkit::HostLocation hostLocation_;
  devkit::ScopedWinIniEntry optionsFile_{"OrbMate", "OptionsFile"};
  ScopedHostProfile hostProfile_;
  std::string settingsFile_;
  testkit::LoadedLink link_{"profrelay.dll"};
  std::vector<ItemRef> items_;
};

}  // namespace proftest

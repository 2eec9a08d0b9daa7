// The fixtures of the tests that drive a built link module as the host does,
// with hostsim as the host link library. HostedLinkTest is the preamble they
// all share: hostsim reset, the host location values naming hostsim in bin/,
// no options file named in win.ini, a scratch directory, and the module
// loaded with its boxes recorded. OcrRelayTest and ProfRelayTest add the
// stores where each module keeps its definitions and settings; a test's own
// fixture derives from one of them. Link with hostsim.
#pragma once

#include "frame/platform.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devkit/host_names.h"
#include "devkit/scratch_files.h"
#include "hostsim/hostsim_api.h"
#include "tests/kit/caller.h"
#include "tests/kit/link_fixtures.h"

namespace testkit {

// A page of 300 dpi and 1 bit per pixel, named "Scan", added to the host.
ItemRef NewImage(const char* text = "page text", Caller caller = Caller::current());

// The host's log of the link's service calls since it was last cleared, in
// order; and those at one byte position of the host's service table.
std::vector<HostSimServiceCall> ServiceCalls();
std::vector<HostSimServiceCall> ServiceCallsAt(uint32_t bytePosition);

class HostedLinkTest : public ::testing::Test {
 protected:
  // moduleFile: the module's file in bin/, such as "ocrrelay.dll".
  explicit HostedLinkTest(const char* moduleFile) : link_(moduleFile) {}

  void SetUp() override;
  // Shuts a started link down (Uninitialize), frees the module and resets
  // hostsim.
  void TearDown() override;

  int Initialize() { return link_.Initialize(); }
  // DOCKLINK_Uninitialize, and what the fixture checks after it.
  virtual void Uninitialize(Caller caller = Caller::current());

  uint32_t GetCaps(uint32_t service, uint32_t request, uint32_t* out) {
    return link_.GetCaps(service, request, out);
  }
  // The service's flag word alone.
  uint32_t Flags(uint32_t service);
  // The name the service gives the host; "" when it gives none.
  std::string LinkName(uint32_t service);
  // DOCKLINK_Send of the items, which stay alive until the next send.
  uint32_t Send(uint32_t service, const std::vector<ItemRef>& items);
  void Notify(uint32_t service, uint32_t code) { link_.Notify(service, code); }
  int SnapLinkCreate(const char* name) { return link_.SnapLinkCreate(name); }
  // The service's setup page, owned by the host's main window.
  uint32_t Setup(uint32_t service);
  // NewImage, for the fixture's own tests.
  ItemRef Image(const char* text = "page text", Caller caller = Caller::current()) {
    return NewImage(text, caller);
  }

  // The host's services in registration order.
  std::vector<HostSimService> Services();
  std::vector<std::string> ServiceNames();
  // The handle of the first service with this display name; 0 when none.
  uint32_t ServiceNamed(const std::string& name);

  const std::vector<RecordedBox>& Boxes() { return link_.boxes().boxes(); }

  devkit::ScratchDirectory scratch_;
  HostLocation hostLocation_;
  devkit::ScopedWinIniEntry optionsFile_{"OrbMate", "OptionsFile"};
  LoadedLink link_;
  std::vector<ItemRef> items_;
};

// ocrrelay.dll, its saved definitions in a scratch key under HKLM.
class OcrRelayTest : public HostedLinkTest {
 protected:
  OcrRelayTest() : HostedLinkTest("ocrrelay.dll") {}
  void SetUp() override;

  SavedDefinitions definitions_;
};

// One entry of a link section of VEVAZAZ.INI.
using ProfileEntry = std::pair<const char*, std::string>;

// The host's profile file as it was before the test, put back when the test
// ends; the file starts out absent.
class ScopedHostProfile : public devkit::ScopedWindowsProfileFile {
 public:
  ScopedHostProfile() : ScopedWindowsProfileFile(devkit::kHostProfile) {}
};

// profrelay.dll: link sections of VEVAZAZ.INI in the Windows directory
// (removed again when the test ends) and a scratch settings file that
// HostGetSettingsFile names.
class ProfRelayTest : public HostedLinkTest {
 protected:
  ProfRelayTest() : HostedLinkTest("profrelay.dll") {}
  void SetUp() override;
  void TearDown() override;
  // DOCKLINK_Uninitialize, then: no service, memory block or page reference
  // left in the host.
  void Uninitialize(Caller caller = Caller::current()) override;

  // A link section with the given entries, listed under "IniTextLink" (in the
  // order of the calls). A null noun or exe name is not written.
  void AddLink(const std::string& section, const char* noun, const char* exeName,
               std::initializer_list<ProfileEntry> more = {}, Caller caller = Caller::current());
  // One entry of VEVAZAZ.INI, in a section that goes when the test ends.
  void SetHostProfile(const std::string& section, const std::string& key, const std::string& value,
                      Caller caller = Caller::current());
  std::optional<std::string> HostProfileEntry(const std::string& section, const std::string& key);
  // VEVAZAZ.INI's keys of a section, in file order.
  std::vector<std::string> HostProfileKeys(const std::string& section);
  // One entry of the settings file.
  void SetSetting(const std::string& section, const std::string& key, const std::string& value,
                  Caller caller = Caller::current());
  std::optional<std::string> Setting(const std::string& section, const std::string& key);
  // The settings file's keys of a section, in file order.
  std::vector<std::string> SettingKeys(const std::string& section);

  ScopedHostProfile hostProfile_;
  std::string settingsFile_;
};

}  // namespace testkit

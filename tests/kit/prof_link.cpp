#include "tests/kit/prof_link.h"

namespace proftest {

void ProfRelayTest::SetUp() {
  HostSim_Reset();
  ASSERT_TRUE(scratch_.valid());
  ASSERT_TRUE(hostLocation_.Set());
  ASSERT_TRUE(optionsFile_.Delete());
  settingsFile_ = scratch_.Path("settings.ini");
  HostSim_SetSettingsFile(settingsFile_.c_str());
  ASSERT_FALSE(hostProfile_.path().empty());
  ASSERT_TRUE(link_.Load());
}

void ProfRelayTest::TearDown() {
  if (link_.initialized()) Uninitialize();
  link_.Unload();
  HostSim_Reset();
  // The profile cache must not keep the scratch file open past the test.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, settingsFile_.c_str());
}

void ProfRelayTest::AddLink(const std::string& section, const char* noun, const char* exeName,
                            std::initializer_list<Entry> more) {
  SetHostProfile(kLinkListSection, section, "1");
  if (noun != nullptr) SetHostProfile(section, "noun", noun);
  if (exeName != nullptr) SetHostProfile(section, "exe_name", exeName);
  for (const Entry& entry : more) SetHostProfile(section, entry.first, entry.second);
  if (noun == nullptr && exeName == nullptr && more.size() == 0) {
    SetHostProfile(section, "note", "empty");
  }
}

void ProfRelayTest::SetHostProfile(const std::string& section, const std::string& key,
                                   const std::string& value) {
  ASSERT_TRUE(WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), kHostProfile))
      << section << " " << key;
}

std::optional<std::string> ProfRelayTest::HostProfileEntry(const std::string& section,
                                                           const std::string& key) {
  return devkit::ReadProfileEntry(kHostProfile, section, key);
}

void ProfRelayTest::SetSetting(const std::string& section, const std::string& key,
                               const std::string& value) {
  ASSERT_TRUE(WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                                         settingsFile_.c_str()));
}

std::optional<std::string> ProfRelayTest::Setting(const std::string& section,
                                                  const std::string& key) {
  return devkit::ReadProfileEntry(settingsFile_, section, key);
}

std::vector<std::string> ProfRelayTest::SettingKeys(const std::string& section) {
  char names[4096] = {};
  DWORD length = GetPrivateProfileStringA(section.c_str(), nullptr, "", names, sizeof(names),
                                          settingsFile_.c_str());
  std::vector<std::string> keys;
  for (const char* name = names; name < names + length && *name != '\0';
       name += strlen(name) + 1) {
    keys.push_back(name);
  }
  return keys;
}

void ProfRelayTest::Uninitialize() {
  EXPECT_EQ(link_.Uninitialize(), 0);
  HostSimLeftovers left{};
  ASSERT_TRUE(HostSim_GetLeftovers(&left));
  EXPECT_EQ(left.services, 0u);
  EXPECT_EQ(left.memoryBlocks, 0u);
  EXPECT_EQ(left.pageReferences, 0u);
}

std::vector<std::pair<uint32_t, std::string>> ProfRelayTest::Services() {
  std::vector<std::pair<uint32_t, std::string>> services;
  for (uint32_t i = 0; i < HostSim_GetServiceCount(); ++i) {
    HostSimService s{};
    if (HostSim_GetService(i, &s)) services.emplace_back(s.handle, s.displayName);
  }
  return services;
}

uint32_t ProfRelayTest::ServiceNamed(const std::string& name) {
  for (const auto& [handle, displayName] : Services()) {
    if (displayName == name) return handle;
  }
  return 0;
}

uint32_t ProfRelayTest::GetCaps(uint32_t service, uint32_t request, uint32_t* out) {
  return link_.Export<DocklinkGetCapsFn>("DOCKLINK_GetCaps")(
      service, request, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(out)));
}

uint32_t ProfRelayTest::Flags(uint32_t service) {
  uint32_t out = 0;
  return GetCaps(service, kFlagsOnlyRequest, &out);
}

std::string ProfRelayTest::LinkName(uint32_t service) {
  uint32_t out = 0;
  GetCaps(service, 4, &out);
  const char* name = reinterpret_cast<const char*>(static_cast<uintptr_t>(out));
  return name != nullptr ? name : "";
}

uint32_t ProfRelayTest::Send(uint32_t service, const std::vector<ItemRef>& items) {
  items_ = items;
  return link_.Export<DocklinkSendFn>("DOCKLINK_Send")(
      service, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(items_.data())),
      static_cast<uint32_t>(items_.size()), 0, 0, 0, 0);
}

void ProfRelayTest::Notify(uint32_t service, uint32_t code) {
  link_.Export<DocklinkGetFn>("DOCKLINK_Get")(service, code, 0, 0, 0);
}

int ProfRelayTest::SnapLinkCreate(const char* name) {
  return link_.Export<SnapLinkCreateFn>("SnapLink_Create")(name);
}

uint32_t ProfRelayTest::Setup(uint32_t service) {
  return link_.Export<DocklinkSetupFn>("DOCKLINK_Setup")(
      service, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(HostSim_GetMainWindow())));
}

ItemRef ProfRelayTest::Image(const char* text) {
  HostSimImage image{300, 1, "Scan", text};
  ItemRef item{};
  EXPECT_TRUE(HostSim_AddImage(&image, &item));
  return item;
}

}  // namespace proftest

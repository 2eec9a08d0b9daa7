#include "tests/kit/hosted_link.h"

namespace testkit {

ItemRef NewImage(const char* text, Caller caller) {
  CallerTrace trace(caller);
  HostSimImage image{300, 1, "Scan", text};
  ItemRef item{};
  EXPECT_TRUE(HostSim_AddImage(&image, &item));
  return item;
}

std::vector<HostSimServiceCall> ServiceCalls() {
  std::vector<HostSimServiceCall> calls;
  for (uint32_t i = 0; i < HostSim_GetServiceCallCount(); ++i) {
    HostSimServiceCall call{};
    if (HostSim_GetServiceCall(i, &call)) calls.push_back(call);
  }
  return calls;
}

std::vector<HostSimServiceCall> ServiceCallsAt(uint32_t bytePosition) {
  std::vector<HostSimServiceCall> calls;
  for (const HostSimServiceCall& call : ServiceCalls()) {
    if (call.bytePosition == bytePosition) calls.push_back(call);
  }
  return calls;
}

namespace {

// A profile file's keys of a section, in file order.
std::vector<std::string> ProfileKeys(const std::string& file, const std::string& section) {
  char names[4096] = {};
  DWORD length =
      GetPrivateProfileStringA(section.c_str(), nullptr, "", names, sizeof(names), file.c_str());
  std::vector<std::string> keys;
  for (const char* name = names; name < names + length && *name != '\0'; name += strlen(name) + 1) {
    keys.push_back(name);
  }
  return keys;
}

}  // namespace

void HostedLinkTest::SetUp() {
  HostSim_Reset();
  ASSERT_TRUE(scratch_.valid());
  ASSERT_TRUE(hostLocation_.Set());
  ASSERT_TRUE(optionsFile_.Delete());
  ASSERT_TRUE(link_.Load());
}

void HostedLinkTest::TearDown() {
  if (link_.initialized()) Uninitialize();
  link_.Unload();
  HostSim_Reset();
}

void HostedLinkTest::Uninitialize(Caller caller) {
  CallerTrace trace(caller);
  EXPECT_EQ(link_.Uninitialize(), 0);
}

uint32_t HostedLinkTest::Flags(uint32_t service) {
  uint32_t out = 0;
  return GetCaps(service, devkit::kFlagsOnlyRequest, &out);
}

std::string HostedLinkTest::LinkName(uint32_t service) {
  uint32_t out = 0;
  GetCaps(service, devkit::kNameRequest, &out);
  const char* name = reinterpret_cast<const char*>(static_cast<uintptr_t>(out));
  return name != nullptr ? name : "";
}

uint32_t HostedLinkTest::Send(uint32_t service, const std::vector<ItemRef>& items) {
  items_ = items;
  return link_.Send(service, items_.data(), static_cast<uint32_t>(items_.size()));
}

uint32_t HostedLinkTest::Setup(uint32_t service) {
  return link_.Setup(service, HostSim_GetMainWindow());
}

std::vector<HostSimService> HostedLinkTest::Services() {
  std::vector<HostSimService> services;
  for (uint32_t i = 0; i < HostSim_GetServiceCount(); ++i) {
    HostSimService s{};
    if (HostSim_GetService(i, &s)) services.push_back(s);
  }
  return services;
}

std::vector<std::string> HostedLinkTest::ServiceNames() {
  std::vector<std::string> names;
  for (const HostSimService& s : Services()) names.push_back(s.displayName);
  return names;
}

uint32_t HostedLinkTest::ServiceNamed(const std::string& name) {
  for (const HostSimService& s : Services()) {
    if (name == s.displayName) return s.handle;
  }
  return 0;
}

void OcrRelayTest::SetUp() {
  HostedLinkTest::SetUp();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(definitions_.valid());
}

void ProfRelayTest::SetUp() {
  HostedLinkTest::SetUp();
  if (HasFatalFailure()) return;
  settingsFile_ = scratch_.Path("settings.ini");
  HostSim_SetSettingsFile(settingsFile_.c_str());
  ASSERT_FALSE(hostProfile_.path().empty());
}

void ProfRelayTest::TearDown() {
  HostedLinkTest::TearDown();
  // The profile cache must not keep the scratch file open past the test.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, settingsFile_.c_str());
}

void ProfRelayTest::Uninitialize(Caller caller) {
  CallerTrace trace(caller);
  EXPECT_EQ(link_.Uninitialize(), 0);
  HostSimLeftovers left{};
  ASSERT_TRUE(HostSim_GetLeftovers(&left));
  EXPECT_EQ(left.services, 0u);
  EXPECT_EQ(left.memoryBlocks, 0u);
  EXPECT_EQ(left.pageReferences, 0u);
}

void ProfRelayTest::AddLink(const std::string& section, const char* noun, const char* exeName,
                            std::initializer_list<ProfileEntry> more, Caller caller) {
  SetHostProfile(devkit::kLinkListSection, section, "1", caller);
  if (noun != nullptr) SetHostProfile(section, "noun", noun, caller);
  if (exeName != nullptr) SetHostProfile(section, "exe_name", exeName, caller);
  for (const ProfileEntry& entry : more) {
    SetHostProfile(section, entry.first, entry.second, caller);
  }
  if (noun == nullptr && exeName == nullptr && more.size() == 0) {
    SetHostProfile(section, "note", "empty", caller);
  }
}

void ProfRelayTest::SetHostProfile(const std::string& section, const std::string& key,
                                   const std::string& value, Caller caller) {
  CallerTrace trace(caller);
  ASSERT_TRUE(
      WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), devkit::kHostProfile))
      << section << " " << key;
}

std::optional<std::string> ProfRelayTest::HostProfileEntry(const std::string& section,
                                                           const std::string& key) {
  return devkit::ReadProfileEntry(devkit::kHostProfile, section, key);
}

void ProfRelayTest::SetSetting(const std::string& section, const std::string& key,
                               const std::string& value, Caller caller) {
  CallerTrace trace(caller);
  ASSERT_TRUE(WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                                         settingsFile_.c_str()));
}

std::optional<std::string> ProfRelayTest::Setting(const std::string& section,
                                                  const std::string& key) {
  return devkit::ReadProfileEntry(settingsFile_, section, key);
}

std::vector<std::string> ProfRelayTest::SettingKeys(const std::string& section) {
  return ProfileKeys(settingsFile_, section);
}

std::vector<std::string> ProfRelayTest::HostProfileKeys(const std::string& section) {
  return ProfileKeys(devkit::kHostProfile, section);
}

}  // namespace testkit

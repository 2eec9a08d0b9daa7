// The link handshake of both modules, driven against hostsim.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "hostsim/hostsim_api.h"
#include "tests/kit/message_box_recorder.h"
#include "tests/kit/paths.h"
#include "tests/kit/registry_fixture.h"

namespace {

struct ModuleCase {
  const char* fileName;
  uint32_t interfaceVersion;
  uint32_t tableCapacity;
};

const ModuleCase kModules[] = {
    {"ocrrelay.dll", 10240, 504},
    {"profrelay.dll", 8192, 496},
};

class Handshake : public ::testing::TestWithParam<ModuleCase> {
 protected:
  void SetUp() override {
    HostSim_Reset();
    ASSERT_TRUE(libraryName_.SetString("ZEZIROD3.DLL"));
    ASSERT_TRUE(utilities_.SetString(testkit::BinDirectory()));
    module_ = LoadLibraryA(testkit::BinPath(GetParam().fileName).c_str());
    ASSERT_NE(module_, nullptr);
    boxes_ = std::make_unique<testkit::MessageBoxRecorder>(module_);
    ASSERT_TRUE(boxes_->active());
  }
  void TearDown() override {
    boxes_.reset();
    if (module_) FreeLibrary(module_);
    HostSim_Reset();
  }

  template <typename Fn>
  Fn Export(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

  testkit::ScopedRegistryValue libraryName_{
      HKEY_CURRENT_USER, "Software\\Brightmoor\\Docklyn\\ZezIrod32DllName", "ZezIrod32DllName"};
  testkit::ScopedRegistryValue utilities_{
      HKEY_LOCAL_MACHINE, "Software\\Brightmoor\\Docklyn\\Directories", "OrbUtilities"};
  HMODULE module_ = nullptr;
  std::unique_ptr<testkit::MessageBoxRecorder> boxes_;
};

TEST_P(Handshake, ExportsTheEightPlainNames) {
  for (const char* name :
       {"DOCKLINK_CheckPresence", "DOCKLINK_Initialize", "DOCKLINK_Uninitialize",
        "DOCKLINK_GetCaps", "DOCKLINK_Send", "DOCKLINK_Get", "DOCKLINK_Setup", "SnapLink_Create"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(GetProcAddress(module_, name), nullptr);
  }
}

TEST_P(Handshake, InitializesAndUninitializes) {
  auto initialize = Export<int(WINAPI*)()>("DOCKLINK_Initialize");
  auto uninitialize = Export<int(WINAPI*)()>("DOCKLINK_Uninitialize");
  ASSERT_EQ(initialize(), 0);
  HostSimRequest request{};
  ASSERT_TRUE(HostSim_GetLastRequest(&request));
  EXPECT_EQ(request.callbacks.interfaceVersion, GetParam().interfaceVersion);
  EXPECT_EQ(request.callbacks.size, 40u);
  EXPECT_EQ(request.forward.kind, 1u);
  EXPECT_EQ(request.forward.size, 44u);
  EXPECT_EQ(request.moduleInstance, module_);
  EXPECT_EQ(uninitialize(), 0);
  HostSimStats stats{};
  HostSim_GetStats(&stats);
  EXPECT_EQ(stats.initHandlerCalls, 1u);
  EXPECT_EQ(stats.uninitHandlerCalls, 1u);
  EXPECT_TRUE(boxes_->boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(BothModules, Handshake, ::testing::ValuesIn(kModules),
                         [](const auto& info) {
                           std::string name = info.param.fileName;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace

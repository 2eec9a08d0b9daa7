// The host's registry of link services: creation and its planned failures,
// names, menus, activation and notifications.
#include "tests/hostsim/fake_link.h"
#include "tests/kit/caller.h"

namespace hostsim_test {
namespace {

using testkit::Caller;
using testkit::CallerTrace;

using Services = LinkTest;

HostSimService Find(uint32_t handle, Caller caller = Caller::current()) {
  CallerTrace trace(caller);
  HostSimService service{};
  EXPECT_TRUE(HostSim_FindService(handle, &service));
  return service;
}

TEST_F(Services, CreateActivateDestroy) {
  FakeService alpha{"Alpha"};
  FakeService beta{"Beta"};
  uint32_t a = link.CreateService(alpha);
  uint32_t b = link.CreateService(beta);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(HostSim_GetServiceCount(), 2u);
  HostSimService found = Find(a);
  EXPECT_EQ(found.context, link.context());
  // The host keeps the very address it was given as the identity of the service.
  EXPECT_EQ(found.service, reinterpret_cast<LinkService*>(&alpha));
  EXPECT_STREQ(found.displayName, "Alpha");  // asked with request 4
  // Creation does not activate; that takes a call of its own, which is also counted.
  EXPECT_EQ(found.active, 0u);

  EXPECT_EQ(link.Call(T().HostActivateService, a, 1u), 1);
  EXPECT_EQ(Find(a).active, 1u);
  EXPECT_EQ(Find(a).activateCalls, 1u);
  EXPECT_EQ(link.Call(T().HostActivateService, 0x9999u, 1u), 0);

  EXPECT_EQ(link.Call(T().HostDestroyService, a), 1);
  // The handle is dead after the first destroy, so the repeat answers 0 and leaves the other
  // service alone.
  EXPECT_EQ(link.Call(T().HostDestroyService, a), 0);
  EXPECT_EQ(HostSim_GetServiceCount(), 1u);
  HostSimService left{};
  EXPECT_FALSE(HostSim_FindService(a, &left));
}

TEST_F(Services, PlannedCreationFailures) {
  FakeService services[] = {{"One"}, {"Two"}, {"Three"}, {"Four"}};
  // Two plans work side by side. The count refuses the second call, which is "Two", and the name
  // plan refuses "Four". "One" and "Three" get through.
  HostSim_FailCreateServiceCall(2);
  HostSim_FailCreateServiceNamed("four");  // names ignore case
  const bool created[] = {true, false, true, false};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(services[i].name);
    // A handle of 0 means that creation was refused, so any other value counts as created.
    EXPECT_EQ(link.CreateService(services[i]) != 0, created[i]);
  }
  EXPECT_EQ(HostSim_GetServiceCount(), 2u);
}

TEST_F(Services, CreationOutsideABracketIsRefused) {
  FakeService service{"Loose"};
  // The table entry is called directly here, not through the link's helpers as in the other tests,
  // so no bracket is open around it.
  EXPECT_EQ(T().HostCreateService(reinterpret_cast<LinkService*>(&service)), 0u);
}

TEST_F(Services, NamesOfServicesAndAddedNamesAreTaken) {
  FakeService any{"Any Word Processor"};
  ASSERT_NE(link.CreateService(any), 0u);
  // An added name is refused just like the name of a live service, though no service stands behind
  // it.
  HostSim_AddTakenName("Reserved");
  static const struct {
    const char* name;
    // The host's answer: 1 for free, 0 for taken. The empty name matches nothing on record and so
    // counts as free.
    int free;
  } cases[] = {
      {"Any Word Processor", 0}, {"any word processor", 0}, {"Reserved", 0},
      {"Word", 1},               {"", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(link.Call(T().HostIsServiceNameFree, 4u, c.name), c.free);
  }
}

TEST_F(Services, MenuIsMadeOnFirstRequestAndDestroyedWithTheService) {
  FakeService service{"Menu"};
  uint32_t handle = link.CreateService(service);
  EXPECT_EQ(Find(handle).menu, nullptr);
  HMENU menu = link.Call(T().HostGetServiceMenu, handle);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(IsMenu(menu));
  EXPECT_EQ(link.Call(T().HostGetServiceMenu, handle), menu);
  EXPECT_EQ(Find(handle).menu, menu);
  ASSERT_TRUE(AppendMenuA(menu, MF_STRING, devkit::kDeleteCommand, "Delete this SnapLink"));
  char label[64] = "";
  GetMenuStringA(menu, devkit::kDeleteCommand, label, sizeof label, MF_BYCOMMAND);
  EXPECT_STREQ(label, "Delete this SnapLink");
  EXPECT_EQ(link.Call(T().HostGetServiceMenu, 0x9999u), nullptr);
  link.Call(T().HostDestroyService, handle);
  EXPECT_FALSE(IsMenu(menu));
}

TEST_F(Services, NotifyCallsTheHandlerWithTheChosenCode) {
  FakeService service{"Notified"};
  uint32_t handle = link.CreateService(service);
  HostSim_QueueNotifyCode(devkit::kDeleteCommand);
  static const struct {
    const char* step;
    int deliver;
    uint32_t code;
    int result;
  } cases[] = {
      {"queued code first", 1, devkit::kDeleteCommand, 1},
      {"then the default", 1, kHostSimDefaultNotifyCode, 1},
      {"not delivered", 0, kHostSimDefaultNotifyCode, 0},
  };
  uint32_t index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    HostSim_SetNotifyDelivery(c.deliver);
    size_t before = link.notifications.size();
    EXPECT_EQ(link.CallAlt(T().HostNotifyService, handle, 0u), c.result);
    HostSimNotifyCall call{};
    ASSERT_TRUE(HostSim_GetNotifyCall(index++, &call));
    EXPECT_EQ(call.serviceHandle, handle);
    EXPECT_EQ(call.code, c.code);
    EXPECT_EQ(call.delivered, static_cast<uint32_t>(c.deliver));
    ASSERT_EQ(link.notifications.size(), before + c.deliver);
    if (c.deliver) {
      EXPECT_EQ(link.notifications.back().serviceHandle, handle);
      EXPECT_EQ(link.notifications.back().service, &service);
      EXPECT_EQ(link.notifications.back().code, c.code);
    }
  }
  HostSim_SetNotifyDelivery(1);
  HostSim_SetNotifyCode(7);
  link.CallAlt(T().HostNotifyService, handle, 0u);
  EXPECT_EQ(link.notifications.back().code, 7u);
  EXPECT_EQ(link.CallAlt(T().HostNotifyService, 0u, 0u), 0);  // no such service
  EXPECT_EQ(HostSim_GetNotifyCallCount(), 5u);
}

// The delete command destroys the service from inside its own notification.
TEST_F(Services, HandlerMayDestroyTheNotifiedService) {
  FakeService doomed{"Doomed"};
  FakeService born{"Born"};
  uint32_t handle = link.CreateService(doomed);
  // The handler calls back into the host while HostNotifyService is still running. By the time it
  // returns, its service is gone and another one has been added, so the host may not rely on the
  // record it started from.
  link.onNotify = [&](uint32_t notified, FakeService*, uint32_t) {
    link.Call(T().HostDestroyService, notified);
    link.CreateService(born);
  };
  // The notification was delivered, so the answer is 1 even though the service no longer exists.
  EXPECT_EQ(link.CallAlt(T().HostNotifyService, handle, 0u), 1);
  ASSERT_EQ(HostSim_GetServiceCount(), 1u);
  HostSimService left{};
  ASSERT_TRUE(HostSim_GetService(0, &left));
  EXPECT_STREQ(left.displayName, "Born");
}

TEST_F(Services, ExportWordsReachTheHandlersOfKnownServicesOnly) {
  FakeService service{"Caps"};
  uint32_t handle = link.CreateService(service);
  uint32_t out = 0;
  EXPECT_EQ(T().HostGetCaps(link.context(), handle, devkit::kSetupTemplateRequest,
                            reinterpret_cast<uintptr_t>(&out)),
            0xC105u);
  EXPECT_EQ(out, kPageTemplate);
  EXPECT_EQ(T().HostGetCaps(link.context(), handle + 1, devkit::kSetupTemplateRequest, 0),
            kHostSimUnknownService);
  EXPECT_EQ(T().HostGet(link.context(), handle, devkit::kDeleteCommand, 0, 0, 0), 0u);
  ASSERT_FALSE(link.notifications.empty());
  EXPECT_EQ(link.notifications.back().code, devkit::kDeleteCommand);
  EXPECT_EQ(T().HostGet(link.context() + 1, handle, devkit::kDeleteCommand, 0, 0, 0),
            kHostSimUnknownService);
}

TEST_F(Services, ServicesLeftAtUninitAreReportedAndDropped) {
  FakeService kept{"Kept"};
  FakeService gone{"Gone"};
  uint32_t handle = link.CreateService(kept);
  link.Call(T().HostGetServiceMenu, handle);
  // Created and destroyed at once, so the report should count the other service only.
  link.Call(T().HostDestroyService, link.CreateService(gone));
  EXPECT_EQ(link.Close(), 0);
  EXPECT_EQ(link.uninitCalls, 1u);
  HostSimLeftovers report{};
  ASSERT_TRUE(HostSim_GetLeftovers(&report));
  EXPECT_EQ(report.services, 1u);
  EXPECT_EQ(report.memoryBlocks, 0u);
  // The close itself drops the services; no reset is needed for that.
  EXPECT_EQ(HostSim_GetServiceCount(), 0u);
}

}  // namespace
}  // namespace hostsim_test

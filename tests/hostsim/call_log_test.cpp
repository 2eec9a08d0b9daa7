// The host's log of service calls: byte position, argument words and the
// bracket each call ran in.
#include "tests/hostsim/fake_link.h"
#include "tests/kit/caller.h"

namespace hostsim_test {
namespace {

using testkit::Caller;
using testkit::CallerTrace;

using CallLog = LinkTest;

// Returns the newest log entry, at index count - 1. The default argument is evaluated where
// LastCall is called, so the trace points at the test rather than at this helper. With an empty
// log the expectation fails and a zeroed call comes back; without the check, count - 1 would wrap
// to 0xFFFFFFFF.
HostSimServiceCall LastCall(Caller caller = Caller::current()) {
  CallerTrace trace(caller);
  HostSimServiceCall call{};
  uint32_t count = HostSim_GetServiceCallCount();
  EXPECT_GT(count, 0u);
  if (count > 0) HostSim_GetServiceCall(count - 1, &call);
  return call;
}

// Copies just the first wordCount words, so unused slots of the array never take part in a
// comparison.
std::vector<uint32_t> Words(const HostSimServiceCall& call) {
  return std::vector<uint32_t>(call.words, call.words + call.wordCount);
}

TEST_F(CallLog, RecordsPositionWordsAndBracket) {
  HostSim_ClearServiceCalls();
  const ItemRef item{7, 8, 9};
  char buffer[16];
  link.Call(T().HostCheckVersion, 10240u);
  link.Call(T().HostGetPage, item, 3u);
  // An ItemRef passed by value fills three argument words, so this call logs seven: 7, 8, 9, then
  // 0, 2, the buffer's address and 16.
  link.Call(T().HostGetItemName, item, 0u, 2u, buffer, static_cast<uint32_t>(sizeof buffer));
  link.CallAlt(T().HostNotifyService, 0x1234u, 0u);
  T().HostHasFeature(2);  // no bracket

  // The buffer's address is known only at run time, so its table row holds 0 in word 5 and the
  // loop puts this value there before comparing.
  const uint32_t bufferWord = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer));
  static const struct {
    uint32_t byte;
    std::vector<uint32_t> words;
    uint32_t bracket;
  } cases[] = {
      {60, {10240}, kHostSimEnterLeave},
      {92, {7, 8, 9, 3}, kHostSimEnterLeave},
      {300, {7, 8, 9, 0, 2, 0, 16}, kHostSimEnterLeave},
      {352, {0x1234, 0}, kHostSimEnterLeaveAlt},
      {80, {2}, kHostSimNoBracket},
  };
  ASSERT_EQ(HostSim_GetServiceCallCount(), std::size(cases));
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    HostSimServiceCall call{};
    ASSERT_TRUE(HostSim_GetServiceCall(i, &call));
    EXPECT_EQ(call.bytePosition, cases[i].byte);
    std::vector<uint32_t> expected = cases[i].words;
    if (cases[i].byte == 300) expected[5] = bufferWord;
    EXPECT_EQ(Words(call), expected);
    EXPECT_EQ(call.bracket, cases[i].bracket);
  }
  // The index one past the last entry is refused, here with no output to write to.
  EXPECT_FALSE(HostSim_GetServiceCall(std::size(cases), nullptr));

  HostSimStats stats{};
  HostSim_GetStats(&stats);
  // The direct HostHasFeature call is the one without a bracket, and CallAlt made the one
  // alternate enter.
  EXPECT_EQ(stats.unbracketedServiceCalls, 1u);
  EXPECT_EQ(stats.enterAltCalls, 1u);
  EXPECT_EQ(stats.badLeaveCalls, 0u);
}

TEST_F(CallLog, EveryServiceEntryIsFilled) {
// Expands to one expectation per entry of the service list, so a run reports each null entry by
// name and byte position instead of stopping at the first.
#define DL_EXPECT_ENTRY(byte, Name, ...) EXPECT_NE(T().Name, nullptr) << #Name " at " #byte;
  DL_HOST_SERVICE_ENTRIES(DL_EXPECT_ENTRY)
#undef DL_EXPECT_ENTRY
}

TEST_F(CallLog, ClearAndResetEmptyTheLog) {
  link.Call(T().HostCheckVersion, 1u);
  EXPECT_GT(HostSim_GetServiceCallCount(), 0u);
  HostSim_ClearServiceCalls();
  EXPECT_EQ(HostSim_GetServiceCallCount(), 0u);
  // Refills the log, since otherwise the zero count after HostSim_Reset would prove nothing.
  link.Call(T().HostCheckVersion, 1u);
  HostSim_Reset();
  EXPECT_EQ(HostSim_GetServiceCallCount(), 0u);
}

// A nested call logs the innermost bracket: a link's handler called from
// inside HostNotifyService brackets its own calls with HostEnter.
TEST_F(CallLog, NestedBracketIsTheInnermost) {
  HostServiceTable& table = T();
  // This bracket stays open while link.Call enters and leaves its own. The first call must log the
  // inner kind; the second, made directly once the inner bracket is gone, must log the outer kind
  // again.
  uint32_t outer = table.HostEnterAlt(link.context());
  link.Call(table.HostCheckVersion, 1u);
  EXPECT_EQ(LastCall().bracket, kHostSimEnterLeave);
  table.HostCheckVersion(2);
  EXPECT_EQ(LastCall().bracket, kHostSimEnterLeaveAlt);
  table.HostLeaveAlt(link.context(), outer);
}

// A leave with the wrong token or of the wrong kind is counted but does not close the bracket: the
// correct leave that follows still matches, so the count stays at 1.
TEST_F(CallLog, MismatchedLeaveIsCounted) {
  HostServiceTable& table = T();
  static const struct {
    bool wrongToken;
    bool wrongKind;
  } cases[] = {{true, false}, {false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wrongToken ? "token" : "kind");
    HostSim_Reset();
    uint32_t token = table.HostEnter(link.context());
    if (c.wrongToken) table.HostLeave(link.context(), token + 1);
    if (c.wrongKind) table.HostLeaveAlt(link.context(), token);
    HostSimStats stats{};
    HostSim_GetStats(&stats);
    EXPECT_EQ(stats.badLeaveCalls, 1u);
    table.HostLeave(link.context(), token);
    HostSim_GetStats(&stats);
    EXPECT_EQ(stats.badLeaveCalls, 1u);
  }
}

TEST_F(CallLog, IdentityServices) {
  // The host's answers before any override: 10240 and 8192 are accepted versions, 2 and 5 are
  // present features, and 3 and 10241 are neither. Both services get each value, so a mix-up
  // between the two lists shows.
  static const struct {
    uint32_t value;
    int version;
    int feature;
  } cases[] = {{10240, 1, 0}, {8192, 1, 0}, {2, 0, 1}, {5, 0, 1}, {3, 0, 0}, {10241, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(link.Call(T().HostCheckVersion, c.value), c.version);
    EXPECT_EQ(link.Call(T().HostHasFeature, c.value), c.feature);
  }
  // Each override flips an answer checked in the loop above: version 10240 and feature 2 go from 1
  // to 0, feature 3 from 0 to 1.
  HostSim_SetVersionAccepted(10240, 0);
  HostSim_SetFeature(2, 0);
  HostSim_SetFeature(3, 1);
  EXPECT_EQ(link.Call(T().HostCheckVersion, 10240u), 0);
  EXPECT_EQ(link.Call(T().HostHasFeature, 2u), 0);
  EXPECT_EQ(link.Call(T().HostHasFeature, 3u), 1);
}

TEST_F(CallLog, MainWindowIsAHiddenTopLevelWindow) {
  HWND window = link.Call(T().HostGetMainWindow);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(IsWindowVisible(window));
  // GetParent also returns the owner of a popup window, so null rules out an owner as well as a
  // parent.
  EXPECT_EQ(GetParent(window), nullptr);
  EXPECT_EQ(HostSim_GetMainWindow(), window);
}

}  // namespace
}  // namespace hostsim_test

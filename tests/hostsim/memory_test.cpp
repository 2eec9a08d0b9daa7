// The host's memory services: accounting, the OwnedString reallocation
// protocol, planned failures and what a link leaves behind.
#include "tests/hostsim/fake_link.h"

namespace hostsim_test {
namespace {

using Memory = LinkTest;

// Takes a fresh snapshot on each call, so an expectation sees the counters at that moment. A copy
// kept in a local would not follow later calls.
HostSimMemoryStats Stats() {
  HostSimMemoryStats stats{};
  HostSim_GetMemoryStats(&stats);
  return stats;
}

TEST_F(Memory, AWritePastTheEndOfABlockIsCountedWhileItLivesAndOnceFreed) {
  static const struct {
    const char* name;
    uint32_t size;
    // Counted from the start of the block. With 10 bytes asked for, offsets 0 to 9 are the block's
    // own and 10 to 25 are sixteen guard bytes, probed here at both ends. An empty block still has
    // one byte at offset 0, so its guard begins at 1.
    uint32_t writeAt;  // a byte written with a value of the link's
    uint32_t breaks;
  } cases[] = {
      {"last byte of the block", 10, 9, 0},
      {"first byte past it", 10, 10, 1},
      {"last guard byte", 10, 25, 1},
      {"past an empty block's byte", 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected counts are absolute, so a break from the row before must not carry over.
    HostSim_Reset();
    auto* block = static_cast<unsigned char*>(link.Call(T().HostMemAlloc, c.size));
    ASSERT_NE(block, nullptr);
    block[c.writeAt] = 'x';
    EXPECT_EQ(Stats().guardBreaks, c.breaks);
    // The free looks at the same damaged guard again, and the count must stay as it was: one break
    // is counted once, not once alive and once freed.
    link.Call(T().HostMemFree, static_cast<void*>(block));
    EXPECT_EQ(Stats().guardBreaks, c.breaks);
  }
}

TEST_F(Memory, BlocksAreCountedUntilFreed) {
  void* first = link.Call(T().HostMemAlloc, 10u);
  // A request for zero bytes still gives a block with an address of its own. It adds one to the
  // blocks and nothing to the bytes, hence 2 blocks and 10 bytes below.
  void* second = link.Call(T().HostMemAlloc, 0u);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(Stats().outstandingBlocks, 2u);
  EXPECT_EQ(Stats().outstandingBytes, 10u);
  link.Call(T().HostMemFree, first);
  link.Call(T().HostMemFree, second);
  EXPECT_EQ(Stats().outstandingBlocks, 0u);
  EXPECT_EQ(Stats().frees, 2u);
  EXPECT_EQ(Stats().badFrees, 0u);
}

TEST_F(Memory, FreeOfAForeignPointerIsCountedNotDone) {
  char local[4];
  void* block = link.Call(T().HostMemAlloc, 4u);
  link.Call(T().HostMemFree, block);
  link.Call(T().HostMemFree, block);  // twice
  // A stack address was never handed out by the host. With the repeated free above it makes two
  // bad frees; the null below adds to neither counter.
  link.Call(T().HostMemFree, static_cast<void*>(local));
  link.Call(T().HostMemFree, static_cast<void*>(nullptr));  // nothing to do
  EXPECT_EQ(Stats().badFrees, 2u);
  EXPECT_EQ(Stats().frees, 1u);
}

TEST_F(Memory, ReallocKeepsTheTextAndMovesTheBlock) {
  char* field = nullptr;
  // Starting from a null field, the call acts as a first allocation: it stores the new address
  // through the pointer and answers nonzero.
  ASSERT_NE(link.Call(T().HostMemRealloc, &field, 6u), 0);
  ASSERT_NE(field, nullptr);
  memcpy(field, "hello", 6);
  char* before = field;

  static const struct {
    uint32_t bytes;
    const char* text;
  } cases[] = {{32, "hello"}, {6, "hello"}, {3, "he"}, {1, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    ASSERT_NE(link.Call(T().HostMemRealloc, &field, c.bytes), 0);
    // The address must change on each success, even when the block shrinks, so a caller has to
    // read the field again. The old address is only compared, not read.
    EXPECT_NE(field, before);
    EXPECT_STREQ(field, c.text);
    before = field;
  }
  EXPECT_EQ(Stats().outstandingBlocks, 1u);
  EXPECT_EQ(Stats().outstandingBytes, 1u);
  link.Call(T().HostMemFree, static_cast<void*>(field));
  EXPECT_EQ(Stats().outstandingBlocks, 0u);
}

TEST_F(Memory, ReallocRefusesFieldsItDoesNotOwn) {
  char local[8] = "x";
  char* foreign = local;
  EXPECT_EQ(link.Call(T().HostMemRealloc, &foreign, 4u), 0);
  // A refusal leaves the field as it was. This call and the one with a null field address each
  // count as a bad realloc.
  EXPECT_EQ(foreign, local);
  EXPECT_EQ(link.Call(T().HostMemRealloc, static_cast<char**>(nullptr), 4u), 0);
  EXPECT_EQ(Stats().badReallocs, 2u);
  EXPECT_EQ(Stats().outstandingBlocks, 0u);
}

TEST_F(Memory, PlannedFailuresHitTheNthAllocation) {
  // The first number says which allocation fails first, the second how many fail in a row. With 2
  // and 2 the 1st succeeds, the 2nd and 3rd fail and the 4th succeeds. Reallocs and allocs share
  // the one count.
  HostSim_FailAllocations(2, 2);
  char* field = nullptr;
  EXPECT_NE(link.Call(T().HostMemRealloc, &field, 4u), 0);  // 1st
  memcpy(field, "abc", 4);
  char* kept = field;
  EXPECT_EQ(link.Call(T().HostMemRealloc, &field, 8u), 0);  // 2nd fails
  // After a failed realloc the caller still owns the old block with its text, and has to free it,
  // as is done below.
  EXPECT_EQ(field, kept);
  EXPECT_STREQ(field, "abc");
  EXPECT_EQ(link.Call(T().HostMemAlloc, 4u), nullptr);  // 3rd fails
  void* block = link.Call(T().HostMemAlloc, 4u);         // 4th
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(Stats().failedAllocations, 2u);
  link.Call(T().HostMemFree, block);
  link.Call(T().HostMemFree, static_cast<void*>(field));

  HostSim_FailAllocations(1, 1);
  HostSim_FailAllocations(0, 0);  // called off
  block = link.Call(T().HostMemAlloc, 4u);
  EXPECT_NE(block, nullptr);
  link.Call(T().HostMemFree, block);
}

TEST_F(Memory, LeftoversOfALinkAreReportedAtUninit) {
  void* kept = link.Call(T().HostMemAlloc, 12u);
  // Allocated and freed before the close, so the report must leave it out and show only the 12
  // bytes.
  link.Call(T().HostMemFree, link.Call(T().HostMemAlloc, 3u));
  ASSERT_NE(kept, nullptr);
  HostSimLeftovers none{};
  // There is no report until the link has closed.
  EXPECT_FALSE(HostSim_GetLeftovers(&none));
  EXPECT_EQ(link.Close(), 0);
  HostSimLeftovers report{};
  ASSERT_TRUE(HostSim_GetLeftovers(&report));
  EXPECT_EQ(report.context, link.context());
  EXPECT_EQ(report.memoryBlocks, 1u);
  EXPECT_EQ(report.memoryBytes, 12u);
  HostSim_Reset();  // frees what the link left
  EXPECT_EQ(Stats().outstandingBlocks, 0u);
  EXPECT_FALSE(HostSim_GetLeftovers(&report));
}

}  // namespace
}  // namespace hostsim_test

// Gives a loaded module's heap blocks pages of their own, for the tests of
// what a module does with memory it has freed. The module's malloc and free
// (which its operator new and delete reach) are patched: every block lies
// at the end of its own committed pages, with an uncommitted page behind
// it, and a freed block's pages become inaccessible and stay so until the
// guard ends. A read or write of a freed block, or past a block's end, then
// stops the test process at once, naming the address, instead of reading
// what a later allocation left there.
//
//   testkit::GuardedModuleHeap heap(link.module());
//   ... drive the module ...
//   EXPECT_EQ(heap.LiveBlocks(), 0u);  // after its shut-down
//
// The guard can also refuse allocations of one size, to play a module that
// runs out of memory at a chosen step. Only one guard is active at a time.
#pragma once

#include <windows.h>

#include <cstddef>

namespace testkit {

class GuardedModuleHeap {
 public:
  explicit GuardedModuleHeap(HMODULE module);
  ~GuardedModuleHeap();
  GuardedModuleHeap(const GuardedModuleHeap&) = delete;
  GuardedModuleHeap& operator=(const GuardedModuleHeap&) = delete;

  // Both imports are patched.
  bool active() const { return active_; }

  // The next `count` allocations of exactly `size` bytes fail.
  void FailAllocationsOfSize(size_t size, int count = 1);
  // Allocations refused so far.
  int FailedAllocations() const;

  // Blocks handed out by this guard and not freed.
  size_t LiveBlocks() const;

 private:
  HMODULE module_;
  bool active_ = false;
};

}  // namespace testkit

// The host's memory services with accounting: every block handed out is
// known, so a test can see what a link leaked, and a free of anything else
// is counted instead of corrupting the heap.
#include "hostsim/host_state.h"

#include <map>

namespace hostsim {
namespace {

constexpr unsigned char kFreshFill = 0xCD;  // handed out, not yet written
constexpr unsigned char kFreedFill = 0xDD;  // given back
// Bytes just past every block, checked when the block goes and whenever the
// stats are read, so a link that writes past the end of a block shows it.
constexpr unsigned char kGuardFill = 0xFD;
constexpr uint32_t kGuardBytes = 16;

struct MemoryBlock {
  uint32_t size;
  HostContext owner;
};

struct MemoryStore {
  std::map<void*, MemoryBlock> blocks;
  HostSimMemoryStats stats{};
  uint64_t attempts = 0;
  uint64_t failFrom = 0;  // 0: no failure planned
  uint64_t failUntil = 0;
  uint32_t guardBreaks = 0;  // blocks found with a changed guard byte
};

MemoryStore& Store() {
  static MemoryStore store;
  return store;
}

bool NextAllocationFails() {
  MemoryStore& store = Store();
  ++store.attempts;
  bool fails = store.failFrom != 0 && store.attempts >= store.failFrom &&
               store.attempts < store.failUntil;
  if (fails) ++store.stats.failedAllocations;
  return fails;
}

// A block of at least one byte, so that every block has an address of its own.
void* NewBlock(uint32_t bytes) {
  uint32_t size = std::max<uint32_t>(bytes, 1);
  void* block = malloc(size + kGuardBytes);
  if (block == nullptr) return nullptr;
  memset(block, kFreshFill, size);
  memset(static_cast<unsigned char*>(block) + size, kGuardFill, kGuardBytes);
  Store().blocks[block] = MemoryBlock{bytes, CallerContext()};
  return block;
}

bool GuardIntact(void* block, uint32_t bytes) {
  const unsigned char* guard = static_cast<const unsigned char*>(block) + std::max<uint32_t>(bytes, 1);
  for (uint32_t i = 0; i < kGuardBytes; ++i) {
    if (guard[i] != kGuardFill) return false;
  }
  return true;
}

void DropBlock(std::map<void*, MemoryBlock>::iterator it) {
  if (!GuardIntact(it->first, it->second.size)) ++Store().guardBreaks;
  memset(it->first, kFreedFill, std::max<uint32_t>(it->second.size, 1));
  free(it->first);
  Store().blocks.erase(it);
}

void* WINAPI MemAlloc(uint32_t bytes) {
  NoteServiceCall(kHostMemAllocAt, bytes);
  if (NextAllocationFails()) return nullptr;
  void* block = NewBlock(bytes);
  if (block != nullptr) ++Store().stats.allocations;
  return block;
}

// The OwnedString protocol: *field is null or a block of this host. The
// block always moves; the text it held is kept as far as the new size
// allows (cut and terminated when it shrinks). On failure *field is as it was.
int WINAPI MemRealloc(char** field, uint32_t bytes) {
  NoteServiceCall(kHostMemReallocAt, field, bytes);
  MemoryStore& store = Store();
  if (field == nullptr) {
    ++store.stats.badReallocs;
    return 0;
  }
  auto old = store.blocks.end();
  if (*field != nullptr) {
    old = store.blocks.find(*field);
    if (old == store.blocks.end()) {
      ++store.stats.badReallocs;
      return 0;
    }
  }
  if (NextAllocationFails()) return 0;
  char* block = static_cast<char*>(NewBlock(bytes));
  if (block == nullptr) return 0;
  if (old != store.blocks.end()) {
    uint32_t kept = std::min(old->second.size, bytes);
    memcpy(block, old->first, kept);
    if (kept < old->second.size && kept > 0) block[kept - 1] = '\0';
    DropBlock(old);
  }
  *field = block;
  ++store.stats.reallocations;
  return 1;
}

void WINAPI MemFree(void* pointer) {
  NoteServiceCall(kHostMemFreeAt, pointer);
  if (pointer == nullptr) return;
  MemoryStore& store = Store();
  auto it = store.blocks.find(pointer);
  if (it == store.blocks.end()) {
    ++store.stats.badFrees;
    return;
  }
  DropBlock(it);
  ++store.stats.frees;
}

}  // namespace

void FillMemoryEntries(HostServiceTable& table) {
  table.HostMemAlloc = MemAlloc;
  table.HostMemRealloc = MemRealloc;
  table.HostMemFree = MemFree;
}

void ResetMemory() {
  MemoryStore& store = Store();
  while (!store.blocks.empty()) DropBlock(store.blocks.begin());
  store = MemoryStore{};
}

void CountMemoryOf(HostContext context, uint32_t* blocks, uint32_t* bytes) {
  *blocks = 0;
  *bytes = 0;
  for (const auto& [pointer, block] : Store().blocks) {
    if (block.owner != context) continue;
    ++*blocks;
    *bytes += block.size;
  }
}

}  // namespace hostsim

using namespace hostsim;

HOSTSIM_API void WINAPI HostSim_FailAllocations(uint32_t nth, uint32_t count) {
  MemoryStore& store = Store();
  if (nth == 0) {
    store.failFrom = store.failUntil = 0;
    return;
  }
  store.failFrom = store.attempts + nth;
  store.failUntil = store.failFrom + std::max<uint32_t>(count, 1);
}

HOSTSIM_API void WINAPI HostSim_GetMemoryStats(HostSimMemoryStats* stats) {
  if (stats == nullptr) return;
  MemoryStore& store = Store();
  *stats = store.stats;
  stats->outstandingBlocks = static_cast<uint32_t>(store.blocks.size());
  stats->outstandingBytes = 0;
  stats->guardBreaks = store.guardBreaks;
  for (const auto& [pointer, block] : store.blocks) {
    stats->outstandingBytes += block.size;
    if (!GuardIntact(pointer, block.size)) ++stats->guardBreaks;
  }
}

#include "tests/kit/guarded_heap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "devkit/import_patch.h"

namespace testkit {
namespace {

constexpr size_t kPage = 4096;
constexpr size_t kAlignment = 16;
constexpr unsigned char kFreshByte = 0xCD;
constexpr unsigned char kFreedByte = 0xDD;

using MallocFn = void*(__cdecl*)(size_t);
using FreeFn = void(__cdecl*)(void*);

// One block: its pages (committed, then one reserved page behind them) and
// the part handed to the module at their end.
struct GuardedBlock {
  char* base;
  size_t committed;
  size_t size;
  bool freed;
};

// Process-wide: the module's frees of guarded blocks must find them even
// after the guard that made them has ended.
struct HeapState {
  MallocFn originalMalloc = nullptr;
  FreeFn originalFree = nullptr;
  bool guarding = false;
  std::map<void*, GuardedBlock> blocks;  // by the address handed out
  size_t failSize = 0;
  int failCount = 0;
  int failed = 0;
  PVOID faultHandler = nullptr;
};

HeapState& Heap() {
  static HeapState heap;
  return heap;
}

[[noreturn]] void Stop(const char* what, const void* block, size_t size, const void* at) {
  fprintf(stderr, "guarded heap: the module %s block %p of %u bytes, at %p\n", what, block,
          static_cast<unsigned>(size), at);
  fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  for (;;) Sleep(INFINITE);
}

void* __cdecl GuardedMalloc(size_t size) {
  HeapState& heap = Heap();
  if (!heap.guarding) return heap.originalMalloc(size);
  if (heap.failCount > 0 && size == heap.failSize) {
    --heap.failCount;
    ++heap.failed;
    return nullptr;
  }
  const size_t rounded = (std::max<size_t>(size, 1) + kAlignment - 1) / kAlignment * kAlignment;
  const size_t committed = (rounded + kPage - 1) / kPage * kPage;
  auto* base =
      static_cast<char*>(VirtualAlloc(nullptr, committed + kPage, MEM_RESERVE, PAGE_NOACCESS));
  if (base == nullptr) return nullptr;
  if (VirtualAlloc(base, committed, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    VirtualFree(base, 0, MEM_RELEASE);
    return nullptr;
  }
  char* user = base + committed - rounded;
  memset(user, kFreshByte, rounded);
  heap.blocks[user] = GuardedBlock{base, committed, size, false};
  return user;
}

void __cdecl GuardedFree(void* pointer) {
  HeapState& heap = Heap();
  auto found = heap.blocks.find(pointer);
  if (found == heap.blocks.end()) {
    heap.originalFree(pointer);
    return;
  }
  GuardedBlock& block = found->second;
  if (block.freed) Stop("freed again the freed", pointer, block.size, pointer);
  memset(pointer, kFreedByte, block.size);
  DWORD old = 0;
  VirtualProtect(block.base, block.committed, PAGE_NOACCESS, &old);
  block.freed = true;
}

const std::pair<void* const, GuardedBlock>* BlockAt(uintptr_t address) {
  for (const auto& entry : Heap().blocks) {
    const GuardedBlock& block = entry.second;
    const auto base = reinterpret_cast<uintptr_t>(block.base);
    if (address >= base && address < base + block.committed + kPage) return &entry;
  }
  return nullptr;
}

LONG CALLBACK OnFault(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD& record = *info->ExceptionRecord;
  if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  const uintptr_t address = record.ExceptionInformation[1];
  const auto* entry = BlockAt(address);
  if (entry == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  const bool wrote = record.ExceptionInformation[0] == 1;
  const GuardedBlock& block = entry->second;
  const char* what = block.freed ? (wrote ? "wrote into the freed" : "read from the freed")
                                 : (wrote ? "wrote past the end of" : "read past the end of");
  Stop(what, entry->first, block.size, reinterpret_cast<const void*>(address));
}

}  // namespace

GuardedModuleHeap::GuardedModuleHeap(HMODULE module) : module_(module) {
  HeapState& heap = Heap();
  if (heap.guarding) return;
  void* malloc =
      devkit::PatchImport(module, "msvcrt.dll", "malloc", reinterpret_cast<void*>(GuardedMalloc));
  void* free =
      devkit::PatchImport(module, "msvcrt.dll", "free", reinterpret_cast<void*>(GuardedFree));
  // A module patched by an earlier guard that left blocks live still has
  // the guard's own functions in its imports.
  if (malloc != nullptr && malloc != reinterpret_cast<void*>(GuardedMalloc)) {
    heap.originalMalloc = reinterpret_cast<MallocFn>(malloc);
  }
  if (free != nullptr && free != reinterpret_cast<void*>(GuardedFree)) {
    heap.originalFree = reinterpret_cast<FreeFn>(free);
  }
  active_ = malloc != nullptr && free != nullptr && heap.originalMalloc && heap.originalFree;
  if (!active_) return;
  heap.guarding = true;
  heap.failCount = 0;
  heap.failed = 0;
  if (heap.faultHandler == nullptr) heap.faultHandler = AddVectoredExceptionHandler(1, OnFault);
}

GuardedModuleHeap::~GuardedModuleHeap() {
  if (!active_) return;
  HeapState& heap = Heap();
  heap.guarding = false;
  heap.failCount = 0;
  // Freed blocks go; live ones stay, and so do the patched imports, for the
  // module may still free them.
  for (auto entry = heap.blocks.begin(); entry != heap.blocks.end();) {
    if (entry->second.freed) {
      VirtualFree(entry->second.base, 0, MEM_RELEASE);
      entry = heap.blocks.erase(entry);
    } else {
      ++entry;
    }
  }
  if (heap.blocks.empty()) {
    devkit::PatchImport(module_, "msvcrt.dll", "malloc",
                        reinterpret_cast<void*>(heap.originalMalloc));
    devkit::PatchImport(module_, "msvcrt.dll", "free", reinterpret_cast<void*>(heap.originalFree));
  }
}

void GuardedModuleHeap::FailAllocationsOfSize(size_t size, int count) {
  Heap().failSize = size;
  Heap().failCount = count;
}

int GuardedModuleHeap::FailedAllocations() const { return Heap().failed; }

size_t GuardedModuleHeap::LiveBlocks() const {
  size_t live = 0;
  for (const auto& entry : Heap().blocks) live += entry.second.freed ? 0 : 1;
  return live;
}

}  // namespace testkit

#include "tests/kit/longrun_kit.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace longrun {

ProcessResources CurrentResources() {
  ProcessResources r;
  GetProcessHandleCount(GetCurrentProcess(), &r.handles);
  r.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  r.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  return r;
}

void PrintTo(const ProcessResources& r, std::ostream* out) {
  *out << "handles " << r.handles << ", GDI " << r.gdiObjects << ", USER " << r.userObjects;
}

void RunCyclesWithSteadyResources(int cycles, const std::function<void()>& cycle,
                                  testkit::Caller caller) {
  testkit::CallerTrace trace(caller);
  ProcessResources afterFirst;
  for (int i = 1; i <= cycles; ++i) {
    SCOPED_TRACE(Numbered("cycle ", i));
    cycle();
    if (::testing::Test::HasFailure()) return;
    if (i == 1) afterFirst = CurrentResources();
    if (i == cycles) {
      EXPECT_EQ(CurrentResources(), afterFirst);
    }
  }
}

std::vector<uint32_t> CalledPositions() {
  std::vector<uint32_t> positions;
  for (uint32_t i = 0; i < HostSim_GetServiceCallCount(); ++i) {
    HostSimServiceCall call{};
    if (HostSim_GetServiceCall(i, &call)) positions.push_back(call.bytePosition);
  }
  return positions;
}

std::vector<uint32_t> CallsBeyond(uint32_t kept) {
  std::vector<uint32_t> beyond;
  for (uint32_t position : CalledPositions()) {
    if (position + sizeof(uint32_t) > kept) beyond.push_back(position);
  }
  return beyond;
}

size_t MissingServiceBoxes(const std::vector<testkit::RecordedBox>& boxes, const char* module) {
  const std::string text = std::string("Link module ") + module +
                           " attempted to call service not available in this version of Docklyn";
  size_t count = 0;
  for (const auto& box : boxes) {
    if (box.text == text && box.caption == "Docklyn application link error") ++count;
  }
  return count;
}

std::vector<uint32_t> TableSizes() {
  std::vector<uint32_t> sizes;
  for (uint32_t size = kMinHostTableSize; size <= kFullTableSize; size += 4) sizes.push_back(size);
  for (uint32_t size : {229u, 230u, 231u, 303u, 385u, 387u, 389u, 491u, 495u, 497u, 503u}) {
    sizes.push_back(size);
  }
  return sizes;
}

HostBalance CurrentBalance() {
  HostSimMemoryStats memory{};
  HostSim_GetMemoryStats(&memory);
  HostSimProcessStats processes{};
  HostSim_GetProcessStats(&processes);
  HostSimItemStats items{};
  HostSim_GetItemStats(&items);
  return HostBalance{memory.outstandingBlocks,
                     memory.guardBreaks,
                     memory.badFrees,
                     memory.badReallocs,
                     HostSim_GetServiceCount(),
                     processes.outstanding,
                     processes.badReleases,
                     items.outstandingPageReferences,
                     items.badReleases};
}

void PrintTo(const HostBalance& b, std::ostream* out) {
  *out << "memory blocks " << b.memoryBlocks << ", guard breaks " << b.guardBreaks
       << ", bad frees " << b.badFrees << ", bad reallocs " << b.badReallocs << ", services "
       << b.services << ", process words " << b.processWords << ", bad process releases "
       << b.badProcessReleases << ", page references " << b.pageReferences
       << ", bad item releases " << b.badItemReleases;
}

void ReleaseCapsResult(uint32_t request, uint32_t out) {
  if (out == 0) return;
  if (request == devkit::kSmallIconRequest || request == devkit::kLargeIconRequest) {
    DestroyIcon(reinterpret_cast<HICON>(static_cast<uintptr_t>(out)));
  } else if (request == 8 || request == 16) {
    DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(out)));
  }
}

void AskEverything(const testkit::LoadedLink& link, uint32_t service) {
  for (uint32_t request : kEveryRequest) {
    uint32_t out = 0;
    link.GetCaps(service, request, &out);
    ReleaseCapsResult(request, out);
  }
}

void EndEveryProcess() {
  for (uint32_t i = 0; i < HostSim_GetProcessCount(); ++i) {
    HostSimProcess p{};
    if (HostSim_GetProcess(i, &p) && p.processWord != 0) HostSim_EndProcess(p.processWord);
  }
}

void ExpectHostMemoryClean(testkit::Caller caller) {
  testkit::CallerTrace trace(caller);
  HostSimMemoryStats memory{};
  HostSim_GetMemoryStats(&memory);
  EXPECT_EQ(memory.outstandingBlocks, 0u);
  EXPECT_EQ(memory.guardBreaks, 0u);
  EXPECT_EQ(memory.badFrees + memory.badReallocs, 0u);
}

std::vector<std::string> BoxTexts(const std::vector<testkit::RecordedBox>& boxes) {
  std::vector<std::string> texts;
  for (const auto& box : boxes) texts.push_back(box.text);
  return texts;
}

std::string Repeat(char c, size_t count) { return std::string(count, c); }

std::string Numbered(const char* prefix, long long number) {
  std::string text(prefix);
  text.append(std::to_string(number));
  return text;
}

namespace {

// Components of at most 200 characters joined by backslashes, `length`
// characters in all.
std::string RelativeOfLength(size_t length, char fill) {
  std::string relative;
  while (relative.size() < length) {
    if (!relative.empty()) relative.push_back('\\');
    size_t room = length - relative.size();
    // A last component of one character after a backslash is fine; never
    // end on the backslash itself.
    size_t take = std::min<size_t>(room, 200);
    if (room > 200 && room - 200 < 2) take = room - 2;
    relative.append(take, fill);
  }
  return relative;
}

}  // namespace

std::string FileOfPathLength(const devkit::ScratchDirectory& dir, size_t length,
                             const std::string& suffix) {
  const size_t base = dir.path().size() + 1;
  if (base + suffix.size() + 1 > length) return "";
  std::string relative = RelativeOfLength(length - base - suffix.size(), 'f') + suffix;
  std::string path = dir.WriteFile(relative, "");
  return path.size() == length ? path : "";
}

std::string DirectoryOfPathLength(const devkit::ScratchDirectory& dir, size_t length) {
  const size_t base = dir.path().size() + 1;
  if (base + 1 > length) return "";
  std::string path = dir.AddDirectory(RelativeOfLength(length - base, 't'));
  return path.size() == length ? path : "";
}

void ExpectRunOfATableOf(uint32_t kept, const TableRun& run, const TableRun& full,
                         testkit::Caller caller) {
  testkit::CallerTrace trace(caller);
  EXPECT_EQ(CallsBeyond(kept), std::vector<uint32_t>{});
  size_t firstMissing = 0;
  while (firstMissing < full.positions.size() &&
         full.positions[firstMissing] + sizeof(uint32_t) <= kept) {
    ++firstMissing;
  }
  if (firstMissing == full.positions.size()) {
    EXPECT_EQ(run.positions, full.positions);
    EXPECT_EQ(run.missingBoxes, 0u);
    EXPECT_EQ(run.initResult, 0);
    return;
  }
  ASSERT_GE(run.positions.size(), firstMissing);
  EXPECT_EQ(std::vector<uint32_t>(run.positions.begin(), run.positions.begin() + firstMissing),
            std::vector<uint32_t>(full.positions.begin(), full.positions.begin() + firstMissing))
      << "first missing entry " << full.positions[firstMissing];
  EXPECT_GE(run.missingBoxes, 1u);
}

}  // namespace longrun

// What the long-run and boundary checks of both modules share: the
// process's own handle and window-system object counts over a run of
// cycles, the host's call log read against a table size, the box of a
// missing host service, the host's balance, and files and directories of a
// path length. Their fixture is tests/kit/longrun_fixture.h.
#pragma once

#include "frame/platform.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "devkit/host_names.h"
#include "devkit/scratch_files.h"
#include "hostsim/hostsim_api.h"
#include "tests/kit/caller.h"
#include "tests/kit/link_fixtures.h"
#include "tests/kit/message_box_recorder.h"

namespace longrun {

// Kernel handles, GDI and USER objects of this process.
struct ProcessResources {
  DWORD handles = 0;
  DWORD gdiObjects = 0;
  DWORD userObjects = 0;
  bool operator==(const ProcessResources&) const = default;
};
ProcessResources CurrentResources();
void PrintTo(const ProcessResources& r, std::ostream* out);

// `cycles` runs of `cycle`, each under its number, up to the first that
// fails; the process's resources after the last are those after the first.
void RunCyclesWithSteadyResources(int cycles, const std::function<void()>& cycle,
                                  testkit::Caller caller = testkit::Caller::current());

// The byte positions of the service calls in the host's log, in order.
std::vector<uint32_t> CalledPositions();
// The calls of entries at or beyond `kept` bytes of the table (an entry
// needs all four of its bytes): services the link's table lacks.
std::vector<uint32_t> CallsBeyond(uint32_t kept);

// The boxes of `module` (such as "ocrrelay.dll") that report a host service
// missing from the table.
size_t MissingServiceBoxes(const std::vector<testkit::RecordedBox>& boxes, const char* module);

// The table of a current host, every service in it.
inline constexpr uint32_t kFullTableSize = 504;

// Every table size from the smallest a link accepts to the full table in
// steps of four, and sizes between them that are no multiple of four.
std::vector<uint32_t> TableSizes();

// What one run through a table of some size saw: the initialise result,
// the byte positions of the service entries called, and the boxes that
// told of a missing service.
struct TableRun {
  int initResult = -1;
  std::vector<uint32_t> positions;
  size_t missingBoxes = 0;
};

// A run with a table that keeps `kept` bytes against the run with the full
// table: no entry called past the kept ones; the full run's calls up to the
// first entry this table lacks come first, unchanged, and then that
// service's box shows instead of its call.
void ExpectRunOfATableOf(uint32_t kept, const TableRun& run, const TableRun& full,
                         testkit::Caller caller = testkit::Caller::current());

// Everything the host counted as outstanding or broken, all zero when a link
// gave back what it took.
struct HostBalance {
  uint32_t memoryBlocks;
  uint32_t guardBreaks;
  uint32_t badFrees;
  uint32_t badReallocs;
  uint32_t services;
  uint32_t processWords;
  uint32_t badProcessReleases;
  uint32_t pageReferences;
  uint32_t badItemReleases;
  bool operator==(const HostBalance&) const = default;
};
HostBalance CurrentBalance();
void PrintTo(const HostBalance& b, std::ostream* out);

// Destroys what a capability request handed the host: an icon for the icon
// requests, a bitmap for the bitmap requests.
void ReleaseCapsResult(uint32_t request, uint32_t out);

// The capability requests a host makes of a service: name, both bitmaps,
// the setup page's template, both icon sizes, and one naming nothing.
inline constexpr uint32_t kEveryRequest[] = {
    devkit::kNameRequest,          devkit::kNormalBitmapRequest, devkit::kSelectedBitmapRequest,
    devkit::kSetupTemplateRequest, devkit::kSmallIconRequest,    devkit::kLargeIconRequest,
    devkit::kFlagsOnlyRequest};

// Every request of kEveryRequest of a service, and whatever each handed
// over destroyed as the host does.
void AskEverything(const testkit::LoadedLink& link, uint32_t service);

// Ends every simulated word processor the host started.
void EndEveryProcess();

// No memory block of the host outstanding, no guard broken, no bad free or
// reallocation.
void ExpectHostMemoryClean(testkit::Caller caller = testkit::Caller::current());

// The texts of the boxes, in order.
std::vector<std::string> BoxTexts(const std::vector<testkit::RecordedBox>& boxes);

std::string Repeat(char c, size_t count);
// prefix followed by the number in decimal.
std::string Numbered(const char* prefix, long long number);

// A new empty file in `dir` whose full path has exactly `length`
// characters and ends in `suffix`; "" when it cannot be made.
std::string FileOfPathLength(const devkit::ScratchDirectory& dir, size_t length,
                             const std::string& suffix);
// A new directory in `dir` whose full path has exactly `length` characters
// (no trailing backslash); "" when it cannot be made.
std::string DirectoryOfPathLength(const devkit::ScratchDirectory& dir, size_t length);

}  // namespace longrun

// Both link modules driven as a host would, for the tests of what happens
// at the host boundary: a user-made link "Notes" to a program on the search
// path, simulated word processors, temporary files in a scratch directory,
// and the means to call the link back from inside a host service.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "devkit/scratch_files.h"
#include "hostsim/hostsim_api.h"
#include "tests/kit/caller.h"
#include "tests/kit/case_watchdog.h"
#include "tests/kit/guarded_heap.h"
#include "tests/kit/hosted_link.h"
#include "tests/kit/link_fixtures.h"

namespace bothlinks {

using testkit::Caller;
using testkit::CallerTrace;

// The size of ocrrelay's record of a tracked file (tracker_record_size.cpp).
size_t TrackerRecordSize();

using devkit::kAsciiText;
using devkit::kDeleteCommand;
using devkit::kHostSimPackage;
using devkit::kWatchNotification;

using devkit::PathExists;

// A call-back of the test, run by the host from inside a service.
inline void WINAPI RunFunction(uint32_t, void* userData) {
  (*static_cast<std::function<void()>*>(userData))();
}

inline void CallBackInside(uint32_t point, std::function<void()>& fn) {
  HostSim_SetCallback(point, RunFunction, &fn);
}

// What the host saw of the link's processes and memory.
inline void ExpectNoBadReleasesOrFrees(Caller caller = Caller::current()) {
  CallerTrace trace(caller);
  HostSimProcessStats processes{};
  HostSim_GetProcessStats(&processes);
  EXPECT_EQ(processes.badReleases, 0u);
  HostSimMemoryStats memory{};
  HostSim_GetMemoryStats(&memory);
  EXPECT_EQ(memory.badFrees, 0u);
  EXPECT_EQ(memory.badReallocs, 0u);
}

// The module's heap after its shut-down: every block it took is given back.
// The guard goes with the check.
inline void ExpectNothingOfTheModuleLeft(std::optional<testkit::GuardedModuleHeap>& heap,
                                         Caller caller = Caller::current()) {
  CallerTrace trace(caller);
  if (heap) {
    EXPECT_EQ(heap->LiveBlocks(), 0u);
  }
  heap.reset();
}

inline std::vector<std::string> OcrTargets() {
  std::vector<std::string> targets;
  for (uint32_t i = 0; i < HostSim_GetOcrCallCount(); ++i) {
    HostSimOcrCall call{};
    HostSim_GetOcrCall(i, &call);
    targets.push_back(call.targetPath);
  }
  return targets;
}

inline HostSimProcess ProcessAt(uint32_t index) {
  HostSimProcess process{};
  HostSim_GetProcess(index, &process);
  return process;
}

using testkit::NewImage;

// ocrrelay with its user-made link "Notes" as the only service.
class OcrRelayNotesLink : public testkit::OcrRelayTest {
 public:
  // What the module does in its own way, for the cases both modules run.
  static constexpr uint32_t kResultWithoutWatchRecord = 2;
  // It shows no box when the word processor ended at once.
  static constexpr bool kAsksWhenTheWorkIsDone = false;
  // ocrrelay gives back the process words of ended word processors.
  static constexpr bool kReleasesProcesses = true;
  // Its tracker, not the service, owns the files: deleting the link leaves
  // them to the end of their word processors.
  static constexpr bool kDeletionFinishesFiles = false;

 protected:
  void SetUp() override {
    OcrRelayTest::SetUp();
    if (HasFatalFailure()) return;
    HostSim_SetProcessMode(kHostSimProcessSimulated);
    ASSERT_TRUE(tmp_.Set(scratch_.path()));
    // A user-made link to a program on the search path.
    ASSERT_TRUE(definitions_.SetString("noun", "Notes", "Notes"));
    ASSERT_TRUE(definitions_.SetString("exe_name", "notepad.exe", "Notes"));
    ASSERT_TRUE(definitions_.SetString("CreatedBySnapLink", "1", "Notes"));
    HostSim_SetSettingString("Notes", "OCRVendor", kHostSimPackage);
    HostSim_SetSettingString("Notes", "DocumentFormat", kAsciiText);
    heap_.emplace(link_.module());
    ASSERT_TRUE(heap_->active());
    ASSERT_NO_FATAL_FAILURE(Start());
  }
  void TearDown() override {
    if (link_.initialized()) Uninitialize();
    ExpectNothingOfTheModuleLeft(heap_);
    link_.Unload();
    ExpectNoBadReleasesOrFrees();
    OcrRelayTest::TearDown();
  }
  // DOCKLINK_Initialize, and the handle of the link "Notes".
  void Start(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    ASSERT_EQ(link_.Initialize(), 0);
    ASSERT_EQ(HostSim_GetServiceCount(), 1u);
    service_ = Services().at(0).handle;
  }
  bool DisplayIconSaved() const {
    int value = 0;
    return HostSim_GetSettingInt("Notes", "DisplayIcon", &value) != 0;
  }
  // The record that watches a send's file cannot be had: the send stops
  // before it starts the word processor (kResultWithoutWatchRecord).
  void FailTheWatchRecord() { heap_->FailAllocationsOfSize(TrackerRecordSize()); }
  // Where the sends make their files: ocrrelay asks the system (TMP).
  bool SetTemporaryDirectory(const std::string& directory) { return tmp_.Set(directory); }
  // One more link to the same program, read at the next start (or made at
  // once by SnapLink_Create), user-made or made by a SnapLink.
  void AddLinkNamed(const std::string& name, const std::string& noun, bool bySnapLink = false,
                    Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    ASSERT_TRUE(definitions_.SetString("noun", noun, name));
    ASSERT_TRUE(definitions_.SetString("exe_name", "notepad.exe", name));
    if (bySnapLink) {
      ASSERT_TRUE(definitions_.SetString("CreatedBySnapLink", "1", name));
    }
  }
  bool DefinitionGone(const std::string& name = "Notes") const {
    HKEY key = nullptr;
    std::string path = std::string(devkit::kSavedDefinitionsKey) + "\\" + name;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return true;
    }
    RegCloseKey(key);
    return false;
  }

  devkit::ScopedEnvironmentVariable tmp_{"TMP"};
  std::optional<testkit::GuardedModuleHeap> heap_;
  uint32_t service_ = 0;
};

// profrelay with its user-made link "Notes" beside Any Word Processor.
class ProfRelayNotesLink : public testkit::ProfRelayTest {
 public:
  // What the module does in its own way, for the cases both modules run.
  static constexpr uint32_t kResultWithoutWatchRecord = 0;
  // A word processor that ended at once brings the box that the document
  // was transferred, which the user answers when the work is done.
  static constexpr bool kAsksWhenTheWorkIsDone = true;
  static constexpr bool kReleasesProcesses = false;
  // A service's process records, and their files, go with it.
  static constexpr bool kDeletionFinishesFiles = true;

 protected:
  void SetUp() override {
    ProfRelayTest::SetUp();
    if (HasFatalFailure()) return;
    HostSim_SetProcessMode(kHostSimProcessSimulated);
    ASSERT_TRUE(temp_.Set(scratch_.path()));
    AddLink("Notes", "Notes", "notepad.exe", {{"CreatedBySnapLink", "1"}});
    SetSetting("Notes", "OCRVendor", kHostSimPackage);
    SetSetting("Notes", "DocumentFormat", kAsciiText);
    heap_.emplace(link_.module());
    ASSERT_TRUE(heap_->active());
    ASSERT_NO_FATAL_FAILURE(Start());
  }
  void TearDown() override {
    if (link_.initialized()) Uninitialize();
    ExpectNothingOfTheModuleLeft(heap_);
    ExpectNoBadReleasesOrFrees();  // before the host forgets what it counted
    ProfRelayTest::TearDown();
  }
  // DOCKLINK_Initialize, and the handle of the link "Notes".
  void Start(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    ASSERT_EQ(Initialize(), 0);
    service_ = ServiceNamed("Notes");
    ASSERT_NE(service_, 0u);
  }
  // The host has no memory for the path of the record that watches a
  // send's file (the send's first host allocation): the word processor was
  // started already, and the file goes unless the user changed it.
  void FailTheWatchRecord() { HostSim_FailAllocations(1, 1); }
  // Where the sends make their files: profrelay takes TEMP itself.
  bool SetTemporaryDirectory(const std::string& directory) { return temp_.Set(directory); }
  // One more link section to the same program, read at the next start (or
  // made at once by SnapLink_Create), user-made or made by a SnapLink.
  void AddLinkNamed(const std::string& name, const std::string& noun, bool bySnapLink = false,
                    Caller caller = Caller::current()) {
    if (bySnapLink) {
      AddLink(name, noun.c_str(), "notepad.exe", {{"CreatedBySnapLink", "1"}}, caller);
    } else {
      AddLink(name, noun.c_str(), "notepad.exe", {}, caller);
    }
  }
  bool DefinitionGone(const std::string& name = "Notes") {
    return !HostProfileEntry(name, "noun").has_value();
  }
  bool DisplayIconSaved() { return Setting("Notes", "DisplayIcon").has_value(); }

  devkit::ScopedEnvironmentVariable temp_{"TEMP"};
  std::optional<testkit::GuardedModuleHeap> heap_;
  uint32_t service_ = 0;
};

inline uint32_t ReleasedProcesses() {
  HostSimProcessStats stats{};
  HostSim_GetProcessStats(&stats);
  return stats.released;
}

// Both fixtures, for scenarios that both modules must pass alike.
using BothLinks = ::testing::Types<OcrRelayNotesLink, ProfRelayNotesLink>;
struct LinkNames {
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, OcrRelayNotesLink> ? "ocrrelay" : "profrelay";
  }
};

}  // namespace bothlinks

// A table of cases that both modules run. gtest does not combine typed and
// value-parameterised tests, so the cases' fixture is a class template over
// the module's fixture, with a member function Name() that runs one case
// (GetParam()); this makes a value-parameterised suite of it for each
// module, OcrRelay<Fixture> and ProfRelay<Fixture>, over the cases that
// Cases<Link>() gives for that module, named by `names`.
//
//   template <class Link>
//   class DeletionDuringASend : public Link, public ::testing::WithParamInterface<Case> {
//    protected:
//     void WaitsForTheSend();
//   };
//   template <class Link>
//   void DeletionDuringASend<Link>::WaitsForTheSend() { const Case& c = this->GetParam(); ... }
//   BOTH_LINKS_TEST_P(Races, DeletionDuringASend, WaitsForTheSend, AllCases, NameOfCase());
#define BOTH_LINKS_TEST_P(Group, Fixture, Name, Cases, names)                                      \
  using OcrRelay##Fixture = Fixture<::bothlinks::OcrRelayNotesLink>;                               \
  using ProfRelay##Fixture = Fixture<::bothlinks::ProfRelayNotesLink>;                             \
  TEST_P(OcrRelay##Fixture, Name) { this->Name(); }                                                \
  TEST_P(ProfRelay##Fixture, Name) { this->Name(); }                                               \
  INSTANTIATE_TEST_SUITE_P(Group, OcrRelay##Fixture,                                               \
                           ::testing::ValuesIn(Cases<::bothlinks::OcrRelayNotesLink>()), names);   \
  INSTANTIATE_TEST_SUITE_P(Group, ProfRelay##Fixture,                                              \
                           ::testing::ValuesIn(Cases<::bothlinks::ProfRelayNotesLink>()), names)

// The fixture that the long-run and boundary checks of both modules share,
// over the module's own fixture (testkit::OcrRelayTest or ProfRelayTest):
// the module's timers recorded, the host's balance at the end of a case,
// and the run of every service against a host table of some size. What a
// module does in its own way comes in explicitly: whether it gives process
// words back, how its host is set up again after HostSim_Reset, and how
// its watch over the files of ended word processors ticks.
#pragma once

#include "frame/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "devkit/timer_recorder.h"
#include "hostsim/hostsim_api.h"
#include "tests/kit/caller.h"
#include "tests/kit/hosted_link.h"
#include "tests/kit/longrun_kit.h"

namespace longrun {

// What a link does with the host's process words of its ended word
// processors.
enum class ProcessWords {
  kGivenBack,        // released once the word processor ended
  kKeptUntilTheEnd,  // the host keeps them until the link ends
};

template <class ModuleTest>
class LongRunTest : public ModuleTest {
 protected:
  explicit LongRunTest(ProcessWords processWords) : processWords_(processWords) {}

  void SetUp() override {
    ModuleTest::SetUp();
    if (this->HasFatalFailure()) return;
    timers_ = std::make_unique<devkit::TimerRecorder>(this->link_.module());
    ASSERT_TRUE(timers_->active());
  }
  void TearDown() override {
    if (this->link_.initialized()) this->link_.Uninitialize();
    timers_.reset();
    ModuleTest::TearDown();
  }

  // Sets up again what a table run's HostSim_Reset undid, and what the
  // setup pages of the run before changed.
  virtual void RestoreHost() = 0;
  // One tick of the link's watch over the files of its word processors.
  virtual void Sweep(uint32_t service) = 0;

  void AskEverything(uint32_t service) { longrun::AskEverything(this->link_, service); }
  std::vector<std::string> BoxTexts() { return longrun::BoxTexts(this->Boxes()); }

  // Everything the host counted back to zero (the process words aside for
  // a link that keeps them), and no timer of the link live.
  void ExpectBalanced(testkit::Caller caller = testkit::Caller::current()) {
    testkit::CallerTrace trace(caller);
    HostBalance balance = CurrentBalance();
    if (processWords_ == ProcessWords::kKeptUntilTheEnd) balance.processWords = 0;
    EXPECT_EQ(balance, HostBalance{});
    EXPECT_TRUE(timers_->Live().empty());
  }
  // The end of a case: the link stopped with nothing left behind.
  void StopWithNothingLeft(testkit::Caller caller = testkit::Caller::current()) {
    testkit::CallerTrace trace(caller);
    this->Uninitialize();
    ExpectBalanced();
  }
  // The end of a cycle: the link stopped, none of its services, memory,
  // page references (or process words, for a link that gives them back)
  // left in the host, the balance kept, and no box shown.
  void StopTheCycle(testkit::Caller caller = testkit::Caller::current()) {
    testkit::CallerTrace trace(caller);
    this->Uninitialize();
    HostSimLeftovers left{};
    ASSERT_TRUE(HostSim_GetLeftovers(&left));
    const uint32_t processWords =
        processWords_ == ProcessWords::kGivenBack ? left.processWords : 0u;
    EXPECT_EQ(
        left.services + left.memoryBlocks + left.memoryBytes + left.pageReferences + processWords,
        0u);
    ExpectBalanced();
    EXPECT_TRUE(this->Boxes().empty());
  }

  // Start, capabilities, setup page, send, sweep and shut-down of every
  // service, with a table of `size` bytes.
  TableRun RunWithTableOf(uint32_t size, testkit::Caller caller = testkit::Caller::current()) {
    testkit::CallerTrace trace(caller);
    HostSim_Reset();
    RestoreHost();
    HostSim_SetTableSize(size);
    this->link_.boxes().Clear();
    TableRun run;
    run.initResult = this->Initialize();
    if (run.initResult == 0) {
      std::vector<uint32_t> handles;
      for (const HostSimService& s : this->Services()) handles.push_back(s.handle);
      for (uint32_t service : handles) {
        AskEverything(service);
        this->Setup(service);
        this->Send(service, {this->Image()});
        EndEveryProcess();
        Sweep(service);
      }
      EXPECT_EQ(this->link_.Uninitialize(), 0);
    }
    run.positions = CalledPositions();
    run.missingBoxes = MissingServiceBoxes(this->Boxes(), this->link_.fileName());
    ExpectHostMemoryClean();
    EXPECT_TRUE(timers_->Live().empty());
    return run;
  }
  // A run with the full table, then one with each of TableSizes(), each
  // against the full one; the link keeps `capacity` bytes of a table at
  // most, whatever the host offers.
  void ExpectEveryTableSize(uint32_t capacity,
                            testkit::Caller caller = testkit::Caller::current()) {
    testkit::CallerTrace trace(caller);
    const TableRun full = RunWithTableOf(kFullTableSize);
    ASSERT_EQ(full.initResult, 0);
    ASSERT_EQ(full.missingBoxes, 0u);
    for (uint32_t size : TableSizes()) {
      SCOPED_TRACE(Numbered("table of ", size));
      const TableRun run = RunWithTableOf(size);
      const uint32_t kept = std::min(size, capacity);
      ExpectRunOfATableOf(kept, run, full);
      if (this->HasFailure()) return;
    }
  }

  std::unique_ptr<devkit::TimerRecorder> timers_;

 private:
  const ProcessWords processWords_;
};

}  // namespace longrun

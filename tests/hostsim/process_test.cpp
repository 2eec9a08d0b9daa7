// Started programs: a real one (hostsim_sleeper.exe, which runs until its
// event is set), simulated ones, forced answers and failures.
#include "tests/hostsim/fake_link.h"

#include "devkit/paths.h"
#include "frame/unique_handle.h"
#include "tests/kit/caller.h"

namespace hostsim_test {
namespace {

using testkit::Caller;
using testkit::CallerTrace;

using Processes = LinkTest;

HostSimProcess Process(uint32_t index, Caller caller = Caller::current()) {
  CallerTrace trace(caller);
  HostSimProcess process{};
  EXPECT_TRUE(HostSim_GetProcess(index, &process));
  return process;
}

HostSimProcessStats Stats() {
  HostSimProcessStats stats{};
  HostSim_GetProcessStats(&stats);
  return stats;
}

TEST_F(Processes, RealProgramRunsUntilItEnds) {
  std::string eventName = "HostSimSleeper" + std::to_string(GetCurrentProcessId());
  UniqueHandle event(CreateEventA(nullptr, TRUE, FALSE, eventName.c_str()));
  ASSERT_TRUE(event);
  std::string commandLine(1, '"');
  commandLine.append(devkit::BinPath("hostsim_sleeper.exe")).append("\" ").append(eventName);

  uint32_t process = 0;
  ASSERT_EQ(link.Call(T().HostStartProcess, commandLine.c_str(), 5u, &process, 0u), 1);
  ASSERT_NE(process, 0u);
  HostSimProcess started = Process(0);
  EXPECT_EQ(started.processWord, process);
  EXPECT_EQ(started.mode, 5u);
  EXPECT_STREQ(started.commandLine, commandLine.c_str());
  ASSERT_NE(started.processHandle, nullptr);

  EXPECT_EQ(link.Call(T().HostIsProcessRunning, process, 0u), 1);
  SetEvent(event.get());
  ASSERT_EQ(WaitForSingleObject(started.processHandle, 20000), WAIT_OBJECT_0);
  DWORD exitCode = 99;
  GetExitCodeProcess(started.processHandle, &exitCode);
  EXPECT_EQ(exitCode, 0u);  // it found its event
  EXPECT_EQ(link.Call(T().HostIsProcessRunning, process, 0u), 0);

  EXPECT_EQ(Stats().outstanding, 1u);
  EXPECT_EQ(link.Call(T().HostReleaseProcess, process), 1);
  EXPECT_EQ(link.Call(T().HostReleaseProcess, process), 0);
  EXPECT_EQ(Stats().outstanding, 0u);
  EXPECT_EQ(Stats().badReleases, 1u);
  EXPECT_EQ(Process(0).processHandle, nullptr);
  EXPECT_EQ(link.Call(T().HostIsProcessRunning, process, 0u), 0);  // released
}

TEST_F(Processes, FailuresToStart) {
  static const struct {
    const char* what;
    uint32_t mode;
    const char* commandLine;
  } cases[] = {
      {"no such program", kHostSimProcessReal, "C:\\no\\such\\program.exe file.txt"},
      {"empty command", kHostSimProcessReal, ""},
      {"fail on request", kHostSimProcessFailStart, "anything.exe"},
  };
  uint32_t index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostSim_SetProcessMode(c.mode);
    // A marker value: a failed start must leave the caller's variable alone, not set it to zero.
    uint32_t process = 0xDEADBEEF;
    EXPECT_EQ(link.Call(T().HostStartProcess, c.commandLine, 5u, &process, 0u), 0);
    EXPECT_EQ(process, 0xDEADBEEFu);
    // Failed starts are recorded too, one for each call, so the index moves on with the rows.
    // Their word is 0.
    EXPECT_STREQ(Process(index).commandLine, c.commandLine);
    EXPECT_EQ(Process(index).processWord, 0u);
    ++index;
  }
  EXPECT_EQ(Stats().failedStarts, std::size(cases));
  EXPECT_EQ(Stats().outstanding, 0u);
}

TEST_F(Processes, SimulatedProgramsAndForcedAnswers) {
  HostSim_SetProcessMode(kHostSimProcessSimulated);
  uint32_t first = 0;
  uint32_t second = 0;
  ASSERT_EQ(link.Call(T().HostStartProcess, "wordpad C:\\x.txt", 5u, &first, 0u), 1);
  ASSERT_EQ(link.Call(T().HostStartProcess, "wordpad C:\\y.txt", 5u, &second, 0u), 1);
  EXPECT_NE(first, second);
  EXPECT_TRUE(Process(0).simulated);

  static const struct {
    const char* step;
    int answerFirst;  // -1: none
    int answerAll;
    bool endFirst;
    int expectFirst;
    int expectSecond;
  } cases[] = {
      {"both run", -1, -1, false, 1, 1},
      {"forced for one", 0, -1, false, 0, 1},
      {"forced for all", 1, 0, false, 1, 0},  // the word's own answer wins
      {"asked again", -1, -1, false, 1, 1},
      {"first ended", -1, -1, true, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    // Both answers are set in each row, so none is left over from the row before; -1 withdraws
    // one. Word 0 stands for all programs, and an answer for a single word goes before it: with 1
    // for the first and 0 for all, the queries give 1 and 0.
    HostSim_SetProcessRunningAnswer(first, c.answerFirst);
    HostSim_SetProcessRunningAnswer(0, c.answerAll);
    if (c.endFirst) {
      // Ends the first program only; the second must go on answering 1.
      EXPECT_TRUE(HostSim_EndProcess(first));
    }
    EXPECT_EQ(link.Call(T().HostIsProcessRunning, first, 0u), c.expectFirst);
    EXPECT_EQ(link.Call(T().HostIsProcessRunning, second, 0u), c.expectSecond);
  }
  // A word that was never given out reads as not running.
  EXPECT_EQ(link.Call(T().HostIsProcessRunning, 0x1234u, 0u), 0);

  // Only the first word is released, so the close finds one left and reports it.
  link.Call(T().HostReleaseProcess, first);
  link.Close();
  HostSimLeftovers report{};
  ASSERT_TRUE(HostSim_GetLeftovers(&report));
  EXPECT_EQ(report.processWords, 1u);
}

}  // namespace
}  // namespace hostsim_test

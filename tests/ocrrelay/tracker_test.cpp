// The temporary-file tracker, run inside this executable, which plays the
// link module: the frame's handshake with hostsim gives the tracker its host
// services, one service of ours receives the host's notifications, and a
// small word processor of our own (fixture_wordproc.exe) works on the files.
#include "ocrrelay/temp_file_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devkit/paths.h"
#include "devkit/scoped_registry.h"
#include "devkit/scratch_files.h"
#include "devkit/timer_recorder.h"
#include "frame/host_services.h"
#include "frame/link_frame.h"
#include "frame/trace.h"
#include "hostsim/hostsim_api.h"
#include "send/file_time.h"
#include "tests/kit/link_fixtures.h"
#include "tests/ocrrelay/trace_viewer.h"

namespace {

// Static storage matters here: CapsHandler hands out the address of this array, which must stay
// valid after the handler has returned.
constexpr char kServiceName[] = "Tracker Test";
// Zero means that there is no service. The tracker reads this variable through CurrentService, so
// a test can take the service away by setting it to zero.
uint32_t serviceHandle = 0;
int sweepNotifications = 0;

uint32_t WINAPI CapsHandler(uint32_t, LinkService*, uint32_t request, uint32_t* out) {
  // Request 4 is answered with the address of the name as a 32-bit word, which needs a build with
  // 32-bit pointers. The return value is the same whatever the request, and a null out is
  // tolerated.
  if (request == 4 && out) *out = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kServiceName));
  return 0xC105;
}
// What ocrrelay's notification handler does for the tracker.
void WINAPI NotifyHandler(uint32_t, LinkService*, const uint32_t* record) {
  // Other notification codes are ignored. The watch code runs an unforced sweep inside the host's
  // call, so by the time a timer tick returns its sweep is done too.
  if (record[kNotifyRecordCodeIndex] == kWatchNotification) {
    ++sweepNotifications;
    TrackerSweep(0);
  }
}

// The idle frame, but for a service name and the tracker's notification.
LinkFrameOptions TrackerFrame() {
  LinkFrameOptions frame = testkit::IdleOcrRelayFrame();
  frame.handlers.capabilities = CapsHandler;
  frame.handlers.notification = NotifyHandler;
  return frame;
}

// The tracker is given this function instead of the handle itself, so a change of serviceHandle
// after TrackerInit still reaches it.
uint32_t CurrentService() { return serviceHandle; }

// Derives the name from the path of this executable alone. The fixture calls it to initialise
// viewer_, before SetUp has prepared anything.
std::string ShortName() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof(path));
  char name[MAX_PATH];
  GetModuleInternalName(path, name, sizeof(name));
  return name;
}

// Formats a word as the tracker's trace lines show it, with eight upper-case digits: 26 becomes
// 0x0000001A.
std::string Hex(uint32_t word) {
  char text[16];
  snprintf(text, sizeof(text), "0x%08X", word);
  return text;
}

int Records() {
  int count = 0;
  for (const TempFileRecord* r = TrackerRecords(); r != nullptr; r = r->next) ++count;
  return count;
}

using devkit::PathExists;

// One run of fixture_wordproc.exe, started through the host.
class WordProcessor {
 public:
  // The process id and a serial number keep event names apart between runs. Both events exist
  // before the program starts, so its own CreateEventA calls with the same names open these. They
  // are manual-reset and stay set once signalled.
  WordProcessor(const std::string& file, const char* mode) {
    static int serial = 0;
    char event[64];
    snprintf(event, sizeof(event), "alive.wp.%lu.%d", GetCurrentProcessId(), ++serial);
    event_ = event;
    go_ = CreateEventA(nullptr, TRUE, FALSE, event_.c_str());
    ready_ = CreateEventA(nullptr, TRUE, FALSE, (event_ + ".ready").c_str());
    std::string command = "\"" + devkit::BinPath("fixture_wordproc.exe") + "\" " + event_ +
                          " \"" + file + "\" " + mode;
    started_ = HostStartProcess(command.c_str(), 5, &process_, 0) != 0;
    // The ready event comes after the program has tried to open its file in mode "hold". Without
    // this wait a test could act on the file before it is held.
    if (started_) started_ = WaitForSingleObject(ready_, 20000) == WAIT_OBJECT_0;
  }
  ~WordProcessor() {
    // Lets a program go that a failed assertion left waiting, instead of leaving it to its own 30
    // second limit. Nothing here waits for its exit or releases its process word.
    SetEvent(go_);
    CloseHandle(go_);
    CloseHandle(ready_);
  }
  // A copy would close the same two event handles a second time.
  WordProcessor(const WordProcessor&) = delete;
  WordProcessor& operator=(const WordProcessor&) = delete;

  bool started() const { return started_; }
  uint32_t process() const { return process_; }
  // Lets it act and waits until it has exited.
  bool Finish() {
    SetEvent(go_);
    // The host knows the process by its word, so the handle to wait on is looked up in the host's
    // list. A word that is not listed, or one without a handle, gives false.
    for (uint32_t i = 0; i < HostSim_GetProcessCount(); ++i) {
      HostSimProcess p{};
      HostSim_GetProcess(i, &p);
      if (p.processWord == process_ && p.processHandle != nullptr) {
        return WaitForSingleObject(p.processHandle, 20000) == WAIT_OBJECT_0;
      }
    }
    return false;
  }

 private:
  std::string event_;
  HANDLE go_;
  HANDLE ready_;
  uint32_t process_ = 0;
  bool started_ = false;
};

// A word the host does not list gives false, just like a process that has not been released.
bool Released(uint32_t process) {
  for (uint32_t i = 0; i < HostSim_GetProcessCount(); ++i) {
    HostSimProcess p{};
    HostSim_GetProcess(i, &p);
    if (p.processWord == process) return p.released != 0;
  }
  return false;
}

class Tracker : public ::testing::Test {
 protected:
  // The order counts: the viewer member has already turned the trace switch on when TraceOpen
  // runs, and the frame is initialised before a service is created through it. Clearing the viewer
  // last drops the start-up lines, so tests can compare the complete trace.
  void SetUp() override {
    HostSim_Reset();
    link_frame::RecordModuleInstance(GetModuleHandleA(nullptr));
    ASSERT_TRUE(hostLocation_.Set());
    ASSERT_TRUE(scratch_.valid());
    ASSERT_TRUE(viewer_.valid());
    ASSERT_EQ(link_frame::Initialize(TrackerFrame()), kLinkOk);
    ASSERT_NE(TraceOpen(GetModuleHandleA(nullptr)), nullptr);
    // The handlers above ignore their LinkService argument, so the address of the handle variable
    // is passed in place of a real service object.
    serviceHandle = HostCreateService(reinterpret_cast<LinkService*>(&serviceHandle));
    ASSERT_NE(serviceHandle, 0u);
    sweepNotifications = 0;
    TrackerInit(CurrentService);
    viewer_.Clear();
  }
  // Undoes SetUp from the tracker outwards: the tracker finishes its records while the service and
  // the frame still exist.
  void TearDown() override {
    TrackerShutdown();
    HostDestroyService(serviceHandle);
    serviceHandle = 0;
    link_frame::Uninitialize();
    // Leave the channel off for the next test.
    trace_detail::enabled = 0;
    HostSim_Reset();
  }

  std::string File(const char* name, const char* contents = "recognised text\r\n") {
    return scratch_.WriteFile(name, contents);
  }

  testkit::HostLocation hostLocation_;
  devkit::ScratchDirectory scratch_;
  ocrtest::TraceViewer viewer_{ShortName().c_str()};
};

struct EndCase {
  const char* name;
  const char* mode;  // what the word processor does before it exits
  bool deleted;
  const char* verdict;  // the trace line's beginning
};

// With "keep" the file's modification time stays as it was when tracking began, and the file goes.
// With "save" it moves 3600 seconds ahead, and the file stays.
const EndCase kEndCases[] = {
    {"EndsWithoutSaving", "keep", true, "Deleting tempfile \""},
    {"SavesIntoTheFile", "save", false, "**NOT** deleting tempfile \""},
};

TEST_F(Tracker, RecordWaitsForItsProcessThenFinishes) {
  for (const EndCase& c : kEndCases) {
    SCOPED_TRACE(c.name);
    viewer_.Clear();
    std::string path = File(c.name);
    uint32_t record = TrackTempFile(path.c_str());
    WordProcessor wp(path, c.mode);
    ASSERT_TRUE(wp.started());
    TrackerSetProcess(record, wp.process());

    // The program is still waiting for its event, so repeated sweeps must leave record, file and
    // process alone. They must not trace anything either, because the full comparison below has no
    // line for them.
    for (int sweep = 0; sweep < 3; ++sweep) TrackerSweep(0);
    EXPECT_EQ(Records(), 1);
    EXPECT_TRUE(PathExists(path));
    EXPECT_FALSE(Released(wp.process()));

    ASSERT_TRUE(wp.Finish());
    TrackerSweep(0);
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(PathExists(path), !c.deleted);
    EXPECT_TRUE(Released(wp.process()));
    // Announcing a file takes two trace lines, the second a bare line end. Comparing the whole
    // list also checks the order and rules out extra lines.
    std::vector<std::string> expected = {
        "Tracking tempfile \"" + path + "\" ",
        "\n",
        "Setting Process " + Hex(wp.process()) + " for tempfiles:\n",
        "\t\"" + path + "\"\n",
        "Process " + Hex(wp.process()) + " has ended\n",
        c.verdict + path + "\"\n",
    };
    EXPECT_EQ(viewer_.lines(), expected);
  }
  HostSimProcessStats stats{};
  HostSim_GetProcessStats(&stats);
  EXPECT_EQ(stats.badReleases, 0u);
}

TEST_F(Tracker, SecondSendGivesItsProcessToItsOwnRecordOnly) {
  // Simulated processes need no real program behind "wp first", and the test itself decides when
  // each one ends.
  HostSim_SetProcessMode(kHostSimProcessSimulated);
  std::string first = File("first.txt");
  std::string second = File("second.txt");
  uint32_t p1 = 0, p2 = 0;
  uint32_t firstRecord = TrackTempFile(first.c_str());
  ASSERT_NE(HostStartProcess("wp first", 5, &p1, 0), 0);
  TrackerSetProcess(firstRecord, p1);
  uint32_t secondRecord = TrackTempFile(second.c_str());
  ASSERT_NE(HostStartProcess("wp second", 5, &p2, 0), 0);
  viewer_.Clear();
  TrackerSetProcess(secondRecord, p2);

  ASSERT_EQ(Records(), 2);
  // New records go to the head of the list, so the second file comes first and the first file
  // follows it.
  const TempFileRecord* newest = TrackerRecords();
  EXPECT_STREQ(newest->tempPath, second.c_str());
  EXPECT_EQ(newest->process, p2);
  EXPECT_STREQ(newest->next->tempPath, first.c_str());
  EXPECT_EQ(newest->next->process, p1);
  EXPECT_EQ(viewer_.lines(), (std::vector<std::string>{
                                 "Setting Process " + Hex(p2) + " for tempfiles:\n",
                                 "\t\"" + second + "\"\n"}));

  // Only the first process ends: only its file goes.
  HostSim_EndProcess(p1);
  TrackerSweep(0);
  ASSERT_EQ(Records(), 1);
  EXPECT_FALSE(PathExists(first));
  EXPECT_TRUE(PathExists(second));
  EXPECT_TRUE(Released(p1));
  EXPECT_FALSE(Released(p2));
}

TEST_F(Tracker, RecordWithoutProcessIsFinishedByTheNextSweep) {
  // A record never given a process (its file already gone).
  std::string path = scratch_.Path("gone.txt");
  TrackTempFile(path.c_str());
  // Forgets the calls made so far, so the loop below sees just those of the sweep. With no process
  // in the record, the sweep has nothing to ask about or release.
  HostSim_ClearServiceCalls();
  TrackerSweep(0);
  EXPECT_EQ(Records(), 0);
  EXPECT_TRUE(viewer_.Contains("Deleting tempfile \"" + path + "\"\n"));
  for (uint32_t i = 0; i < HostSim_GetServiceCallCount(); ++i) {
    HostSimServiceCall call{};
    HostSim_GetServiceCall(i, &call);
    EXPECT_NE(call.bytePosition, kHostIsProcessRunningAt);
    EXPECT_NE(call.bytePosition, kHostReleaseProcessAt);
  }
}

TEST_F(Tracker, ShutdownFinishesAFileStillOpenWithoutReleasingItsProcess) {
  std::string path = File("open.txt");
  uint32_t record = TrackTempFile(path.c_str());
  WordProcessor wp(path, "hold");
  // Once started, the program holds the file without sharing, which is what makes the deletion
  // during the shutdown fail. The "Deleting" line is traced all the same.
  ASSERT_TRUE(wp.started());
  TrackerSetProcess(record, wp.process());
  TrackerShutdown();
  EXPECT_EQ(Records(), 0);
  EXPECT_TRUE(viewer_.Contains("Deleting tempfile \"" + path + "\"\n"));
  EXPECT_FALSE(viewer_.Contains("Process " + Hex(wp.process()) + " has ended\n"));
  EXPECT_TRUE(PathExists(path));  // the deletion failed while the file was open
  EXPECT_FALSE(Released(wp.process()));
  ASSERT_TRUE(wp.Finish());
  // The record is gone, so the tracker will not release this process any more and the test does
  // it.
  HostReleaseProcess(wp.process());
}

TEST_F(Tracker, RunningProcessKeepsItsRecordAcrossSimulatedSweeps) {
  HostSim_SetProcessMode(kHostSimProcessSimulated);
  std::string path = File("kept.txt");
  uint32_t process = 0;
  uint32_t record = TrackTempFile(path.c_str());
  ASSERT_NE(HostStartProcess("wp", 5, &process, 0), 0);
  TrackerSetProcess(record, process);
  for (int i = 0; i < 5; ++i) TrackerSweep(0);
  EXPECT_EQ(Records(), 1);
  EXPECT_EQ(TrackerRecords()->process, process);
  // A forced sweep does not ask the process and does not release it.
  TrackerSweep(1);
  EXPECT_EQ(Records(), 0);
  EXPECT_FALSE(PathExists(path));
  EXPECT_FALSE(Released(process));
  HostReleaseProcess(process);
}

TEST_F(Tracker, TimerTicksAskForANotificationUnlessSuspended) {
  devkit::TimerRecorder timers(GetModuleHandleA(nullptr));
  ASSERT_TRUE(timers.active());
  TrackerStartTimer();
  // The second start must not add a timer, as the count below shows.
  TrackerStartTimer();
  ASSERT_EQ(timers.timers().size(), 1u);
  // A copy, so that its id can still be compared after the shutdown has killed the timer.
  const devkit::RecordedTimer timer = timers.timers()[0];
  EXPECT_EQ(timer.window, nullptr);
  EXPECT_EQ(timer.interval, 5000u);
  EXPECT_EQ(TrackerTimerId(), timer.id);

  std::string path = scratch_.Path("tick.txt");
  TrackTempFile(path.c_str());

  struct Step {
    const char* name;
    void (*before)();
    uint32_t notifications;  // HostNotifyService calls after the tick
  };
  // The steps build on each other and share one record. The first two ticks ask for nothing and
  // leave it in place (counts 0, 0); the third brings one notification, whose sweep removes it.
  static const Step steps[] = {
      {"Suspended", [] { TrackerSuspend(); }, 0},
      {"NoService", [] { TrackerResume(); serviceHandle = 0; }, 0},
      {"Running", [] {}, 1},
  };
  uint32_t kept = serviceHandle;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // The handle is restored here because a lambda used as a plain function pointer cannot capture
    // the local variable kept.
    if (std::string(step.name) == "Running") serviceHandle = kept;
    uint32_t before = HostSim_GetNotifyCallCount();
    step.before();
    // The timer keeps firing while the tracker is suspended or without a service; it is the tick
    // that then asks for nothing.
    EXPECT_EQ(timers.FireAll(), 1u);
    EXPECT_EQ(HostSim_GetNotifyCallCount() - before, step.notifications);
    // The record waits for the sweep the notification brings.
    EXPECT_EQ(Records(), step.notifications ? 0 : 1);
  }
  serviceHandle = kept;
  HostSimNotifyCall call{};
  HostSim_GetNotifyCall(HostSim_GetNotifyCallCount() - 1, &call);
  EXPECT_EQ(call.serviceHandle, serviceHandle);
  EXPECT_EQ(call.word, 0u);
  EXPECT_EQ(sweepNotifications, 1);

  TrackerShutdown();
  ASSERT_EQ(timers.kills().size(), 1u);
  EXPECT_EQ(timers.kills()[0].id, timer.id);
  EXPECT_EQ(timers.kills()[0].window, nullptr);
  EXPECT_EQ(TrackerTimerId(), 0u);
  // A second shutdown kills nothing more.
  TrackerShutdown();
  EXPECT_EQ(timers.kills().size(), 1u);
}

TEST_F(Tracker, PathThatDoesNotFitIsNotTracked) {
  // The limit is MAX_PATH, 260 characters with the terminator: 259 characters just fit, and 260
  // are refused whole instead of being cut short.
  static const struct {
    size_t length;
    bool tracked;
  } cases[] = {{259, true}, {260, false}, {400, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::string path(c.length, 'p');
    // Replaces three characters by three, so the length under test is unchanged.
    path.replace(0, 3, "C:\\");
    TrackTempFile(path.c_str());
    EXPECT_EQ(Records(), c.tracked ? 1 : 0);
    if (c.tracked) {
      EXPECT_EQ(std::string(TrackerRecords()->tempPath), path);
    }
    // A forced sweep empties the list, so the next case starts again from zero records.
    TrackerSweep(1);
  }
  TrackTempFile(nullptr);
  EXPECT_EQ(Records(), 0);
}

TEST(FileModifiedTime, SecondsOfTheLastWriteOrZero) {
  devkit::ScratchDirectory scratch;
  std::string path = scratch.WriteFile("stamp.txt", "x");
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // 2001-09-09 01:46:40 UTC is 1000000000 seconds after 1970.
  ULARGE_INTEGER stamp;
  // File times count 100-nanosecond steps from 1601. 11644473600 seconds lie between 1601 and
  // 1970, and each second has 10000000 steps.
  stamp.QuadPart = (1000000000ull + 11644473600ull) * 10000000ull;
  FILETIME time{stamp.LowPart, stamp.HighPart};
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
  // The handle was opened without sharing, so it is closed before FileModifiedTime looks at the
  // file.
  CloseHandle(file);
  const struct {
    std::string path;
    int32_t seconds;
  } cases[] = {{path, 1000000000}, {scratch.Path("missing.txt"), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileModifiedTime(c.path.c_str()), c.seconds);
  }
  EXPECT_EQ(FileModifiedTime(nullptr), 0);
}

}  // namespace

// A stand-in link for the tests of hostsim: it passes the gate with its own
// handlers (this executable is its module, so its dialog templates are the
// link's) and calls the service entries the way a link does, inside the
// host's enter/leave bracket.
#pragma once

#include "frame/platform.h"

#include <gtest/gtest.h>

#include <functional>

#include "devkit/host_names.h"
#include "frame/dialog_ids.h"
#include "hostsim/hostsim_api.h"

namespace hostsim_test {

// Dialog templates and controls of hostsim_test.rc.
inline constexpr uint32_t kPageTemplate = 501;
inline constexpr int kComboPackage = IDC_OCR_PACKAGE;
inline constexpr int kComboFormat = IDC_DOCUMENT_FORMAT;

// What the link registers with HostCreateService: the host asks it for its
// name (request 4) and its setup page template (request 256).
struct FakeService {
  const char* name = "";
  uint32_t templateId = kPageTemplate;
};

struct ReceivedNotification {
  uint32_t serviceHandle;
  FakeService* service;
  uint32_t code;
};

class FakeLink {
 public:
  FakeLink();
  ~FakeLink();  // uninitialises a link that is still open
  FakeLink(const FakeLink&) = delete;
  FakeLink& operator=(const FakeLink&) = delete;

  // The gate and HostInitLink; false when either refused.
  bool Open();
  // HostUninitLink; its result.
  int Close();
  bool open() const { return open_; }

  HostServiceTable& table() { return *table_; }
  HostContext context() const { return context_; }

  // A service entry called inside HostEnter/HostLeave (Alt: the other pair).
  template <typename Fn, typename... Args>
  auto Call(Fn entry, Args... args) {
    Bracket bracket(*this, false);
    return entry(args...);
  }
  template <typename Fn, typename... Args>
  auto CallAlt(Fn entry, Args... args) {
    Bracket bracket(*this, true);
    return entry(args...);
  }

  // Registers a service and returns its host handle (0 when refused).
  uint32_t CreateService(FakeService& service);

  std::vector<ReceivedNotification> notifications;
  // Runs inside the notification handler, after the call was noted.
  std::function<void(uint32_t handle, FakeService* service, uint32_t code)> onNotify;
  // The setup page handler; unset, it answers 0 to every message.
  std::function<INT_PTR(uint32_t handle, FakeService* service, HWND page, UINT message,
                        WPARAM word)>
      onPage;
  std::vector<UINT> pageMessages;
  uint32_t uninitCalls = 0;

 private:
  class Bracket {
   public:
    Bracket(FakeLink& link, bool alt);
    ~Bracket();
    Bracket(const Bracket&) = delete;
    Bracket& operator=(const Bracket&) = delete;

   private:
    FakeLink& link_;
    bool alt_;
    uint32_t token_;
  };

  static int WINAPI Initialise(HINSTANCE instance);
  static void WINAPI Uninitialise();
  static uint32_t WINAPI Capabilities(uint32_t handle, LinkService* service, uint32_t request,
                                      uint32_t* out);
  static int WINAPI Send(uint32_t handle, LinkService* service, ItemRef* items, uint32_t count,
                         uint32_t extra);
  static void WINAPI Notify(uint32_t handle, LinkService* service, const uint32_t* record);
  static INT_PTR WINAPI SetupPage(uint32_t handle, LinkService* service, HWND page,
                                  UINT message, WPARAM word);

  HostServiceTable* table_ = nullptr;
  HostContext context_ = 0;
  bool open_ = false;
};

// Every hostsim test starts and ends with a host in its reset state.
class HostSimTest : public ::testing::Test {
 protected:
  void SetUp() override { HostSim_Reset(); }
  void TearDown() override { HostSim_Reset(); }
};

// A test with one open link.
class LinkTest : public HostSimTest {
 protected:
  void SetUp() override {
    HostSimTest::SetUp();
    ASSERT_TRUE(link.Open());
  }
  void TearDown() override {
    if (link.open()) link.Close();
    HostSimTest::TearDown();
  }
  HostServiceTable& T() { return link.table(); }

  FakeLink link;
};

// A path in the temporary directory, deleted when the test ends.
class ScopedTempPath {
 public:
  explicit ScopedTempPath(const char* name);
  ~ScopedTempPath();
  ScopedTempPath(const ScopedTempPath&) = delete;
  ScopedTempPath& operator=(const ScopedTempPath&) = delete;
  const char* c_str() const { return path_.c_str(); }
  std::string Read() const;  // the whole file, "" when missing

 private:
  std::string path_;
};

}  // namespace hostsim_test

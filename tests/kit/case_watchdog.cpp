#include "tests/kit/case_watchdog.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace testkit {
namespace {

constexpr DWORD kLookEveryMs = 200;

class CaseWatchdog : public ::testing::EmptyTestEventListener {
 public:
  explicit CaseWatchdog(unsigned seconds) : limitMs_(seconds * 1000ull) {
    HANDLE thread = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
    if (thread != nullptr) CloseHandle(thread);
  }

  void OnTestStart(const ::testing::TestInfo& info) override {
    snprintf(name_, sizeof(name_), "%s.%s", info.test_suite_name(), info.name());
    deadline_ = GetTickCount64() + limitMs_;
  }
  void OnTestEnd(const ::testing::TestInfo&) override { deadline_ = 0; }

 private:
  static DWORD WINAPI Watch(void* self) {
    auto* dog = static_cast<CaseWatchdog*>(self);
    for (;;) {
      Sleep(kLookEveryMs);
      const unsigned long long deadline = dog->deadline_;
      if (deadline == 0 || GetTickCount64() < deadline) continue;
      fprintf(stderr, "\nwatchdog: %s ran longer than %llu s; stopping the tests\n", dog->name_,
              dog->limitMs_ / 1000);
      fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 3);
    }
  }

  const unsigned long long limitMs_;
  std::atomic<unsigned long long> deadline_{0};
  char name_[512] = {};
};

}  // namespace

bool WatchEveryCase(unsigned seconds) {
  ::testing::UnitTest::GetInstance()->listeners().Append(new CaseWatchdog(seconds));
  return true;
}

}  // namespace testkit

// A window of the trace viewer's class on the test's own thread, so every
// line has arrived when the module's write returns, and the module's trace
// switch turned on for the test's duration (the module key is removed
// afterwards).
#pragma once

#include "frame/platform.h"

#include <string>
#include <vector>

#include "tests/kit/trace_test_kit.h"

namespace ocrtest {

class TraceViewer {
 public:
  // shortName: the module's short name, whose "SendMessages" switch is set.
  explicit TraceViewer(const char* shortName);
  ~TraceViewer();
  TraceViewer(const TraceViewer&) = delete;
  TraceViewer& operator=(const TraceViewer&) = delete;

  bool valid() const { return window_ != nullptr && switchSet_; }
  // The texts of the ordinary lines (kind 0), in order.
  const std::vector<std::string>& lines() const { return lines_; }
  // Closing records received.
  int closings() const { return closings_; }
  void Clear() { lines_.clear(); }
  bool Contains(const std::string& line) const;
  // Index of the first line equal to `line` at or after `from`; -1 if none.
  int Find(const std::string& line, int from = 0) const;
  std::string Joined() const;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM word, LPARAM data);

  tracetest::ScopedModuleKey key_;
  bool switchSet_ = false;
  HWND window_ = nullptr;
  std::vector<std::string> lines_;
  int closings_ = 0;
};

}  // namespace ocrtest

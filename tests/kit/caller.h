// A helper that checks things names the line that called it in a failure:
// it takes the caller's location as a defaulted last parameter and holds a
// CallerTrace while it checks.
//
//   void ExpectNothingLeft(testkit::Caller caller = testkit::Caller::current()) {
//     testkit::CallerTrace trace(caller);
//     EXPECT_EQ(...);
//   }
#pragma once

#include <gtest/gtest.h>

#include <source_location>

namespace testkit {

using Caller = std::source_location;

class CallerTrace {
 public:
  explicit CallerTrace(const Caller& caller)
      : trace_(caller.file_name(), static_cast<int>(caller.line()), "called from here") {}
  CallerTrace(const CallerTrace&) = delete;
  CallerTrace& operator=(const CallerTrace&) = delete;

 private:
  ::testing::ScopedTrace trace_;
};

}  // namespace testkit

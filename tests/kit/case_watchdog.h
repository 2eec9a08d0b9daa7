// Ends the test process when one case runs longer than `seconds`, naming
// the case: a broken guard that makes a case hang (a box nobody answers, a
// loop without end) fails within seconds instead of holding the executable
// until CI's timeout. Returns true, so that a test file installs it from a
// constant at namespace scope:
//
//   [[maybe_unused]] const bool kWatched = testkit::WatchEveryCase(30);
#pragma once

namespace testkit {

bool WatchEveryCase(unsigned seconds);

}  // namespace testkit

// The parts of link_fixtures.h for an executable that plays the link module:
// apart from the rest, so that only such tests need the frame.
#include "tests/kit/link_fixtures.h"

#include "devkit/paths.h"
#include "tests/kit/idle_handlers.h"

namespace testkit {

const LinkFrameOptions& IdleOcrRelayFrame() {
  static const LinkFrameOptions frame{kOcrRelayInterfaceVersion, kOcrRelayTableCapacity,
                                      testkit::kIdleHandlers};
  return frame;
}

void UseOcrRelayStrings(Caller caller) {
  CallerTrace trace(caller);
  static const HMODULE strings = [] {
    HMODULE module =
        LoadLibraryExA(devkit::BinPath("ocrrelay.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    link_frame::RecordModuleInstance(module);
    return module;
  }();
  ASSERT_NE(strings, nullptr);
}

}  // namespace testkit

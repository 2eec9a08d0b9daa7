// The flag word of a service from its record's state, for every combination
// of the fields it depends on.
#include "services/service_caps.h"

#include <gtest/gtest.h>

namespace {

ServiceCapsView View(int iconKind, int normalKind, int selectedKind, int displayIcon,
                     int sendBusy) {
  return ServiceCapsView{"Name", "200", "", "", "", iconKind, normalKind, selectedKind,
                         displayIcon, sendBusy, 0};
}

TEST(ServiceFlags, FollowIconKindsDisplayIconAndSendState) {
  static const struct {
    const char* name;
    ServiceCapsView view;
    uint32_t flags;
  } cases[] = {
      {"AnyWordProcessorBeforeItsFirstSend", View(3, 0, 0, 1, 1), 0xD925},
      {"AnyWordProcessorIconHidden", View(3, 0, 0, 0, 1), 0xD905},
      {"AfterASendStartedTheWordProcessor", View(3, 0, 0, 1, 0), 0xD965},
      {"StateBitmapPair", View(0, 1, 1, 1, 1), 0xC13D},
      {"StateBitmapPairAfterASend", View(0, 2, 2, 1, 0), 0xC17D},
      {"NoIconNoBitmaps", View(0, 0, 0, 0, 1), 0xC105},
      {"ProgramIcon", View(7, 0, 0, 0, 0), 0xD945},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ServiceFlags(c.view), c.flags);
    EXPECT_EQ(ServiceFlags(c.view) & 0xFFFF0000u, 0u);
  }
}

}  // namespace

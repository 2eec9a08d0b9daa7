// Handlers of a link that offers no service: it starts, answers every
// per-service request with an empty result and ignores SnapLinks. A test
// that plays the link module and checks only the frame registers them.
#pragma once

#include "frame/link_frame.h"

namespace testkit {

extern const LinkHandlers kIdleHandlers;
int IgnoreSnapLink(const char* linkName);

}  // namespace testkit

// Handlers of a link that offers no service: it starts, answers every
// per-service request with an empty result and ignores SnapLinks. A module
// registers them until it has its own.
#pragma once

#include "frame/link_frame.h"

namespace link_frame {

extern const LinkHandlers kIdleHandlers;
int IgnoreSnapLink(const char* linkName);

}  // namespace link_frame

// profrelay's start-up glue: the frame options and its exports.
#include "frame/link_exports.h"
#include "profrelay/link_lifecycle.h"

namespace {

const LinkFrameOptions kProfRelayFrame{
    kProfRelayInterfaceVersion,
    kProfRelayTableCapacity,
    profrelay::kHandlers,
    profrelay::HoldServiceDuring,
};

}  // namespace

DL_DEFINE_LINK_EXPORTS(kProfRelayFrame, profrelay::SnapLinkCreate)

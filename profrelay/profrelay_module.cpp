// profrelay's start-up glue: the frame options and its exports.
#include "frame/idle_handlers.h"
#include "frame/link_exports.h"

namespace {

const LinkFrameOptions kProfRelayFrame{
    kProfRelayInterfaceVersion,
    kProfRelayTableCapacity,
    link_frame::kIdleHandlers,
};

}  // namespace

DL_DEFINE_LINK_EXPORTS(kProfRelayFrame, link_frame::IgnoreSnapLink)

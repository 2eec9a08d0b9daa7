// profrelay's start-up glue: the frame options and its exports.
#include "frame/link_exports.h"
#include "profrelay/link_lifecycle.h"
#include "profrelay/link_service.h"
#include "services/record_handlers.h"

namespace {

const LinkFrameOptions kProfRelayFrame{
    kProfRelayInterfaceVersion,
    kProfRelayTableCapacity,
    profrelay::kHandlers,
    // DOCKLINK_Setup's page runs with the service's record held.
    HoldServiceDuring<profrelay::LinkService, profrelay::Services>,
};

}  // namespace

DL_DEFINE_LINK_EXPORTS(kProfRelayFrame, profrelay::SnapLinkCreate)

// ocrrelay's start-up glue: the frame options and its exports.
#include "frame/link_exports.h"
#include "ocrrelay/link_lifecycle.h"
#include "ocrrelay/link_service.h"
#include "services/record_handlers.h"

namespace {

const LinkFrameOptions kOcrRelayFrame{
    kOcrRelayInterfaceVersion,
    kOcrRelayTableCapacity,
    ocrrelay::kHandlers,
    // DOCKLINK_Setup's page runs with the service's record held.
    HoldServiceDuring<ocrrelay::LinkService, ocrrelay::Services>,
};

}  // namespace

DL_DEFINE_LINK_EXPORTS(kOcrRelayFrame, ocrrelay::SnapLinkCreate)

// ocrrelay's start-up glue: the frame options and its exports.
#include "frame/link_exports.h"
#include "ocrrelay/link_lifecycle.h"

namespace {

const LinkFrameOptions kOcrRelayFrame{
    kOcrRelayInterfaceVersion,
    kOcrRelayTableCapacity,
    ocrrelay::kHandlers,
    ocrrelay::HoldServiceDuring,
};

}  // namespace

DL_DEFINE_LINK_EXPORTS(kOcrRelayFrame, ocrrelay::SnapLinkCreate)

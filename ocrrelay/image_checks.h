// The checks a send runs before it hands images to OCR: every image (every
// page of a stack) within the resolution the OCR server takes and, for the
// maker's own OCR package, black and white. The operations that warn the user
// are LinkService's (CheckResolutions, CheckBlackAndWhite); the classification
// below shows nothing.
#pragma once

#include "frame/platform.h"
#include "frame/link_abi.h"

// The resolution limits of the OCR server, in dots per inch; both limits are
// accepted.
inline constexpr uint32_t OCR_MIN_DPI = 150;
inline constexpr uint32_t OCR_MAX_DPI = 400;

// The resolution state of one item.
inline constexpr int kResolutionAcceptable = 0;
inline constexpr int kResolutionTooLow = 1;
inline constexpr int kResolutionTooHigh = 2;
inline constexpr int kResolutionUnknown = 3;  // the host gave no image information

// Room for an item's name and for the loaded reason of a warning.
inline constexpr size_t kItemNameSize = 260;
inline constexpr size_t kProblemReasonSize = 1024;

// The state of one resolution against the limits (unsigned comparisons).
int ClassifyDpi(uint32_t resolutionDpi, uint32_t minDpi, uint32_t maxDpi);

// The string resource that explains a state other than kResolutionAcceptable.
UINT ResolutionProblemStringId(int state);

// The resolution state of one item: an image, or a stack whose first page out
// of range decides. Every page reference taken from the host is handed back.
int ClassifyResolution(ItemRef item, uint32_t minDpi, uint32_t maxDpi);

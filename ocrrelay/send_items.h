// ocrrelay's send: the desktop items a user sent to a link service are
// checked, recognised by the host's OCR into a temporary file, and opened in
// the service's word processor; the temporary-file tracker deletes the file
// once the word processor has ended (LinkService::SendItems).
#pragma once

#include "frame/platform.h"
#include "frame/link_abi.h"
#include "send/send_steps.h"

// The temporary OCR file: "<temp dir>\OCR<nnnn>.<ext>", n from 1 to 9999.
inline constexpr char kOcrFileNameFormat[] = "OCR%04d.%s";
inline constexpr int kFirstOcrFileNumber = 1;
inline constexpr int kLastOcrFileNumber = 9999;
inline constexpr size_t kOcrPathSize = kSendPathSize;

// The maker's brand text (string 26) is loaded into this room.
inline constexpr size_t kBrandTextSize = 1024;

// The send handler registered for ocrrelay: the host's handle and extra word
// are not used; the result is SendItems'.
int WINAPI ServiceSendHandler(uint32_t handle, LinkService* service, ItemRef* items,
                              uint32_t count, uint32_t extra);

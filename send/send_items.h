// ocrrelay's send: the desktop items a user sent to a link service are
// checked, recognised by the host's OCR into a temporary file, and opened in
// the service's word processor; the temporary-file tracker deletes the file
// once the word processor has ended (LinkService::SendItems).
#pragma once

#include "frame/platform.h"
#include "frame/link_abi.h"

class LinkService;

// Send results at the host boundary.
inline constexpr int kSendStarted = 0;  // the word processor was started
inline constexpr int kSendFailed = 2;

// The temporary OCR file: "<temp dir>\OCR<nnnn>.<ext>", n from 1 to 9999.
inline constexpr char kOcrFileNameFormat[] = "OCR%04d.%s";
inline constexpr int kFirstOcrFileNumber = 1;
inline constexpr int kLastOcrFileNumber = 9999;
inline constexpr size_t kOcrPathSize = 260;

// "<word processor> <file>", nothing quoted. Room for both texts at their
// longest, so a command line is refused only when a part is itself too long.
inline constexpr char kCommandLineFormat[] = "%s %s";
// Both parts at their longest, each with a pair of quotes, and the blank.
inline constexpr size_t kCommandLineSize = 2 * kOcrPathSize + 4;

// "<program> <file>". A program that is a path to an existing file and holds
// a blank is put in double quotes, and so is a file path with a blank:
// unquoted, the system would try "C:\Program.exe" before the program meant,
// and the word processor would get the file as several arguments. A program
// text that is not such a path (a typed command with its own arguments, or
// one already quoted) stays as it is. False when the line does not fit.
bool BuildCommandLine(const char* program, bool programIsFile, const char* file, char* out,
                      size_t capacity);

// The arguments of HostStartProcess after the command line.
inline constexpr uint32_t kStartProcessMode = 5;
inline constexpr uint32_t kStartProcessWord = 0;
inline constexpr uint32_t kProcessRunningWord = 0;

// The maker's brand text (string 26) is loaded into this room.
inline constexpr size_t kBrandTextSize = 1024;

// The send handler registered for ocrrelay: the host's handle and extra word
// are not used; the result is SendItems'.
int WINAPI ServiceSendHandler(uint32_t handle, LinkService* service, ItemRef* items,
                              uint32_t count, uint32_t extra);

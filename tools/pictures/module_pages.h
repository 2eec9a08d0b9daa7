// The setup pages of a module, shown as the host shows them: the module is
// started against hostsim with sample links, OCR packages and document
// formats, the host opens the page of each service the module created
// (DOCKLINK_Setup), and each page is shot (page_shots.h) and cancelled.
// A shot is named setup-<template>-<module>.
#pragma once

#include "frame/platform.h"

#include <functional>

#include "tools/pictures/page_shots.h"

namespace pictures {

// What the pages are filled with: the host's OCR packages (the maker's own
// first) with their document formats, a link definition whose program is on
// the prefix's search path, and the program typed on the Any Word
// Processor page.
namespace samples {
inline constexpr char kMakersPackage[] = "Brightmoor Page Reader";
inline constexpr char kLinkKey[] = "Notepad";
inline constexpr char kLinkName[] = "Notepad";
inline constexpr char kLinkProgram[] = "notepad.exe";
inline constexpr char kLinkIcon[] = "201";
inline constexpr char kLinkFormat[] = "Rich Text Format (*.rtf)";
inline constexpr char kTypedProgram[] = "c:\\program files\\writer\\writer.exe";
inline constexpr char kTypedFormat[] = "ASCII Text";
}  // namespace samples

// The module's file name without its extension: "ocrrelay" for ocrrelay.dll.
std::string ModuleStem(const char* fileName);

// Loads directory\moduleFile, starts it against hostsim (which offers the
// sample packages, then prepareHost adds the module's settings) and shoots
// the page of every service it created. False when the module did not
// start or a page was not shot.
bool ShootModulePages(const std::string& directory, const char* moduleFile,
                      const std::function<void()>& prepareHost, const ShotRequests& shots);

// Each module with its sample links where it reads them; everything written
// is removed or put back afterwards.
bool ShootOcrRelayPages(const std::string& directory, const ShotRequests& shots);
bool ShootProfRelayPages(const std::string& directory, const ShotRequests& shots);

}  // namespace pictures

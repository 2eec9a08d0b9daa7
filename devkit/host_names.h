// Names and codes of the host, its stored data and the links' services, as
// tests and tools that drive a link module write and read them (their own
// copy, so a wrong value in a module shows). Constants only: usable without
// the rest of the kit.
#pragma once

#include <cstdint>

namespace devkit {

// The saved definitions of text links, one subkey each.
inline constexpr char kSavedDefinitionsKey[] =
    "SOFTWARE\\Brightmoor\\PersistentData\\FlowLinks\\Text";

// The host's profile file of the Windows directory, and the section of it
// (and of the settings file) that lists the link sections.
inline constexpr char kHostProfile[] = "VEVAZAZ.INI";
inline constexpr char kLinkListSection[] = "IniTextLink";
// The display name of the service each module offers beside its links, and
// the key of its settings in ocrrelay.
inline constexpr char kAnyWordProcessor[] = "Any Word Processor";
inline constexpr char kAnyWordProcessorKey[] = "_AnyWP";
// The notification code of the link's process watch, and the command of the
// delete entry on a user-made link's menu.
inline constexpr uint32_t kWatchNotification = 24580;
inline constexpr uint32_t kDeleteCommand = 999;
// The capability requests a host makes of a service: its name, the bitmaps
// of its normal and selected state, the template of its setup page, and its
// small and large icon.
inline constexpr uint32_t kNameRequest = 4;
inline constexpr uint32_t kNormalBitmapRequest = 8;
inline constexpr uint32_t kSelectedBitmapRequest = 16;
inline constexpr uint32_t kSetupTemplateRequest = 256;
inline constexpr uint32_t kSmallIconRequest = 2048;
inline constexpr uint32_t kLargeIconRequest = 4096;
// A capability request that names no information: answered with the flag
// word alone.
inline constexpr uint32_t kFlagsOnlyRequest = 1234;
// Bits of a service's flag word: the link icon is shown; a send completed.
inline constexpr uint32_t kIconShownFlag = 0x0020;
inline constexpr uint32_t kSendCompletedFlag = 0x0040;
// hostsim's OCR package and its document formats, unless a test lists others.
inline constexpr char kHostSimPackage[] = "HostSim OCR";
inline constexpr char kAsciiText[] = "ASCII Text";
inline constexpr char kRtf[] = "Rich Text Format (*.rtf)";
// The OCR package of the modules' maker, which needs black and white pages.
inline constexpr char kMakersPackage[] = "Brightmoor OCR";

}  // namespace devkit

// The names of a link definition's values: registry values of a saved
// definition (ocrrelay) or entries of a link section of the host's profile
// file (profrelay). The icon values are named in icons/link_icons.h.
#pragma once

inline constexpr char kNounValue[] = "noun";
inline constexpr char kExeNameValue[] = "exe_name";
inline constexpr char kDirTypeValue[] = "dir_type";
inline constexpr char kPrivateIniValue[] = "private_ini";
inline constexpr char kCheckFileValue[] = "check_file";
inline constexpr char kUpgradeFileValue[] = "upgrade_file";
inline constexpr char kRegKeyValue[] = "reg_key";
inline constexpr char kIniSectionValue[] = "ini_section";
inline constexpr char kIniDirKeyValue[] = "ini_dir_key";
inline constexpr char kCreatedBySnapLinkValue[] = "CreatedBySnapLink";
inline constexpr char kFormatTokensValue[] = "text_format_tokens";

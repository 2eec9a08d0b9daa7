// What a link service answers to the host's capability requests. Both
// modules' records answer alike; each hands over a view of its fields.
#pragma once

#include "frame/dialog_ids.h"
#include "frame/platform.h"
#include "icons/icon_grammar.h"

// Request codes; each is also the flag bit that announces it (the icon
// requests kIconRequestSmall and kIconRequestLarge come with the icons).
inline constexpr uint32_t kRequestLinkName = 4;
inline constexpr uint32_t kRequestNormalBitmap = 8;
inline constexpr uint32_t kRequestSelectedBitmap = 16;
inline constexpr uint32_t kRequestSetupTemplate = 256;

inline constexpr uint32_t kFlagsWithIcon = 0xD905;
inline constexpr uint32_t kFlagsWithBitmaps = 0xC105;
inline constexpr uint32_t kFlagDisplayIcon = 0x0020;
inline constexpr uint32_t kFlagSendCompleted = 0x0040;

inline constexpr uint32_t kSetupTemplateDefinition = IDD_SETUP_DEFINITION;
inline constexpr uint32_t kSetupTemplateAnyWordProcessor = IDD_SETUP_ANY_WORD_PROCESSOR;
inline constexpr uint32_t kNormalBitmapFallback = 114;
inline constexpr uint32_t kSelectedBitmapFallback = 113;

struct ServiceCapsView {
  const char* linkName;
  const char* iconSpec;
  const char* iconNormalSpec;
  const char* iconSelectedSpec;
  const char* wordProcessor;
  int iconKind;
  int iconNormalKind;
  int iconSelectedKind;
  int displayIcon;
  int sendBusy;
  int isAnyWordProcessor;
};

// The flag word alone, from the record's state.
uint32_t ServiceFlags(const ServiceCapsView& view);
// Serves one request into *out (left untouched when the request names
// nothing the service has) and returns the flag word.
uint32_t AnswerCaps(const ServiceCapsView& view, uint32_t request, uint32_t* out);

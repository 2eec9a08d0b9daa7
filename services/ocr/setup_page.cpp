// ocrrelay's setup page: the shared page (services/setup_page.h) with the
// link's choices kept in the host's settings under the record's keyName.
#include "services/ocr/link_service.h"

#include "frame/host_services.h"

namespace ocrrelay {

void LinkService::SaveSetupSettings() const {
  const char* key = keyName.c_str();
  HostWriteSettingString(key, kOcrVendorSetting, ocrPackage.c_str());
  HostWriteSettingString(key, kDocumentFormatSetting, documentFormat.c_str());
  HostWriteSettingInt(key, kDisplayIconSetting, displayIcon);
  if (isAnyWordProcessor != 0) {
    HostWriteSettingString(key, kWordProcessorSetting, wordProcessor.c_str());
  }
}

}  // namespace ocrrelay

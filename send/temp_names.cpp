#include "send/temp_names.h"

#include "frame/bounded_text.h"

ReservedTempName* ReservedTempName::newest_ = nullptr;

void ReservedTempName::Reserve(const char* path) {
  // Sends build their names in kSendPathSize bytes: a longer one names no file of theirs.
  if (held_ || path == nullptr || path[0] == '\0' || !text::Copy(path_, path)) return;
  older_ = newest_;
  newest_ = this;
  held_ = true;
}

ReservedTempName::~ReservedTempName() {
  if (!held_) return;
  for (ReservedTempName** link = &newest_; *link != nullptr; link = &(*link)->older_) {
    if (*link == this) {
      *link = older_;
      return;
    }
  }
}

bool IsTempNameReserved(const char* path) {
  if (path == nullptr) return false;
  for (const ReservedTempName* name = ReservedTempName::newest_; name != nullptr;
       name = name->older_) {
    if (lstrcmpiA(name->path_, path) == 0) return true;
  }
  return false;
}

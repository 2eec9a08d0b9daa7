#include "catalog/read_observer.h"

namespace {

ReadObserverFn readObserver = nullptr;

}  // namespace

void SetReadObserver(ReadObserverFn observer) { readObserver = observer; }

bool ReadObserved() { return readObserver != nullptr; }

void NoteRead(const ReadStep& step) {
  if (readObserver != nullptr) readObserver(step);
}

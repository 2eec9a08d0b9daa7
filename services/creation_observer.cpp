#include "services/creation_observer.h"

namespace {

CreationObserverFn creationObserver = nullptr;

}  // namespace

void SetCreationObserver(CreationObserverFn observer) { creationObserver = observer; }

void NoteCreation(const char* definitionName, int result, const char* reason) {
  if (creationObserver != nullptr) {
    creationObserver(definitionName, result, reason != nullptr ? reason : "");
  }
}

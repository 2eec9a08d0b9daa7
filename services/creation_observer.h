// Who hears how each link service creation ended: nobody in the modules (the
// observer is null and costs one test); a tool that tells a user why a
// definition gives no link sets one. The reason is the text that ocrrelay's
// trace carries after "Not created: " or "Creation error: "; "" when created.
#pragma once

using CreationObserverFn = void (*)(const char* definitionName, int result, const char* reason);

namespace creation_observer_detail {
extern CreationObserverFn observer;
}

void SetCreationObserver(CreationObserverFn observer);
inline void NoteCreation(const char* definitionName, int result, const char* reason) {
  if (creation_observer_detail::observer != nullptr) {
    creation_observer_detail::observer(definitionName, result, reason != nullptr ? reason : "");
  }
}

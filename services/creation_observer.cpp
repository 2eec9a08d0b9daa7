/*
 * Holds the single observer that NoteCreation calls; setting another replaces it.
 */
#include "services/creation_observer.h"

namespace creation_observer_detail {

CreationObserverFn observer = nullptr;

}  // namespace creation_observer_detail

void SetCreationObserver(CreationObserverFn observer) {
  creation_observer_detail::observer = observer;
}

/*
 * Stores the one callback that NoteRead calls.
 */
#include "catalog/read_observer.h"

namespace read_observer_detail {

ReadObserverFn observer = nullptr;

}  // namespace read_observer_detail

// Replaces the earlier observer; null stops reporting.
void SetReadObserver(ReadObserverFn observer) { read_observer_detail::observer = observer; }

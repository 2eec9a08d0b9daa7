// Who hears each value, entry, directory and file that the catalog reads or
// tests while a definition is looked at: nobody in the modules (null, one
// test per read); the dllink tool prints them as the steps of a check.
#pragma once

enum class ReadStepKind {
  kRegistryValue,  // place: key path under HKEY_LOCAL_MACHINE; name: value
  kProfileEntry,   // place: profile file; section and name: the entry
  kClassValue,     // place: key under HKEY_CLASSES_ROOT; its default value
  kSearchPath,     // name: the file looked for on the system search path
  kFileTest,       // name: the path tested for existence
};

struct ReadStep {
  ReadStepKind kind;
  const char* place;    // may be null
  const char* section;  // profile entries only; may be null
  const char* name;
  const char* value;  // what was read or found; null when nothing
  bool found;
};

using ReadObserverFn = void (*)(const ReadStep& step);

namespace read_observer_detail {
extern ReadObserverFn observer;
}

void SetReadObserver(ReadObserverFn observer);
inline bool ReadObserved() { return read_observer_detail::observer != nullptr; }
inline void NoteRead(const ReadStep& step) {
  if (ReadObserved()) read_observer_detail::observer(step);
}

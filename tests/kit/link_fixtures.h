// Fixtures of the tests that run a link against hostsim, in two ways:
// - the test executable plays the link module itself: it runs the frame's
//   handshake with idle handlers and reads ocrrelay.dll's string table;
// - the test drives bin/ocrrelay.dll (or profrelay.dll) through its exports
//   with LoadedLink; the fixtures of tests/kit/hosted_link.h set it up.
// Both point the frame at hostsim through the host location values.
#pragma once

#include "frame/platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "devkit/host_location.h"
#include "devkit/host_names.h"
#include "devkit/module_export.h"
#include "devkit/scoped_registry.h"
#include "frame/link_abi.h"
#include "frame/link_frame.h"
#include "tests/kit/caller.h"
#include "tests/kit/message_box_recorder.h"

namespace testkit {

// The host location values (the host link library's name, the utilities
// directory), put back when the test ends.
class HostLocation {
 public:
  // Names ZEZIROD3.DLL in bin/, where hostsim is.
  ::testing::AssertionResult Set();
  devkit::HostLocationValues& values() { return values_; }

 private:
  devkit::HostLocationValues values_;
};

// A null-ended list of names, as the host hands it out.
class NameList {
 public:
  NameList(std::initializer_list<const char*> names = {});
  const char* const* data() const { return names_.data(); }

 private:
  std::vector<const char*> names_;
};

// The selected entry of a page's combo box; "<none>" when none is selected.
std::string SelectedComboEntry(HWND page, int id);
// The text of a page's control.
std::string WindowText(HWND page, int id);

// A setup page script for HostSim_SetSetupPageScript: RunPageScript with a
// PageScript* as its user data.
using PageScript = std::function<void(HWND page)>;
void WINAPI RunPageScript(HWND page, uint32_t serviceHandle, void* script);

// --- The test executable plays the link module (link with dlframe) ---

// ocrrelay's frame with the idle handlers of tests/kit/idle_handlers.h.
const LinkFrameOptions& IdleOcrRelayFrame();
// Makes ocrrelay.dll, loaded as a data file once for the whole run, the
// frame's module instance, so the link reads ocrrelay's string table (the
// frame keeps the first instance it is given).
void UseOcrRelayStrings(Caller caller = Caller::current());

// --- The test drives a built link module ---

// A scratch kSavedDefinitionsKey under HKLM, removed when the test ends.
class SavedDefinitions : public devkit::ScratchKey {
 public:
  SavedDefinitions() : devkit::ScratchKey(HKEY_LOCAL_MACHINE, devkit::kSavedDefinitionsKey) {}
};

// bin/<fileName> loaded as the host loads it, its message boxes recorded,
// and its exports as named calls. The tests' one driver of a built module.
class LoadedLink {
 public:
  explicit LoadedLink(const char* fileName) : fileName_(fileName) {}
  ~LoadedLink() { Unload(); }
  LoadedLink(const LoadedLink&) = delete;
  LoadedLink& operator=(const LoadedLink&) = delete;

  // Loads the module unless it is loaded, and records its boxes. False when
  // the module did not load or its boxes cannot be recorded.
  bool Load();
  // Stops recording and frees the module. Recorders of the test's own on
  // this module must be gone first.
  void Unload();

  const char* fileName() const { return fileName_; }
  HMODULE module() const { return module_; }
  MessageBoxRecorder& boxes() { return *boxes_; }

  // Null when the module has no such export.
  template <typename Fn>
  Fn Export(const char* name) const {
    return devkit::Export<Fn>(module_, name);
  }

  // DOCKLINK_CheckPresence.
  int CheckPresence() const;
  // DOCKLINK_Initialize; initialized() tells whether it succeeded.
  int Initialize();
  // DOCKLINK_Uninitialize.
  int Uninitialize();
  bool initialized() const { return initialized_; }
  // DOCKLINK_GetCaps: the flag word; what the request hands over goes to *out.
  uint32_t GetCaps(uint32_t service, uint32_t request, uint32_t* out) const;
  // DOCKLINK_Send of `count` items, the further words 0.
  uint32_t Send(uint32_t service, const ItemRef* items, uint32_t count) const;
  // DOCKLINK_Get, as the host delivers a notification code to a service.
  uint32_t Get(uint32_t service, uint32_t code, uint32_t word3 = 0, uint32_t word4 = 0,
               uint32_t word5 = 0) const;
  void Notify(uint32_t service, uint32_t code) const { Get(service, code); }
  // DOCKLINK_Setup: the service's setup page, owned by `owner`.
  uint32_t Setup(uint32_t service, HWND owner) const;
  // SnapLink_Create.
  int SnapLinkCreate(const char* linkName) const;

 private:
  const char* fileName_;
  HMODULE module_ = nullptr;
  std::unique_ptr<MessageBoxRecorder> boxes_;
  bool initialized_ = false;
};

}  // namespace testkit

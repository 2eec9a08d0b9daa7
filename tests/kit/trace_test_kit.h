// Shared by the trace tests: the test module they open the channel with and
// its registry key, which each test leaves as it found it.
#pragma once

#include "frame/platform.h"
#include "frame/unique_handle.h"

#include <optional>
#include <string>

namespace tracetest {

// trace_probe.dll's short name (its internal name up to the first point).
inline constexpr char kProbeShortName[] = "traceprobe";

// Loads bin/trace_probe.dll for the lifetime of the object.
class ProbeModule {
 public:
  ProbeModule();
  ~ProbeModule();
  ProbeModule(const ProbeModule&) = delete;
  ProbeModule& operator=(const ProbeModule&) = delete;
  HINSTANCE handle() const { return module_; }
  std::string path() const;

 private:
  HINSTANCE module_;
};

// The module's key under HKLM "...\LinkDebug\Modules". Starts from a missing
// module key and deletes, at the end, the first key of the path that did not
// exist before.
class ScopedModuleKey {
 public:
  explicit ScopedModuleKey(const char* shortName);
  ~ScopedModuleKey();
  ScopedModuleKey(const ScopedModuleKey&) = delete;
  ScopedModuleKey& operator=(const ScopedModuleKey&) = delete;

  const std::string& path() const { return path_; }
  bool SetRaw(const char* valueName, DWORD type, const void* data, DWORD size);
  bool SetDword(const char* valueName, DWORD value) {
    return SetRaw(valueName, REG_DWORD, &value, sizeof(value));
  }
  // The value's type and bytes; nullopt when it is missing.
  std::optional<std::pair<DWORD, std::string>> Read(const char* valueName) const;

 private:
  std::string path_;
  std::string created_;
};

// A viewer whose thread stops taking messages: its window is made on a
// thread of its own, which then waits (at most a few seconds) without
// pumping. Finish() lets it take what was sent meanwhile and tells how many
// records it got.
class HungViewer {
 public:
  HungViewer();
  ~HungViewer();
  HungViewer(const HungViewer&) = delete;
  HungViewer& operator=(const HungViewer&) = delete;
  HWND window() const { return window_; }
  int Finish();

 private:
  static DWORD WINAPI Run(void* self);
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM word, LPARAM data);

  UniqueHandle release_;
  UniqueHandle ready_;
  UniqueHandle thread_;
  HWND window_ = nullptr;
  bool finished_ = false;
};

}  // namespace tracetest

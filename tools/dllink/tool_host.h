// dllink's stand-in for the host while a module's own creation code runs in
// this process: it keeps the services created, answers whether a link name
// is free (the first definition with a name keeps it, letter case aside, as
// the desktop does), holds the text buffers, and writes down every step that
// the module's reads and the host's answers made, for `dllink check`.
#pragma once

#include "frame/link_abi.h"
#include "frame/platform.h"

#include <string>
#include <vector>

namespace dllink {

// What the host gives a module that its store does not hold.
struct HostAnswers {
  std::string settingsFile;  // profrelay's settings file; "" for none
};

// One step of a definition's creation, as a line for people.
using StepList = std::vector<std::string>;

// How one definition's creation ended, with the steps that led there.
struct CreationNote {
  std::string name;
  int result = 0;
  std::string reason;
  StepList steps;
};

// Installs the host and the observers for one module; everything is taken
// back when it goes. moduleData: the module file loaded as data (its strings
// and icons).
class ToolHost {
 public:
  ToolHost(HINSTANCE moduleData, LinkCapsHandlerFn capabilities, const HostAnswers& answers);
  ~ToolHost();
  ToolHost(const ToolHost&) = delete;
  ToolHost& operator=(const ToolHost&) = delete;

  // The creations in the order the module made them.
  const std::vector<CreationNote>& creations() const;
};

// The module file next to dllink.exe, loaded as data; null when missing.
HINSTANCE LoadModuleData(const char* fileName, std::string& path);

}  // namespace dllink

// OCR: the package and format lists, the recognition into a target file, and
// the packages' settings dialog (recorded only).
#include "hostsim/host_state.h"

#include "frame/unique_handle.h"

#include <map>

namespace hostsim {
namespace {

// The store's constructor uses this both as the one listed package and as the key of its formats,
// so a fresh host can recognise without any set-up.
constexpr char kDefaultPackage[] = "HostSim OCR";
constexpr const char* kDefaultFormats[] = {"ASCII Text", "Rich Text Format (*.rtf)"};

// A null-ended list of names that stays put while the link reads it.
class OwnedNameList {
 public:
  OwnedNameList() = default;
  explicit OwnedNameList(const char* const* names) { Assign(names); }
  void Assign(const char* const* names) {
    names_.clear();
    for (; names != nullptr && *names != nullptr; ++names) names_.emplace_back(*names);
    pointers_.clear();
    for (const std::string& name : names_) pointers_.push_back(name.c_str());
    pointers_.push_back(nullptr);
  }
  const char* const* Get() const { return pointers_.data(); }

 private:
  std::vector<std::string> names_;
  std::vector<const char*> pointers_;
};

struct OcrStore {
  OcrStore() {
    const char* const defaultPackages[] = {kDefaultPackage, nullptr};
    packages = std::make_unique<OwnedNameList>(defaultPackages);
    const char* const defaults[] = {kDefaultFormats[0], kDefaultFormats[1], nullptr};
    formats[kDefaultPackage] = std::make_unique<OwnedNameList>(defaults);
  }
  std::unique_ptr<OwnedNameList> packages;  // null: the host answers null
  std::map<std::string, std::unique_ptr<OwnedNameList>> formats;
  bool fails = false;
  std::vector<HostSimOcrCall> calls;
  std::vector<HostSimOcrSettingsCall> settingsCalls;
};

OcrStore& Store() {
  static OcrStore store;
  return store;
}

// The document format decides the output: RTF when its name mentions RTF in
// any case ("Rich Text Format (*.rtf)"), plain text otherwise.
bool WantsRtf(const char* documentFormat) {
  std::string name = documentFormat ? documentFormat : "";
  // The lambda takes unsigned char because toupper is undefined for negative values, which a plain
  // char above 0x7F can be. In the default RTF name it is "(*.rtf)" that matches; "Rich Text
  // Format" alone would give plain text.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name.find("RTF") != std::string::npos;
}

// Every page's text followed by a line break.
std::string RenderPlain(const std::vector<std::string>& pages) {
  std::string out;
  for (const std::string& page : pages) out += page + "\r\n";
  return out;
}

// Backslash and braces are RTF syntax, so they get a backslash in front. The loop variable must be
// unsigned, or bytes from 0x80 up would compare as negative and miss the hex branch: 0xE9 becomes
// \'e9.
void AppendRtfEscaped(std::string& out, const std::string& text) {
  for (unsigned char c : text) {
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\par\n";
    } else if (c == '\r') {
      // Dropped, so that a CR LF pair gives one \par and not two.
      continue;
    } else if (c == '\t') {
      // The space ends the control word and is not part of the text.
      out += "\\tab ";
    } else if (c >= 0x80) {
      char hex[8];
      text::Format(hex, sizeof hex, "\\'%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
}

// A minimal RTF document: one font, every page one paragraph.
std::string RenderRtf(const std::vector<std::string>& pages) {
  // The closing space ends \fs20; without it a page starting with "12" would be read as \fs2012.
  std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Courier New;}}\n\\f0\\fs20 ";
  for (const std::string& page : pages) {
    AppendRtfEscaped(out, page);
    // Added even when the page ends with a line feed of its own, so "A\n" yields two \par.
    out += "\\par\n";
  }
  out += "}\n";
  return out;
}

bool WriteWholeFile(const char* path, const std::string& content) {
  UniqueFile file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  bool ok = WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written,
                      nullptr) &&
            written == content.size();
  // The file was opened without sharing, so the handle must be closed before DeleteFileA can
  // remove it. Deleting keeps a half-written target from passing for a result.
  file.reset();
  if (!ok) DeleteFileA(path);
  return ok;
}

// The returned array stays the store's and is gone once HostSim_SetOcrPackages or ResetOcr
// replaces it.
const char* const* WINAPI ListOcrPackages() {
  NoteServiceCall(kHostListOcrPackagesAt);
  const OcrStore& store = Store();
  return store.packages ? store.packages->Get() : nullptr;
}

const char* const* WINAPI ListDocumentFormats(const char* ocrPackage) {
  NoteServiceCall(kHostListDocumentFormatsAt, ocrPackage);
  const OcrStore& store = Store();
  auto it = store.formats.find(ocrPackage ? ocrPackage : "");
  // Null both for a package without an entry and for one whose list was set to null.
  return it != store.formats.end() && it->second ? it->second->Get() : nullptr;
}

bool Listed(const char* const* list, const char* name) {
  if (list == nullptr || name == nullptr) return false;
  for (; *list != nullptr; ++list) {
    if (strcmp(*list, name) == 0) return true;
  }
  return false;
}

// Only an installed package recognises, and only into one of its own
// formats: names are compared as the lists give them, byte for byte.
bool Offered(const char* ocrPackage, const char* documentFormat) {
  const OcrStore& store = Store();
  // Listed refuses a null name, so the lookup below can build its key from ocrPackage.
  if (!store.packages || !Listed(store.packages->Get(), ocrPackage)) return false;
  auto it = store.formats.find(ocrPackage);
  return it != store.formats.end() && it->second && Listed(it->second->Get(), documentFormat);
}

// All checks and the collecting of the texts come before the write, so a refused call leaves an
// existing target file alone. Each failure gives the same 0.
int Recognise(const char* ocrPackage, const char* targetPath, ItemRef* items, uint32_t count,
              const char* documentFormat) {
  if (Store().fails || targetPath == nullptr) return 0;
  if (!Offered(ocrPackage, documentFormat)) return 0;
  std::vector<std::string> pages;
  if (!CollectItemTexts(items, count, &pages)) return 0;
  std::string content = WantsRtf(documentFormat) ? RenderRtf(pages) : RenderPlain(pages);
  return WriteWholeFile(targetPath, content) ? 1 : 0;
}

int WINAPI RunOcr(const char* ocrPackage, ItemRef* items, uint32_t count, const char* targetPath,
                  const char* documentFormat) {
  NoteServiceCall(kHostRunOcrAt, ocrPackage, items, count, targetPath, documentFormat);
  // Runs before Recognise, so lists or a failure flag changed in the callback already count for
  // this call.
  RunCallback(kHostSimInRunOcr);
  HostSimOcrCall call{};
  text::Copy(call.ocrPackage, ocrPackage);
  text::Copy(call.documentFormat, documentFormat);
  text::Copy(call.targetPath, targetPath);
  call.itemCount = count;
  call.result = Recognise(ocrPackage, targetPath, items, count, documentFormat);
  // Failed recognitions are recorded too, with result 0.
  Store().calls.push_back(call);
  return call.result;
}

// Shows nothing and answers 1 for whatever package it is given.
int WINAPI OcrSettingsDialog(const char* ocrPackage, uint32_t word1, HWND owner, uint32_t word3) {
  NoteServiceCall(kHostOcrSettingsDialogAt, ocrPackage, word1, owner, word3);
  HostSimOcrSettingsCall call{};
  text::Copy(call.ocrPackage, ocrPackage);
  call.word1 = word1;
  call.owner = owner;
  call.word3 = word3;
  Store().settingsCalls.push_back(call);
  return 1;
}

}  // namespace

void FillOcrEntries(HostServiceTable& table) {
  table.HostListOcrPackages = ListOcrPackages;
  table.HostListDocumentFormats = ListDocumentFormats;
  table.HostRunOcr = RunOcr;
  table.HostOcrSettingsDialog = OcrSettingsDialog;
}

// The new store's constructor brings the default lists back; recorded calls and list pointers
// handed out earlier are gone.
void ResetOcr() { Store() = OcrStore{}; }

}  // namespace hostsim

using namespace hostsim;

HOSTSIM_API void WINAPI HostSim_SetOcrPackages(const char* const* packages) {
  Store().packages = packages ? std::make_unique<OwnedNameList>(packages) : nullptr;
}

HOSTSIM_API void WINAPI HostSim_SetDocumentFormats(const char* ocrPackage,
                                                   const char* const* formats) {
  auto& entry = Store().formats[ocrPackage ? ocrPackage : ""];
  entry = formats ? std::make_unique<OwnedNameList>(formats) : nullptr;
}

HOSTSIM_API void WINAPI HostSim_SetOcrFails(int fails) { Store().fails = fails != 0; }

HOSTSIM_API uint32_t WINAPI HostSim_GetOcrCallCount() {
  return static_cast<uint32_t>(Store().calls.size());
}

HOSTSIM_API int WINAPI HostSim_GetOcrCall(uint32_t index, HostSimOcrCall* call) {
  const auto& calls = Store().calls;
  if (call == nullptr || index >= calls.size()) return 0;
  *call = calls[index];
  return 1;
}

HOSTSIM_API uint32_t WINAPI HostSim_GetOcrSettingsDialogCount() {
  return static_cast<uint32_t>(Store().settingsCalls.size());
}

HOSTSIM_API int WINAPI HostSim_GetOcrSettingsDialogCall(uint32_t index,
                                                        HostSimOcrSettingsCall* call) {
  const auto& calls = Store().settingsCalls;
  if (call == nullptr || index >= calls.size()) return 0;
  *call = calls[index];
  return 1;
}

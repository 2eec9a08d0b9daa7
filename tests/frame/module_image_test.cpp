// The built modules as files: PE32 for i386, exactly the eight plain export
// names, only system libraries imported (no compiler runtime DLL), the
// version block's internal name and the string table.
#include "frame/platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "devkit/paths.h"
#include "frame/unique_handle.h"
#include "tests/kit/pe_file.h"

namespace {

struct ModuleFile {
  const char* fileName;
  const char* internalName;
  std::set<int> missingIds;  // ids of the table that this module does not carry
};

void PrintTo(const ModuleFile& module, std::ostream* out) { *out << module.fileName; }

const ModuleFile kModules[] = {
    {"ocrrelay.dll", "ocrrelay", {7, 15}},
    {"profrelay.dll", "profrelay", {22, 23, 24, 25, 26}},
};

// An id with no entry here, such as 9, 10 or 12, is expected to be absent from both modules. The
// texts are compared byte for byte, line breaks and double spaces included.
const std::map<int, std::string>& StringTable() {
  static const std::map<int, std::string> table = {
      {3, "Please select the file format in which desktop items are to be exported to application"},
      {4, "Link Problem"},
      {5, "The target application cannot handle more than one image at once.\nPlease select a "
          "single page to be sent."},
      {6, "Unable to send the selected item(s) using the selected file format.\nPlease select a "
          "multipage file format (if available) or unstack and send single pages."},
      {7, "At least one page has a resolution (dpi) that the target application cannot accept.  "
          "Please remove the selected page(s) that are outside of the resolution limits."},
      {8, "Browse"},
      {11, "Cannot launch application"},
      {13, "Too many items selected to send at one time.\nPlease select fewer items."},
      {14, "Cannot create a link because specified link name is already in use"},
      {15, "DOC"},
      {16, "Any Word Processor"},
      {17, "$Ascii,Text,Txt"},
      {18, "Docklyn transferred your document to the linked application.\n\n1) Click anywhere on "
           "the launched application and finish working with your document.\n2) Click this OK "
           "button only when you are done with the launched application."},
      {19, "Delete this SnapLink"},
      {20, "Docklyn SnapLink"},
      {21, "Do you want to delete this link to\n%s?"},
      {22, "The resolution of this image is less than 150 dpi,\nthe minimum resolution required "
           "by the OCR server."},
      {23, "The resolution of this image is more than 400 dpi,\nthe maximum resolution accepted "
           "by the OCR server."},
      {24, "Unable to obtain resolution information for this image."},
      {25, "At least one of the image types is not supported.\nOCR requires a black & white (1 "
           "bit) document."},
      {26, "Brightmoor"},
  };
  return table;
}

std::string Lower(std::string text) {
  // The parameter is unsigned char because tolower is undefined for negative values other than
  // EOF, which a plain char can hold.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return text;
}

class ModuleImage : public ::testing::TestWithParam<ModuleFile> {
 protected:
  std::string Path() const { return devkit::BinPath(GetParam().fileName); }
};

TEST_P(ModuleImage, IsAPe32LibraryForI386WithThePlainExportsAndSystemImports) {
  std::vector<uint8_t> bytes = testkit::ReadWholeFile(Path());
  // A module that could not be read stops the test here, before the parser is given an empty
  // image.
  ASSERT_FALSE(bytes.empty());
  testkit::PeSummary pe = testkit::ReadPeImage(bytes);
  ASSERT_TRUE(pe.ok) << pe.error;
  EXPECT_EQ(pe.machine, IMAGE_FILE_MACHINE_I386);
  EXPECT_EQ(pe.optionalMagic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
  EXPECT_TRUE(pe.characteristics & IMAGE_FILE_DLL);

  std::vector<std::string> exports = pe.exportNames;
  // Sorting makes the comparison independent of the order in the export table, so the expected
  // list must be kept in sorted order too. Comparing whole vectors also fails on an extra,
  // repeated or decorated name.
  std::sort(exports.begin(), exports.end());
  const std::vector<std::string> expected = {
      "DOCKLINK_CheckPresence", "DOCKLINK_Get",   "DOCKLINK_GetCaps", "DOCKLINK_Initialize",
      "DOCKLINK_Send",          "DOCKLINK_Setup", "DOCKLINK_Uninitialize", "SnapLink_Create"};
  EXPECT_EQ(exports, expected);

  // The host process ships no runtime of ours: only system libraries.
  static const std::set<std::string> allowed = {
      "kernel32.dll", "user32.dll",  "gdi32.dll",  "advapi32.dll", "comdlg32.dll", "shell32.dll",
      "msvcrt.dll",   "version.dll", "comctl32.dll", "ole32.dll",  "oleaut32.dll", "shlwapi.dll"};
  // An empty list would let the loop below pass without checking anything.
  EXPECT_FALSE(pe.importedDlls.empty());
  for (const std::string& dll : pe.importedDlls) {
    SCOPED_TRACE(dll);
    // Import tables spell library names in mixed case, such as KERNEL32.dll, so the name is
    // lowered to match the lower-case set.
    EXPECT_TRUE(allowed.count(Lower(dll))) << "imports a library outside the system set";
  }
}

// Neither the module code nor what it links of the runtimes makes a thread,
// lock, exception or unwinding call: such imports come only with the
// runtime's start files, its exception support, winpthread or its printf.
TEST_P(ModuleImage, ImportsNoThreadLockExceptionOrStartUpCallOfTheRuntimes) {
  // Names are matched whole and with their case, so a variant such as a wide-character form counts
  // only if it is listed under its own spelling.
  static const char* const kRuntimeMachinery[] = {
      // threads and their storage
      "CreateThread", "_beginthreadex", "_endthreadex", "SuspendThread", "ResumeThread",
      "GetThreadContext", "SetThreadContext", "TlsAlloc", "TlsGetValue", "TlsSetValue",
      // locks and waits
      "InitializeCriticalSection", "EnterCriticalSection", "LeaveCriticalSection",
      "DeleteCriticalSection", "CreateEventA", "CreateSemaphoreA", "WaitForSingleObject",
      "WaitForMultipleObjects", "Sleep",
      // exceptions and unwinding
      "AddVectoredExceptionHandler", "RemoveVectoredExceptionHandler", "RaiseException",
      "_setjmp3", "longjmp",
      // the start files' run-time relocator, initialisers and exit table
      "VirtualProtect", "VirtualQuery", "_initterm", "_amsg_exit", "_lock", "_unlock",
      // the runtime's printf and its error output
      "vfprintf", "fprintf", "fwrite", "fputc", "localeconv", "strerror"};
  std::vector<uint8_t> bytes = testkit::ReadWholeFile(Path());
  testkit::PeSummary pe = testkit::ReadPeImage(bytes);
  ASSERT_TRUE(pe.ok) << pe.error;
  ASSERT_FALSE(pe.importedFunctions.empty());
  const std::set<std::string> imported(pe.importedFunctions.begin(), pe.importedFunctions.end());
  // This is the positive control: if the parser returned wrong or garbled names, every absence
  // check below would pass for nothing.
  EXPECT_TRUE(imported.count("LoadLibraryA")) << "the list holds what the module calls";
  for (const char* name : kRuntimeMachinery) {
    EXPECT_FALSE(imported.count(name)) << name;
  }
}

TEST(PeImage, RefusesDamagedFilesWithoutReadingPastThem) {
  std::vector<uint8_t> good = testkit::ReadWholeFile(devkit::BinPath("ocrrelay.dll"));
  ASSERT_GT(good.size(), 1024u);
  static const struct {
    const char* name;
    size_t keepBytes;
  } cases[] = {{"empty", 0}, {"DOS header only", 64}, {"headers only", 512}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> cut(good.begin(), good.begin() + c.keepBytes);
    testkit::PeSummary pe = testkit::ReadPeImage(cut);
    EXPECT_FALSE(pe.ok);
    EXPECT_FALSE(pe.error.empty());
  }
}

TEST_P(ModuleImage, VersionBlockNamesTheModule) {
  std::string path = Path();
  // GetFileVersionInfoSizeA sets this to zero; it carries no result.
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
  void* value = nullptr;
  UINT length = 0;
  // The sub-block name is the language and code page in hexadecimal, 04E4 being 1252, so a version
  // resource compiled under another pair would not be found. The returned pointer leads into
  // block, which must outlive its use.
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904E4\\InternalName", &value,
                             &length));
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(static_cast<const char*>(value), GetParam().internalName);
}

TEST_P(ModuleImage, StringTableHoldsExactlyTheModulesTexts) {
  // Freed on every path, also when an assertion ends the case early.
  UniqueModule module(LoadLibraryExA(Path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  HMODULE data = module.get();
  ASSERT_NE(data, nullptr);
  for (int id = 0; id < 64; ++id) {
    SCOPED_TRACE(testing::Message() << "string " << id);
    char text[1024];
    int length = LoadStringA(data, static_cast<UINT>(id), text, sizeof(text));
    auto entry = StringTable().find(id);
    bool carried = entry != StringTable().end() && !GetParam().missingIds.count(id);
    if (!carried) {
      EXPECT_EQ(length, 0) << text;
      continue;
    }
    ASSERT_GT(length, 0);
    ASSERT_LT(length, static_cast<int>(sizeof(text)) - 1);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), entry->second);
  }
}

// The internal name becomes the suffix of the test name, which may hold only letters, digits and
// underscores and must be unique. The file name would not do because of its dot.
INSTANTIATE_TEST_SUITE_P(BothModules, ModuleImage, ::testing::ValuesIn(kModules),
                         [](const auto& info) { return std::string(info.param.internalName); });

}  // namespace

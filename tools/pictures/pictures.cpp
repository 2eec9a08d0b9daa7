// pictures: the pictures of the README, drawn from the built modules.
//
//   pictures OUTDIR
//
// 1. The link icons: every numbered icon group of ocrrelay.dll and
//    profrelay.dll at 32 and 16 pixels with its number, on one contact sheet
//    (OUTDIR\link-icons.bmp) when both modules carry the same icons, else on
//    one per module (link-icons-ocrrelay.bmp, link-icons-profrelay.bmp).
// 2. The setup pages of both modules, filled with sample links, OCR
//    packages and document formats, as the host opens them (module_pages.h),
//    shot by ./scripts/pictures from the X screen (page_shots.h).
//
// Meant for a Wine prefix of its own whose graphics driver shows windows on
// an X screen; ./scripts/pictures makes one. What it writes into the
// prefix's registry and profile files is removed or put back afterwards.
#include "frame/platform.h"

#include "devkit/host_location.h"
#include "devkit/paths.h"
#include "devkit/scoped_registry.h"
#include "devkit/tool_cli.h"
#include "frame/link_frame.h"
#include "frame/unique_handle.h"
#include "tools/pictures/icon_sheet.h"
#include "tools/pictures/module_pages.h"
#include "tools/pictures/page_shots.h"

namespace {

const char* const kModuleFiles[] = {"ocrrelay.dll", "profrelay.dll"};
constexpr char kSheetName[] = "link-icons";

struct DataFile {
  const char* fileName;
  UniqueModule module;
};

std::string SheetTitle(const DataFile (&modules)[2], size_t index, bool same, size_t groups) {
  std::string title = modules[index].fileName;
  if (same) {
    title += " and ";
    title += modules[1].fileName;
    title += ", the same link icons";
  } else {
    title += ", link icons";
  }
  title += ": ";
  title += std::to_string(groups);
  title += " groups at 32 and 16 pixels";
  return title;
}

std::string SheetPath(const std::string& outDirectory, const char* moduleFile, bool same) {
  std::string path = outDirectory;
  path += '\\';
  path += kSheetName;
  if (!same) {
    path += '-';
    path += pictures::ModuleStem(moduleFile);
  }
  path += ".bmp";
  return path;
}

bool DrawIconSheets(const std::string& directory, const std::string& outDirectory) {
  DataFile modules[] = {{kModuleFiles[0], {}}, {kModuleFiles[1], {}}};
  for (DataFile& file : modules) {
    std::string path = directory;
    path += '\\';
    path += file.fileName;
    file.module.reset(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!file.module) {
      printf("cannot open %s (error %lu)\n", path.c_str(), GetLastError());
      return false;
    }
  }
  const bool same = pictures::SameIcons(modules[0].module.get(), modules[1].module.get());
  for (size_t i = 0; i < (same ? 1 : std::size(modules)); ++i) {
    std::vector<WORD> groups = pictures::IconGroupNumbers(modules[i].module.get());
    std::string title = SheetTitle(modules, i, same, groups.size());
    std::string path = SheetPath(outDirectory, modules[i].fileName, same);
    if (!pictures::WriteIconSheet(modules[i].module.get(), groups, title, path)) {
      printf("cannot write %s\n", path.c_str());
      return false;
    }
    printf("%s\n    %s\n", title.c_str(), path.c_str());
  }
  return true;
}

constexpr char kPicturesUsage[] =
    "usage: pictures OUTDIR\n"
    "  Draws the link icons of both modules into OUTDIR and shows every setup\n"
    "  page of both modules for ./scripts/pictures to photograph.\n"
    "  --version  print the version\n"
    "exit codes: 0 every picture was made, 1 one was not, 2 bad usage\n";

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  std::string outDirectory;
  CLI::App app("pictures");
  app.add_option("outdir", outDirectory);
  const devkit::CommandLineOutcome parsed = devkit::ParseToolCommandLine(
      app, devkit::ArgumentsOf(argc, argv), "pictures", kPicturesUsage);
  if (!parsed.proceed) return parsed.exitCode;
  if (outDirectory.empty()) {
    fprintf(stderr, "pictures: OUTDIR is missing (pictures --help tells the usage)\n");
    return devkit::kExitUsage;
  }
  const std::string directory = devkit::ExeDirectory();
  // Where a module finds the host link library; put back when done.
  devkit::HostLocationValues hostLocation;
  if (!hostLocation.Set(directory)) {
    printf("cannot write the host's registry values\n");
    return 1;
  }
  const pictures::ShotRequests shots(outDirectory);
  bool done = DrawIconSheets(directory, outDirectory);
  done = pictures::ShootOcrRelayPages(directory, shots) && done;
  done = pictures::ShootProfRelayPages(directory, shots) && done;
  return done ? 0 : 1;
}

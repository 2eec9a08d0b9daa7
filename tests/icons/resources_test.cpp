// Both link modules carry exactly the link icon groups, each with its
// listed images, and no bitmaps.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "devkit/paths.h"
#include "icons/icon_grammar.h"
#include "tests/kit/caller.h"

namespace {

using testkit::Caller;
using testkit::CallerTrace;

struct IconImage {
  int width;
  int height;
  int bitCount;
  bool operator==(const IconImage&) const = default;
};

std::ostream& operator<<(std::ostream& out, const IconImage& image) {
  return out << image.width << "x" << image.height << "x" << image.bitCount;
}

// A numeric id is packed into the pointer itself and must not be read as text, so id 200 becomes
// "200". Returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
  auto* names = reinterpret_cast<std::vector<std::string>*>(param);
  names->push_back(IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<UINT_PTR>(name))
                                        : std::string(name));
  return TRUE;
}

// Names come back in enumeration order. When the module has no resource of the type, the callback
// never runs and the list stays empty, which the bitmap test relies on.
std::vector<std::string> ResourceNames(HMODULE module, LPCSTR type) {
  std::vector<std::string> names;
  EnumResourceNamesA(module, type, CollectName, reinterpret_cast<LONG_PTR>(&names));
  return names;
}

// The pointer leads into the loaded module, so it is valid until FreeLibrary. For a missing
// resource the result is null and *size keeps its old value.
const unsigned char* ResourceData(HMODULE module, LPCSTR name, LPCSTR type, size_t* size) {
  HRSRC info = FindResourceA(module, name, type);
  if (info == nullptr) return nullptr;
  *size = SizeofResource(module, info);
  return static_cast<const unsigned char*>(LockResource(LoadResource(module, info)));
}

// The images of a group, in directory order, as their own headers describe
// them; the directory's fields must agree.
std::vector<IconImage> GroupImages(HMODULE module, WORD group, Caller caller = Caller::current()) {
  CallerTrace trace(caller);
  std::vector<IconImage> images;
  size_t size = 0;
  const unsigned char* directory =
      ResourceData(module, MAKEINTRESOURCEA(group), RT_GROUP_ICON, &size);
  if (directory == nullptr) return images;
  for (size_t i = 0; i < IconGroupEntryCount(directory, size); ++i) {
    const unsigned char* entry = directory + kIconDirectoryHeaderSize + i * kIconDirectoryEntrySize;
    size_t imageSize = 0;
    const unsigned char* image =
        ResourceData(module, MAKEINTRESOURCEA(IconGroupEntryId(directory, i)), RT_ICON, &imageSize);
    IconImageHeader header{};
    if (image == nullptr || !ReadIconImageHeader(image, imageSize, &header)) {
      images.push_back({0, 0, 0});
      continue;
    }
    IconImage found{header.width, header.height / 2, header.bitCount};
    EXPECT_EQ(entry[0], header.width % 256) << "group " << group << " entry " << i;
    EXPECT_EQ(entry[6] | (entry[7] << 8), header.bitCount) << "group " << group << " entry " << i;
    images.push_back(found);
  }
  return images;
}

class ModuleResources : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    module_ =
        LoadLibraryExA(devkit::BinPath(GetParam()).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
};

// Keep this ascending: the enumerated names are compared as a sequence, so order counts as well as
// content.
const WORD kLinkIconGroups[] = {200, 201, 202, 203, 204, 206, 207, 208, 209,
                                213, 214, 215, 216, 217, 218, 219, 220, 221};

TEST_P(ModuleResources, CarriesExactlyTheLinkIconGroups) {
  std::vector<std::string> expected;
  for (WORD group : kLinkIconGroups) expected.push_back(std::to_string(group));
  EXPECT_EQ(ResourceNames(module_, RT_GROUP_ICON), expected);
}

TEST_P(ModuleResources, EachGroupHoldsItsImages) {
  const std::vector<IconImage> standard = {{32, 32, 4}, {16, 16, 4}};
  for (WORD group : kLinkIconGroups) {
    SCOPED_TRACE(group);
    std::vector<IconImage> expected = standard;
    if (group == 221) expected.push_back({32, 32, 8});
    EXPECT_EQ(GroupImages(module_, group), expected);
  }
}

TEST_P(ModuleResources, CarriesNoBitmaps) {
  EXPECT_TRUE(ResourceNames(module_, RT_BITMAP).empty());
}

INSTANTIATE_TEST_SUITE_P(
    BothModules, ModuleResources, ::testing::Values("ocrrelay.dll", "profrelay.dll"),
    [](const auto& info) {
      // Test names may not contain a dot, so "ocrrelay.dll" becomes "ocrrelay".
      return std::string(info.param).substr(0, std::string(info.param).find('.'));
    });

}  // namespace

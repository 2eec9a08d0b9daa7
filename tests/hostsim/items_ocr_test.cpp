// Desktop items, page references and OCR into a target file.
#include "tests/hostsim/fake_link.h"

namespace hostsim_test {
namespace {

// Three images with different resolutions, depths and texts, and a stack that holds them in the
// same order, so page i of the stack can be told by the values of image[i].
class Items : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    const HostSimImage images[] = {
        {300, 1, "Letter", "Dear reader"},
        {100, 8, "Photo", "caption"},
        {400, 1, "Page two", "second page"},
    };
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(HostSim_AddImage(&images[i], &image[i]));
    ASSERT_TRUE(HostSim_AddStack("Bundle", image, 3, &stack));
  }

  // Each successful call hands out a page reference that counts as outstanding until
  // HostReleaseItem takes it back.
  ItemRef Page(ItemRef item, uint32_t index) { return link.Call(T().HostGetPage, item, index); }
  HostSimItemStats Stats() {
    HostSimItemStats stats{};
    HostSim_GetItemStats(&stats);
    return stats;
  }

  ItemRef image[3]{};
  ItemRef stack{};
};

TEST_F(Items, StacksImagesAndPages) {
  const ItemRef unknown{0, 99, 0};
  // An image counts as a single page. The count of -1 means there is no such item, which differs
  // from the 0 of an empty stack.
  static const struct {
    const char* what;
    int isStack;
    int pageCount;
  } cases[] = {{"image", 0, 1}, {"stack", 1, 3}, {"unknown", 0, -1}, {"empty", 0, -1}};
  const ItemRef items[] = {image[0], stack, unknown, EmptyItemRef};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(link.Call(T().HostIsStack, items[i]), cases[i].isStack);
    EXPECT_EQ(link.Call(T().HostGetPageCount, items[i]), cases[i].pageCount);
  }
  EXPECT_NE(stack.word0, kNoItemWord);
  EXPECT_NE(image[0].word0, kNoItemWord);
}

TEST_F(Items, PagesAreReferencesToBeReleased) {
  ItemRef second = Page(stack, 1);
  ASSERT_NE(second.word0, kNoItemWord);
  EXPECT_EQ(link.Call(T().HostIsStack, second), 0);
  ImageInfo info{};
  ASSERT_TRUE(link.Call(T().HostGetImageInfo, second, &info));
  // Page 1 is the second image, with 100 dpi and 8 bits per pixel.
  EXPECT_EQ(info.resolutionDpi, 100u);
  EXPECT_EQ(info.bitsPerPixel, 8u);

  ItemRef again = Page(stack, 1);
  EXPECT_NE(memcmp(&again, &second, sizeof again), 0);  // each call a new reference
  EXPECT_EQ(Stats().outstandingPageReferences, 2u);

  // Of the three releases one is good, so the outstanding references go from 2 to 1 and the bad
  // releases to 2. The reference in `again` stays valid although it names the same page.
  EXPECT_EQ(link.Call(T().HostReleaseItem, second), 1);
  EXPECT_EQ(link.Call(T().HostReleaseItem, second), 0);    // twice
  EXPECT_EQ(link.Call(T().HostReleaseItem, image[0]), 0);  // not a page reference
  EXPECT_FALSE(link.Call(T().HostGetImageInfo, second, &info));  // stale
  EXPECT_EQ(Stats().outstandingPageReferences, 1u);
  EXPECT_EQ(Stats().badReleases, 2u);

  // 3 is one past the last page, and 0xFFFFFFFF would be -1 if the index were taken as signed.
  // Both must give the empty reference.
  for (uint32_t index : {3u, 0xFFFFFFFFu}) {
    ItemRef none = Page(stack, index);
    EXPECT_EQ(memcmp(&none, &EmptyItemRef, sizeof none), 0);
  }
  // Closed here and not in TearDown, so that the leftovers can be read before the reset. The one
  // page reference reported is `again`; the two refused pages added none.
  link.Close();
  HostSimLeftovers report{};
  ASSERT_TRUE(HostSim_GetLeftovers(&report));
  EXPECT_EQ(report.pageReferences, 1u);
}

TEST_F(Items, ImageInfoFillsResolutionAndDepthOrFails) {
  ImageInfo info;
  // Filled with 0xBD so that the values checked below must come from the call and not from a
  // zeroed struct.
  memset(&info, 0xBD, sizeof info);
  ASSERT_TRUE(link.Call(T().HostGetImageInfo, image[0], &info));
  EXPECT_EQ(info.resolutionDpi, 300u);
  EXPECT_EQ(info.bitsPerPixel, 1u);
  EXPECT_FALSE(link.Call(T().HostGetImageInfo, stack, &info));  // a stack has no image

  // The failure belongs to the image, so it also reaches a page reference that leads to it, while
  // page 0 of the same stack still answers.
  HostSim_SetImageInfoFails(image[2], 1);
  EXPECT_FALSE(link.Call(T().HostGetImageInfo, image[2], &info));
  EXPECT_FALSE(link.Call(T().HostGetImageInfo, Page(stack, 2), &info));  // its page too
  EXPECT_TRUE(link.Call(T().HostGetImageInfo, Page(stack, 0), &info));
  HostSim_SetImageInfoFails(image[2], 0);
  EXPECT_TRUE(link.Call(T().HostGetImageInfo, image[2], &info));
}

// A size of 4 leaves room for Let and the terminator, and the byte at buffer[4] must keep its
// 0xBD. For an unknown item the service still writes an empty string. A page goes by the name of
// its image, not of its stack.
TEST_F(Items, NamesAreCutToTheBuffer) {
  static const struct {
    int item;  // 0 to 2 images, 3 the stack, 4 a page of the stack, 5 unknown
    uint32_t size;
    const char* expected;
  } cases[] = {
      {0, 260, "Letter"}, {3, 260, "Bundle"}, {4, 260, "Page two"},
      {0, 4, "Let"},      {5, 260, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    ItemRef item = c.item < 3 ? image[c.item] : c.item == 3 ? stack
                                             : c.item == 4 ? Page(stack, 2)
                                                           : ItemRef{1, 42, 0};
    char buffer[300];
    memset(buffer, 0xBD, sizeof buffer);
    link.Call(T().HostGetItemName, item, 0u, 2u, buffer, c.size);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(static_cast<unsigned char>(buffer[c.size]), 0xBD);
  }
}

// A stack takes images alone: another stack or an unknown item makes the whole call fail. No items
// at all is allowed and gives a stack of 0 pages.
TEST_F(Items, StackOfNonImagesIsRefused) {
  ItemRef out{};
  EXPECT_FALSE(HostSim_AddStack("nested", &stack, 1, &out));
  const ItemRef bogus{0, 77, 0};
  EXPECT_FALSE(HostSim_AddStack("bogus", &bogus, 1, &out));
  EXPECT_TRUE(HostSim_AddStack("empty", nullptr, 0, &out));
  EXPECT_EQ(link.Call(T().HostGetPageCount, out), 0);
}

using Ocr = Items;

TEST_F(Ocr, ListsAreTheTestsOrNull) {
  // Before the test sets anything, the host offers one package of its own.
  const char* const* packages = link.Call(T().HostListOcrPackages);
  ASSERT_NE(packages, nullptr);
  EXPECT_STREQ(packages[0], "HostSim OCR");
  EXPECT_EQ(packages[1], nullptr);

  const char* const mine[] = {"Brightmoor OCR", "Other OCR", nullptr};
  const char* const formats[] = {"Word 6.0", nullptr};
  // Holds nothing but the terminator: the package is known but offers no format, and the answer is
  // an empty list. An unknown or null package name gives a null pointer instead.
  const char* const none[] = {nullptr};
  HostSim_SetOcrPackages(mine);
  HostSim_SetDocumentFormats("Brightmoor OCR", formats);
  HostSim_SetDocumentFormats("Other OCR", none);
  // The list is asked for again after the change, not read through the pointer from before it.
  packages = link.Call(T().HostListOcrPackages);
  ASSERT_NE(packages, nullptr);
  EXPECT_STREQ(packages[1], "Other OCR");
  EXPECT_EQ(packages[2], nullptr);
  const char* const* list = link.Call(T().HostListDocumentFormats, "Brightmoor OCR");
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list[0], "Word 6.0");
  list = link.Call(T().HostListDocumentFormats, "Other OCR");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0], nullptr);  // an empty list, not null
  EXPECT_EQ(link.Call(T().HostListDocumentFormats, "Unknown"), nullptr);
  EXPECT_EQ(link.Call(T().HostListDocumentFormats, static_cast<const char*>(nullptr)), nullptr);

  // Passing null takes the lists away, so the services answer null and not an empty list.
  HostSim_SetOcrPackages(nullptr);
  HostSim_SetDocumentFormats("Brightmoor OCR", nullptr);
  EXPECT_EQ(link.Call(T().HostListOcrPackages), nullptr);
  EXPECT_EQ(link.Call(T().HostListDocumentFormats, "Brightmoor OCR"), nullptr);
}

TEST_F(Ocr, WritesTheItemsTextInTheFormat) {
  const char* const formats[] = {"ASCII Text", "Rich Text Format (*.rtf)", "MS RTF", "RTF",
                                 nullptr};
  HostSim_SetDocumentFormats("HostSim OCR", formats);
  // Holds what RTF has to escape: braces, a backslash, a line feed and a byte above 0x7F. In the
  // last row the braces and the backslash gain a backslash, the line feed becomes \par and the
  // byte 0x80 becomes \'80.
  HostSimImage special{300, 1, "Special", "a{b}\\c\nnext\x80"};
  ItemRef odd{};
  ASSERT_TRUE(HostSim_AddImage(&special, &odd));
  // Plain text ends each item with CR LF, while the RTF rows end it with \par and a bare LF. The
  // three RTF names differ but lead to the same kind of output. A stack is written page by page,
  // so its rows also contain the third image's text.
  static const struct {
    const char* format;
    bool useStack;
    const char* expected;
  } cases[] = {
      {"ASCII Text", false, "Dear reader\r\ncaption\r\n"},
      {"ASCII Text", true, "Dear reader\r\ncaption\r\nsecond page\r\n"},
      {"Rich Text Format (*.rtf)", false,
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Courier New;}}\n\\f0\\fs20 "
       "Dear reader\\par\ncaption\\par\n}\n"},
      {"MS RTF", true,
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Courier New;}}\n\\f0\\fs20 "
       "Dear reader\\par\ncaption\\par\nsecond page\\par\n}\n"},
      {"RTF", false,
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Courier New;}}\n\\f0\\fs20 "
       "a\\{b\\}\\\\c\\par\nnext\\'80\\par\n}\n"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(index);
    ScopedTempPath target("HOSTSIM_OCR_TEST.out");
    ItemRef items[2] = {image[0], image[1]};
    uint32_t count = 2;
    if (c.useStack) {
      items[0] = stack;
      count = 1;
    }
    // Row 4 is the one that uses the special image, so the order of the table matters here.
    if (index == 4) {
      items[0] = odd;
      count = 1;
    }
    EXPECT_EQ(link.Call(T().HostRunOcr, "HostSim OCR", items, count, target.c_str(), c.format), 1);
    // Compared inside the loop, since the target file is deleted at the end of each pass.
    EXPECT_EQ(target.Read(), c.expected);
    ++index;
  }
  // One run per row, five in all.
  EXPECT_EQ(HostSim_GetOcrCallCount(), std::size(cases));
}

TEST_F(Ocr, RecordsEveryRun) {
  const char* const packages[] = {"Pkg", nullptr};
  const char* const formats[] = {"Fmt", nullptr};
  HostSim_SetOcrPackages(packages);
  HostSim_SetDocumentFormats("Pkg", formats);
  ScopedTempPath target("HOSTSIM_OCR_RECORD.txt");
  // The package and the format are both set up above, because a run with a name the host does not
  // offer fails.
  EXPECT_EQ(link.Call(T().HostRunOcr, "Pkg", image, 3u, target.c_str(), "Fmt"), 1);
  HostSimOcrCall call{};
  ASSERT_TRUE(HostSim_GetOcrCall(0, &call));
  EXPECT_STREQ(call.ocrPackage, "Pkg");
  EXPECT_STREQ(call.documentFormat, "Fmt");
  EXPECT_STREQ(call.targetPath, target.c_str());
  EXPECT_EQ(call.itemCount, 3u);
  EXPECT_EQ(call.result, 1);
  // One run was made, so index 1 is already past the end.
  EXPECT_FALSE(HostSim_GetOcrCall(1, &call));
}

TEST_F(Ocr, FailsOnRequestForUnknownItemsOrWhatIsNotOffered) {
  const ItemRef unknown[] = {{0, 99, 0}};
  const char* const otherFormats[] = {"Word 6.0", nullptr};
  // Gives formats to a package that is not in the host's list, so its row can fail only because
  // the package is not installed.
  HostSim_SetDocumentFormats("Uninstalled OCR", otherFormats);
  // Names are compared with their case, and a format counts only for the package that offers it:
  // Word 6.0 exists, but not for HostSim OCR. A run with no items succeeds and leaves an empty
  // file.
  static const struct {
    const char* what;
    bool failing;
    const char* ocrPackage;
    const char* documentFormat;
    const ItemRef* items;
    uint32_t count;
    int result;
  } cases[] = {
      {"on request", true, "HostSim OCR", "ASCII Text", image, 1, 0},
      {"unknown item", false, "HostSim OCR", "ASCII Text", unknown, 1, 0},
      {"no items", false, "HostSim OCR", "ASCII Text", nullptr, 0, 1},  // an empty file
      // A package the host does not list, though it has formats of its own.
      {"package not installed", false, "Uninstalled OCR", "Word 6.0", image, 1, 0},
      {"package in another case", false, "hostsim ocr", "ASCII Text", image, 1, 0},
      {"no package", false, nullptr, "ASCII Text", image, 1, 0},
      {"format of another package", false, "HostSim OCR", "Word 6.0", image, 1, 0},
      {"format in another case", false, "HostSim OCR", "ascii text", image, 1, 0},
      {"no format", false, "HostSim OCR", nullptr, image, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempPath target("HOSTSIM_OCR_FAIL.txt");
    HostSim_SetOcrFails(c.failing);
    // The cast is needed because the service takes a pointer to non-const items, while the table
    // holds const ones.
    EXPECT_EQ(link.Call(T().HostRunOcr, c.ocrPackage, const_cast<ItemRef*>(c.items), c.count,
                        target.c_str(), c.documentFormat),
              c.result);
    // The file must exist exactly when the run succeeded. ScopedTempPath deleted any earlier one,
    // so a refused run that still created its target would be noticed.
    EXPECT_EQ(GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES, c.result == 1);
  }
  // With the forced failure off and valid names and items, the null target path is what makes this
  // run return 0.
  HostSim_SetOcrFails(0);
  EXPECT_EQ(link.Call(T().HostRunOcr, "HostSim OCR", image, 1u, static_cast<const char*>(nullptr),
                      "ASCII Text"),
            0);
}

// The call is looked up in the host's record, which must hold the package name and the same owner
// window that was passed in.
TEST_F(Ocr, SettingsDialogIsRecorded) {
  HWND owner = HostSim_GetMainWindow();
  link.Call(T().HostOcrSettingsDialog, "Pkg", 0u, owner, 0u);
  ASSERT_EQ(HostSim_GetOcrSettingsDialogCount(), 1u);
  HostSimOcrSettingsCall call{};
  ASSERT_TRUE(HostSim_GetOcrSettingsDialogCall(0, &call));
  EXPECT_STREQ(call.ocrPackage, "Pkg");
  EXPECT_EQ(call.owner, owner);
}

}  // namespace
}  // namespace hostsim_test

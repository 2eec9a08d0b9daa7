// The image checks of a send, run inside this executable, which plays the
// link module: the frame's handshake with hostsim gives the checks their host
// services, hostsim holds the images and stacks and counts every page
// reference, and the warning texts are loaded from ocrrelay.dll's strings.
#include "ocrrelay/image_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devkit/scoped_registry.h"
#include "frame/host_services.h"
#include "frame/link_frame.h"
#include "hostsim/hostsim_api.h"
#include "ocrrelay/link_service.h"
#include "tests/kit/caller.h"
#include "tests/kit/link_fixtures.h"
#include "tests/kit/message_box_recorder.h"

namespace {

using testkit::Caller;
using testkit::CallerTrace;

using ocrrelay::LinkService;

constexpr char kLinkName[] = "Scan Desk";
// The texts are spelt out here although the checks load them from string resources, so a change to
// the resources fails these tests.
constexpr char kTooLow[] =
    "The resolution of this image is less than 150 dpi,\nthe minimum resolution required by the "
    "OCR server.";
constexpr char kTooHigh[] =
    "The resolution of this image is more than 400 dpi,\nthe maximum resolution accepted by the "
    "OCR server.";
constexpr char kNoInformation[] = "Unable to obtain resolution information for this image.";

struct Page {
  uint32_t dpi;
  uint32_t bitsPerPixel;
  // Makes the host's image information call fail for this page, whatever the other two fields say.
  bool infoFails;
};

std::string Warning(const std::string& name, const char* reason) {
  return "\"" + name + "\"\n\n" + reason;
}

// An item is identified by all three of its words; calls that carry fewer words cannot name one.
bool SameItem(const HostSimServiceCall& call, ItemRef item) {
  return call.wordCount >= 3 && call.words[0] == item.word0 && call.words[1] == item.word1 &&
         call.words[2] == item.word2;
}

class ImageChecks : public ::testing::Test {
 protected:
  // The host is reset before anything else, and the frame is initialised before the service is
  // built. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    HostSim_Reset();
    testkit::UseOcrRelayStrings();
    ASSERT_TRUE(boxes_.active());
    ASSERT_TRUE(hostLocation_.Set());
    ASSERT_EQ(link_frame::Initialize(testkit::IdleOcrRelayFrame()), kLinkOk);
    service_ = std::make_unique<LinkService>();
    ASSERT_TRUE(service_->linkName.Set(kLinkName));
  }
  void TearDown() override {
    // Goes in the reverse order of SetUp. The leftovers are read after both the service and the
    // frame are gone, but before the reset that would wipe the counts.
    service_.reset();
    link_frame::Uninitialize();
    HostSimLeftovers left{};
    ASSERT_EQ(HostSim_GetLeftovers(&left), 1);
    EXPECT_EQ(left.pageReferences, 0u);
    EXPECT_EQ(left.memoryBlocks, 0u);
    HostSim_Reset();
  }

  static ItemRef Image(const char* name, const Page& page, Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    HostSimImage image{page.dpi, page.bitsPerPixel, name, nullptr};
    ItemRef item{};
    EXPECT_EQ(HostSim_AddImage(&image, &item), 1);
    if (page.infoFails) HostSim_SetImageInfoFails(item, 1);
    return item;
  }
  static ItemRef Stack(const char* name, const std::vector<Page>& pages,
                       Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    std::vector<ItemRef> refs;
    // Each page gets the same name, different from the stack's, so a warning that quoted a page
    // instead of the sent item would not match.
    for (const Page& page : pages) refs.push_back(Image("a page", page));
    ItemRef stack{};
    EXPECT_EQ(HostSim_AddStack(name, refs.data(), static_cast<uint32_t>(refs.size()), &stack), 1);
    return stack;
  }

  // The page references the check took, after checking it gave each back.
  static uint32_t PagesTakenBy(const std::function<void()>& check,
                               Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    HostSimItemStats before{};
    HostSim_GetItemStats(&before);
    // The references are counted as a difference between two snapshots, so pages taken by earlier
    // checks in the same test do not matter. None may be outstanding afterwards.
    check();
    HostSimItemStats after{};
    HostSim_GetItemStats(&after);
    EXPECT_EQ(after.outstandingPageReferences, 0u);
    EXPECT_EQ(after.badReleases, before.badReleases);
    return after.pageReferencesHanded - before.pageReferencesHanded;
  }

  // The one box the resolution check showed, or none when `text` is null.
  void ExpectWarning(const std::string* text, Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    if (text == nullptr) {
      EXPECT_TRUE(boxes_.boxes().empty());
      return;
    }
    // Must stop the helper on failure, because the next line reads the first box.
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    const testkit::RecordedBox& box = boxes_.boxes()[0];
    EXPECT_EQ(box.text, *text);
    EXPECT_EQ(box.caption, std::string(kLinkName) + " Link Problem");
    EXPECT_EQ(box.style, static_cast<UINT>(MB_TASKMODAL | MB_ICONEXCLAMATION | MB_OK));
    EXPECT_EQ(box.owner, HostSim_GetMainWindow());
  }

  // The recorder is given this executable's module, as the checks are linked into it.
  testkit::MessageBoxRecorder boxes_{GetModuleHandleA(nullptr)};
  testkit::HostLocation hostLocation_;
  std::unique_ptr<LinkService> service_;
};

// Both limits are inclusive: 150 and 400 pass, 149 and 401 fail. Depth is judged apart from
// resolution, so a 24-bit image at 300 dpi passes the first check and fails the second, and an
// image without information fails both.
TEST_F(ImageChecks, SingleImageAgainstTheLimitsAndTheDepth) {
  static const struct {
    const char* name;
    Page page;
    int state;
    const char* reason;  // null: the resolution check passes
    int blackAndWhite;
  } cases[] = {
      {"ExactlyMinimum", {150, 1, false}, kResolutionAcceptable, nullptr, 1},
      {"ExactlyMaximum", {400, 1, false}, kResolutionAcceptable, nullptr, 1},
      {"JustBelowMinimum", {149, 1, false}, kResolutionTooLow, kTooLow, 1},
      {"JustAboveMaximum", {401, 1, false}, kResolutionTooHigh, kTooHigh, 1},
      {"ZeroGivenAsValidInformation", {0, 1, false}, kResolutionTooLow, kTooLow, 1},
      {"HighestWordIsAboveTheMaximum", {0xFFFFFFFFu, 1, false}, kResolutionTooHigh, kTooHigh, 1},
      {"NoImageInformation", {300, 1, true}, kResolutionUnknown, kNoInformation, 0},
      {"ColourAtAGoodResolution", {300, 24, false}, kResolutionAcceptable, nullptr, 0},
      {"GreyAtAGoodResolution", {300, 8, false}, kResolutionAcceptable, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.Clear();
    ItemRef item = Image(c.name, c.page);
    // Classifying alone must not show a box; the warning belongs to CheckResolutions.
    EXPECT_EQ(ClassifyResolution(item, OCR_MIN_DPI, OCR_MAX_DPI), c.state);
    EXPECT_TRUE(boxes_.boxes().empty());

    EXPECT_EQ(service_->CheckResolutions(&item, 1), c.reason ? 0 : 1);
    std::string expected = c.reason ? Warning(c.name, c.reason) : "";
    ExpectWarning(c.reason ? &expected : nullptr);

    boxes_.Clear();
    // The depth check reports through its result alone, so the list of boxes must stay empty even
    // when it fails.
    EXPECT_EQ(service_->CheckBlackAndWhite(&item, 1), c.blackAndWhite);
    EXPECT_TRUE(boxes_.boxes().empty());
  }
}

// The page counts show where each walk stops. In OneEightBitPage the resolution check takes all 4
// pages, while the depth check stops at the third, the 8-bit one. In FirstPageOutOfRangeDecides
// the resolution check stops after 1 page, so the 500 dpi page cannot change the reason.
TEST_F(ImageChecks, StacksHandEveryPageBack) {
  static const struct {
    const char* name;
    std::vector<Page> pages;
    const char* reason;  // null: the resolution check passes
    uint32_t pagesForResolution;  // page references the resolution walk takes
    int blackAndWhite;
    uint32_t pagesForDepth;
  } cases[] = {
      {"AllPagesGood", {{150, 1, false}, {400, 1, false}}, nullptr, 2, 1, 2},
      {"SecondPageTooLow", {{300, 1, false}, {100, 1, false}}, kTooLow, 2, 1, 2},
      {"FirstPageOutOfRangeDecides", {{100, 1, false}, {500, 1, false}}, kTooLow, 1, 1, 2},
      {"NoPages", {}, nullptr, 0, 1, 0},
      {"OneEightBitPage",
       {{300, 1, false}, {300, 1, false}, {300, 8, false}, {300, 1, false}},
       nullptr, 4, 0, 3},
      {"PageWithoutInformation",
       {{300, 1, false}, {300, 1, true}, {300, 1, false}},
       kNoInformation, 2, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.Clear();
    ItemRef stack = Stack(c.name, c.pages);

    // Starts at -1, so a check that never ran matches neither 0 nor 1.
    int passed = -1;
    EXPECT_EQ(PagesTakenBy([&] { passed = service_->CheckResolutions(&stack, 1); }),
              c.pagesForResolution);
    EXPECT_EQ(passed, c.reason ? 0 : 1);
    // The warning names the item of the send, not its page.
    std::string expected = c.reason ? Warning(c.name, c.reason) : "";
    ExpectWarning(c.reason ? &expected : nullptr);

    boxes_.Clear();
    EXPECT_EQ(PagesTakenBy([&] { passed = service_->CheckBlackAndWhite(&stack, 1); }),
              c.pagesForDepth);
    EXPECT_EQ(passed, c.blackAndWhite);
    EXPECT_TRUE(boxes_.boxes().empty());
  }
}

// The first item passes both checks, the second fails both on its second page, and the third would
// fail as well. No host call may mention the third item.
TEST_F(ImageChecks, FirstFailingItemIsTheOnlyOneExamined) {
  ItemRef items[] = {
      Image("first", {300, 1, false}),
      Stack("second", {{300, 1, false}, {100, 8, false}}),
      Image("third", {100, 1, true}),
  };
  struct Check {
    const char* name;
    std::function<int()> run;
  };
  const Check checks[] = {
      {"Resolution", [&] { return service_->CheckResolutions(items, 3); }},
      {"Depth", [&] { return service_->CheckBlackAndWhite(items, 3); }},
  };
  for (const Check& check : checks) {
    SCOPED_TRACE(check.name);
    // Drops the calls of setup and of the previous check, so the loop below sees this check's
    // calls alone.
    HostSim_ClearServiceCalls();
    // The 2 references are the two pages of the stack; a single image takes none.
    EXPECT_EQ(PagesTakenBy([&] { EXPECT_EQ(check.run(), 0); }), 2u);
    uint32_t callsOnSecond = 0;
    for (uint32_t i = 0; i < HostSim_GetServiceCallCount(); ++i) {
      HostSimServiceCall call{};
      ASSERT_EQ(HostSim_GetServiceCall(i, &call), 1);
      EXPECT_FALSE(SameItem(call, items[2])) << "call at byte " << call.bytePosition;
      if (SameItem(call, items[1])) ++callsOnSecond;
    }
    // Shows that SameItem does recognise items in the recorded calls; otherwise the missing third
    // item would prove nothing.
    EXPECT_GT(callsOnSecond, 0u);
  }
  // Checked after both runs: the resolution check gives the one box and the depth check adds none.
  std::string expected = Warning("second", kTooLow);
  ExpectWarning(&expected);
}

// A null array is allowed when the count is 0, and the host is not called at all.
TEST_F(ImageChecks, NoItemsPassBothChecks) {
  HostSim_ClearServiceCalls();
  EXPECT_EQ(service_->CheckResolutions(nullptr, 0), 1);
  EXPECT_EQ(service_->CheckBlackAndWhite(nullptr, 0), 1);
  EXPECT_EQ(HostSim_GetServiceCallCount(), 0u);
  ExpectWarning(nullptr);
}

TEST_F(ImageChecks, WarningQuotesTheNameAsTheHostGivesIt) {
  static const struct {
    const char* label;
    std::string name;   // as the host holds it
    // A name of 300 characters is cut to kItemNameSize - 1, which leaves room for the closing
    // null.
    std::string shown;  // in the message: cut to the name buffer
  } cases[] = {
      {"Unnamed", "", ""},
      {"LongerThanTheNameBuffer", std::string(300, 'n'), std::string(kItemNameSize - 1, 'n')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    boxes_.Clear();
    // 149 dpi is one below the minimum, enough to bring up the warning that quotes the name.
    ItemRef item = Image(c.name.c_str(), {149, 1, false});
    EXPECT_EQ(service_->CheckResolutions(&item, 1), 0);
    std::string expected = Warning(c.shown, kTooLow);
    ExpectWarning(&expected);
  }
}

}  // namespace

// ocrrelay's record choosing its OCR package and document format against
// hostsim's lists, inside this executable, which plays the link module: the
// frame's handshake gives the record its host services, the built-in tokens
// come from ocrrelay.dll's strings and a definition's own tokens from its
// registry key.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/registry_helpers.h"
#include "devkit/scoped_registry.h"
#include "frame/host_services.h"
#include "frame/link_frame.h"
#include "hostsim/hostsim_api.h"
#include "ocrrelay/link_service.h"
#include "services/format_matching.h"
#include "tests/kit/caller.h"
#include "tests/kit/link_fixtures.h"

namespace {

using testkit::Caller;
using testkit::CallerTrace;

using ocrrelay::LinkService;

// Names both the record's key and the last part of the registry path in OwnTokens; the two must
// stay the same for a record to find its own tokens.
constexpr char kDefinition[] = "Formats Test Link";
constexpr char kHostPackage[] = "HostSim OCR";
constexpr int kPageTemplate = 601;  // formats_test.rc

using testkit::NameList;

// TRUE for WM_INITDIALOG lets Windows set the first focus, and FALSE leaves every other message to
// the default handling.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Holds one record at a time, with its registry definition if a case makes one. The frame is
// initialized once per test, while the table tests start hostsim and the record anew for each row
// where the lists change.
class OcrChoices : public ::testing::Test {
 protected:
  void SetUp() override {
    HostSim_Reset();
    testkit::UseOcrRelayStrings();
    ASSERT_TRUE(hostLocation_.Set());
    ASSERT_EQ(link_frame::Initialize(testkit::IdleOcrRelayFrame()), kLinkOk);
    NewService();
  }
  void TearDown() override {
    // The record goes before the frame it was made under, and the leftovers are read before the
    // reset, so a block the record failed to give back is still there to be counted.
    service_.reset();
    link_frame::Uninitialize();
    HostSimLeftovers left{};
    ASSERT_EQ(HostSim_GetLeftovers(&left), 1);
    EXPECT_EQ(left.memoryBlocks, 0u);
    HostSim_Reset();
  }

  // Starts a case on a host without lists or memory blocks of earlier ones;
  // the record goes first, while its blocks are still the host's.
  void FreshHost() {
    service_.reset();
    // Only hostsim starts over here; the frame stays initialized from SetUp. The caller has no
    // record after this and must call NewService before Store.
    HostSim_Reset();
  }
  // A fresh record of the definition kDefinition.
  void NewService(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    // The old record is destroyed before the new one is built; the assignment alone would have
    // both alive for a moment.
    service_.reset();
    service_ = std::make_unique<LinkService>();
    ASSERT_TRUE(service_->keyName.Set(kDefinition));
  }
  // Writes the choices straight into the record, without asking the host, so a case can store
  // names that no list offers.
  void Store(const char* package, const char* format, Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    ASSERT_TRUE(service_->ocrPackage.Set(package));
    ASSERT_TRUE(service_->documentFormat.Set(format));
  }
  // The definition's "text_format_tokens"; null: the definition has none.
  void OwnTokens(const char* tokens, Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    // The previous row's key is let go first: a row with null tokens that follows rows with tokens
    // counts on finding no value left.
    definition_.reset();
    definition_.emplace(HKEY_LOCAL_MACHINE,
                        std::string(kFlowLinksKeyPath) + "\\" + kTextCategory + "\\" + kDefinition);
    ASSERT_TRUE(definition_->valid());
    // Null leaves the key without the value, while "" stores an empty one; both are expected to
    // lead to the built-in choice.
    if (tokens != nullptr) {
      ASSERT_TRUE(definition_->SetString("text_format_tokens", tokens));
    }
  }
  std::string Package() const { return service_->ocrPackage.c_str(); }
  std::string Format() const { return service_->documentFormat.c_str(); }

  std::unique_ptr<LinkService> service_;
  std::optional<devkit::ScratchKey> definition_;
  testkit::HostLocation hostLocation_;
};

// "Old Format" is in no list, so it stays only where no format was chosen. With "Gone OCR" stored
// and First OCR listed first, the package becomes First OCR and its formats give "ASCII Text",
// result 0. The result is 1 when the record ends with an empty package name, unless that empty
// name was stored and is itself offered.
TEST_F(OcrChoices, PackageNoLongerOfferedIsReplacedByTheFirstListed) {
  const NameList two{"First OCR", "Second OCR"};
  const NameList emptyFirst{"", "Other OCR"};
  const NameList none{};
  const NameList formats{"Rich Text Format", "ASCII Text"};
  static const struct {
    const char* label;
    const NameList* packages;  // null: the host gives no list
    bool formatsForEmptyName;
    const char* stored;
    const char* package;
    const char* format;
    int result;
  } cases[] = {
      {"offered package stays", &two, false, "Second OCR", "Second OCR", "ASCII Text", 0},
      {"missing package", &two, false, "Gone OCR", "First OCR", "ASCII Text", 0},
      {"package differing in case", &two, false, "second ocr", "First OCR", "ASCII Text", 0},
      {"empty first name with formats", &emptyFirst, true, "Gone OCR", "", "ASCII Text", 1},
      // No format list for the empty name: the service is still left
      // without a package, and says so.
      {"empty first name without formats", &emptyFirst, false, "Gone OCR", "", "Old Format", 1},
      {"empty name that is offered", &emptyFirst, true, "", "", "ASCII Text", 0},
      {"empty list keeps the old name", &none, false, "Old OCR", "Old OCR", "Old Format", 0},
      {"empty list and no name", &none, false, "", "", "Old Format", 1},
      {"no list at all", nullptr, false, "Gone OCR", "Gone OCR", "Old Format", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FreshHost();
    // No count is passed along, so a list has to mark its own end. Null means no list, which is a
    // different case from the empty list `none`.
    HostSim_SetOcrPackages(c.packages ? c.packages->data() : nullptr);
    // All three get formats whether or not the row lists them, so a wrongly chosen package shows
    // in its name. "Gone OCR" and "Old OCR" get none, which is why "Old Format" stays with them.
    for (const char* package : {"First OCR", "Second OCR", "Other OCR"}) {
      HostSim_SetDocumentFormats(package, formats.data());
    }
    if (c.formatsForEmptyName) HostSim_SetDocumentFormats("", formats.data());
    NewService();
    Store(c.stored, "Old Format");
    EXPECT_EQ(service_->RefreshOcrChoices(nullptr), c.result);
    EXPECT_EQ(Package(), c.package);
    EXPECT_EQ(Format(), c.format);
  }
}

// Own and built-in tokens each pick a format, and the higher score wins. On {"Plain", "ASCII"},
// "plain" loses to the built-in choice "ASCII", but "$plain" draws level and keeps "Plain": the
// dollar sign makes a token count for more.
TEST_F(OcrChoices, FormatNoLongerOfferedIsChosenByTokens) {
  const NameList builtIn{"Rich Text Format", "ASCII Text", "Text (*.txt)"};
  const NameList word{"RTF Word", "Word Document"};
  const NameList plain{"Plain", "ASCII"};
  const NameList rich{"Rich Rich Rich Rich", "ASCII Text"};
  const NameList neutral{"Alpha", "Beta"};
  const NameList none{};
  // 305 characters. "$rich" alone would win on the list `rich`, so the expected "ASCII Text" shows
  // that the long text is dropped whole, not cut to its readable start.
  const std::string longTokens = "$rich" + std::string(300, ',');
  const struct {
    const char* label;
    bool anyWordProcessor;
    const char* ownTokens;  // null: the definition has none
    const NameList& formats;
    const char* stored;
    const char* format;
  } cases[] = {
      {"offered format stays whatever it scores", false, nullptr, builtIn, "Rich Text Format",
       "Rich Text Format"},
      {"format differing in case", false, nullptr, builtIn, "ascii text", "ASCII Text"},
      {"no own tokens: the built-in choice", false, nullptr, builtIn, "Gone", "ASCII Text"},
      {"empty own tokens: the built-in choice", false, "", builtIn, "Gone", "ASCII Text"},
      {"own tokens where the built-in score nothing", false, "Word, !rtf", word, "Gone",
       "Word Document"},
      {"own tokens outscore the built-in", false, "$rich", rich, "Gone", "Rich Rich Rich Rich"},
      {"built-in tokens outscore the own", false, "plain", plain, "Gone", "ASCII"},
      {"a tie keeps the own choice", false, "$plain", plain, "Gone", "Plain"},
      {"nothing scores: the first format", false, "pdf", neutral, "Gone", "Alpha"},
      {"own tokens too long to read count as none", false, longTokens.c_str(), rich, "Gone",
       "ASCII Text"},
      {"Any Word Processor ignores any definition", true, "$rich", rich, "Gone", "ASCII Text"},
      {"empty format list keeps the old name", false, "$rich", none, "Gone", "Gone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FreshHost();
    HostSim_SetDocumentFormats(kHostPackage, c.formats.data());
    OwnTokens(c.ownTokens);
    NewService();
    service_->isAnyWordProcessor = c.anyWordProcessor ? 1 : 0;
    Store(kHostPackage, c.stored);
    EXPECT_EQ(service_->RefreshOcrChoices(nullptr), 0);
    EXPECT_EQ(Package(), kHostPackage);
    EXPECT_EQ(Format(), c.format);
  }
}

// Index 0 with score 0 is the answer when nothing matches and also when the definition has no
// tokens, so only the score tells a match on the first format from none. "Word" is in both names
// of `word`, so index 1 there rests on "!rtf".
TEST_F(OcrChoices, MatchReportsIndexAndScoreOfEachTokenSet) {
  using Tokens = LinkService::FormatTokens;
  const NameList builtIn{"Rich Text Format", "ASCII Text", "Text (*.txt)"};
  const NameList word{"RTF Word", "Word Document"};
  const struct {
    const char* label;
    bool anyWordProcessor;
    const char* ownTokens;
    Tokens tokens;
    const NameList& formats;
    uint32_t index;
    int score;
  } cases[] = {
      {"built-in tokens", false, "Word, !rtf", Tokens::kBuiltIn, builtIn, 1, 3},
      {"built-in tokens on the word formats", false, "Word, !rtf", Tokens::kBuiltIn, word, 0, 0},
      {"own tokens", false, "Word, !rtf", Tokens::kOwn, word, 1, 1},
      {"own tokens missing", false, nullptr, Tokens::kOwn, builtIn, 0, 0},
      {"own tokens of Any Word Processor", true, "Word, !rtf", Tokens::kOwn, builtIn, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The definition changes under one and the same record, so the record must read its tokens at
    // each match and not keep those of an earlier row.
    OwnTokens(c.ownTokens);
    service_->isAnyWordProcessor = c.anyWordProcessor ? 1 : 0;
    // No row expects -99, so a score that is never written fails the check.
    int score = -99;
    EXPECT_EQ(service_->MatchDocumentFormat(c.formats.data(), c.tokens, &score), c.index);
    EXPECT_EQ(score, c.score);
    EXPECT_EQ(service_->MatchDocumentFormat(c.formats.data(), c.tokens, nullptr), c.index);
  }
}

// The same list gives index 1 when the tokens can be kept, so index 0 here can only be the
// fallback.
TEST_F(OcrChoices, TokensThatCannotBeKeptChooseTheFirstFormat) {
  const NameList formats{"Rich Text Format", "ASCII Text"};
  HostSimMemoryStats before{};
  // The frame and the record may already hold blocks, so the counts are compared with these and
  // not with zero.
  HostSim_GetMemoryStats(&before);
  HostSim_FailAllocations(1, 1);
  int score = -99;
  EXPECT_EQ(service_->MatchDocumentFormat(formats.data(), LinkService::FormatTokens::kBuiltIn,
                                          &score),
            0u);
  EXPECT_EQ(score, 0);
  HostSimMemoryStats after{};
  HostSim_GetMemoryStats(&after);
  // Proves that the match really asked the host for memory and was refused once; otherwise the
  // fallback could have another cause.
  EXPECT_EQ(after.failedAllocations, before.failedAllocations + 1);
  EXPECT_EQ(after.outstandingBlocks, before.outstandingBlocks);

  // The kept text is given back after a successful match as well.
  EXPECT_EQ(service_->MatchDocumentFormat(formats.data(), LinkService::FormatTokens::kBuiltIn,
                                          &score),
            1u);
  HostSim_GetMemoryStats(&after);
  EXPECT_EQ(after.outstandingBlocks, before.outstandingBlocks);
}

class OcrChoicesOnPage : public OcrChoices {
 protected:
  void SetUp() override {
    OcrChoices::SetUp();
    page_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kPageTemplate), nullptr,
                               PlainDialogProc, 0);
    ASSERT_NE(page_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a SetUp that failed, when there may be no page.
    if (page_ != nullptr) DestroyWindow(page_);
    OcrChoices::TearDown();
  }

  // A host with these lists (null: the host gives none) and a page whose
  // boxes hold one entry from before, which a box that is not filled keeps.
  void SetUpPage(const NameList* packages, const NameList* formats) {
    FreshHost();
    HostSim_SetOcrPackages(packages ? packages->data() : nullptr);
    for (const char* package : {"First OCR", "Second OCR"}) {
      HostSim_SetDocumentFormats(package, formats ? formats->data() : nullptr);
    }
    NewService();
    for (uint32_t id : {kOcrPackageComboId, kDocumentFormatComboId}) {
      SendDlgItemMessageA(page_, static_cast<int>(id), CB_RESETCONTENT, 0, 0);
      SendDlgItemMessageA(page_, static_cast<int>(id), CB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>("Earlier"));
      // Adding an entry does not select it; without this an untouched box would read "Earlier"
      // instead of "*Earlier".
      SendDlgItemMessageA(page_, static_cast<int>(id), CB_SETCURSEL, 0, 0);
    }
  }

  // The entries of a combo box, the selected one marked with '*'.
  std::string Entries(uint32_t control) const {
    int id = static_cast<int>(control);
    std::string out;
    LRESULT count = SendDlgItemMessageA(page_, id, CB_GETCOUNT, 0, 0);
    // Without a selection this is CB_ERR (-1), which equals no index, so no entry gets the mark.
    LRESULT selected = SendDlgItemMessageA(page_, id, CB_GETCURSEL, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      // CB_GETLBTEXT is given no buffer size, so an entry and its ending null must fit in these
      // 300 bytes.
      char entry[300] = {};
      SendDlgItemMessageA(page_, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
      if (!out.empty()) out += "|";
      if (i == selected) out += '*';
      out += entry;
    }
    return out;
  }

  HWND page_ = nullptr;
};

// In the second row "Gone OCR" gives way to First OCR, whose formats are then searched for "Gone
// Format"; the tokens pick "ASCII Text", so the second entry is marked. In the last row the
// package stays "Gone OCR", which has no formats, so neither box is filled.
TEST_F(OcrChoicesOnPage, BoxesAreFilledWithTheCurrentChoicesSelected) {
  const NameList packages{"First OCR", "Second OCR"};
  const NameList formats{"Rich Text Format", "ASCII Text"};
  static const struct {
    const char* label;
    const NameList* packages;
    const NameList* formats;  // of both packages
    const char* storedPackage;
    const char* storedFormat;
    const char* packageBox;
    const char* formatBox;
  } cases[] = {
      {"stored choices offered", &packages, &formats, "Second OCR", "Rich Text Format",
       "First OCR|*Second OCR", "*Rich Text Format|ASCII Text"},
      {"stored choices replaced", &packages, &formats, "Gone OCR", "Gone Format",
       "*First OCR|Second OCR", "Rich Text Format|*ASCII Text"},
      {"no format list", &packages, nullptr, "Second OCR", "Gone Format", "First OCR|*Second OCR",
       "*Earlier"},
      {"no package list", nullptr, &formats, "Gone OCR", "Gone Format", "*Earlier", "*Earlier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Makes a new record, so it has to come before Store.
    SetUpPage(c.packages, c.formats);
    Store(c.storedPackage, c.storedFormat);
    EXPECT_EQ(service_->RefreshOcrChoices(page_), 0);
    EXPECT_EQ(Entries(kOcrPackageComboId), c.packageBox);
    EXPECT_EQ(Entries(kDocumentFormatComboId), c.formatBox);
  }
}

}  // namespace

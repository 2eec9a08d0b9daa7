// Both built modules in the ANSI code page of the lane they run in
// (scripts/test runs this with 1252 and with 932, a double-byte one): a
// temporary directory and a link name that hold characters whose second byte
// is a backslash, a bar or a letter in 932, and high-ANSI Latin letters in
// 1252. The answers are the same in every code page: the file is made in
// that directory (not in its parent, nor in a directory of another name),
// the word processor is started on it and it goes once the word processor
// has ended; the link is created under its name, and a SnapLink of such a
// name is made by SnapLink_Create, named in the question that deletes it,
// and its definition goes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/kit/both_links.h"
#include "tests/kit/code_page_names.h"

namespace {

using namespace bothlinks;

[[maybe_unused]] const bool kWatched = testkit::WatchEveryCase(30);

template <class Link>
class CodePage : public Link {};
TYPED_TEST_SUITE(CodePage, BothLinks, LinkNames);

TYPED_TEST(CodePage, ASendMakesItsFileInATemporaryDirectoryOfSuchAName) {
  const testkit::CodePageNames& names = testkit::NamesOfThisCodePage();
  for (const std::string& tail : {names.backslashTrail, names.barTrail, names.letterTrail,
                                  names.All()}) {
    SCOPED_TRACE(tail);
    const std::string directory = this->scratch_.path() + "\\tmp" + tail;
    ASSERT_TRUE(CreateDirectoryA(directory.c_str(), nullptr) != 0);
    ASSERT_TRUE(this->SetTemporaryDirectory(directory));
    ItemRef item = NewImage();
    ASSERT_EQ(this->link_.Send(this->service_, &item, 1), 0u);
    const std::string file = OcrTargets().back();
    // In the directory itself, named by its whole name and one backslash.
    EXPECT_EQ(file.substr(0, directory.size() + 1), directory + "\\");
    EXPECT_EQ(file.find('\\', directory.size() + 1), std::string::npos) << file;
    EXPECT_TRUE(PathExists(file));
    const HostSimProcess started = ProcessAt(HostSim_GetProcessCount() - 1);
    EXPECT_NE(std::string(started.commandLine).find(file), std::string::npos);
    ASSERT_TRUE(HostSim_EndProcess(started.processWord));
    this->link_.Notify(this->service_, kWatchNotification);
    EXPECT_FALSE(PathExists(file));
    RemoveDirectoryA(directory.c_str());
  }
}

TYPED_TEST(CodePage, ALinkOfSuchANameIsCreatedUnderIt) {
  const std::string noun = "Notes " + testkit::NamesOfThisCodePage().All();
  this->AddLinkNamed("Named", noun);
  this->Uninitialize();
  ASSERT_EQ(this->Initialize(), 0);
  const uint32_t named = this->ServiceNamed(noun);
  ASSERT_NE(named, 0u);
  EXPECT_EQ(this->LinkName(named), noun);
}

TYPED_TEST(CodePage, ASnapLinkOfSuchANameIsMadeAndDeleted) {
  const std::string name = "Snap" + testkit::NamesOfThisCodePage().All();
  const std::string noun = "Snap " + testkit::NamesOfThisCodePage().All();
  this->AddLinkNamed(name, noun, true);
  ASSERT_NE(this->link_.SnapLinkCreate(name.c_str()), 0);
  const uint32_t made = this->ServiceNamed(noun);
  ASSERT_NE(made, 0u);
  EXPECT_EQ(this->LinkName(made), noun);
  this->link_.boxes().Answer(IDYES);
  this->link_.Notify(made, kDeleteCommand);
  ASSERT_EQ(this->link_.boxes().boxes().size(), 1u);
  EXPECT_EQ(this->link_.boxes().boxes()[0].text, "Do you want to delete this link to\n" + noun + "?");
  EXPECT_EQ(this->ServiceNamed(noun), 0u);
  EXPECT_TRUE(this->DefinitionGone(name));
  EXPECT_FALSE(this->DefinitionGone());  // the link beside it stays
}

}  // namespace

// Combo boxes on a real dialog, and the host's frame around a setup page,
// scripted without any wait for a user.
#include "tests/hostsim/fake_link.h"
#include "tests/kit/caller.h"

namespace hostsim_test {
namespace {

using testkit::Caller;
using testkit::CallerTrace;

// TRUE for WM_INITDIALOG lets the system set the initial focus; FALSE leaves other messages to the
// default dialog handling.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Runs the host's combo box services against a modeless dialog made from the page template. It
// needs no message loop, because the calls act on the control directly.
class ComboBoxes : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    dialog_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kPageTemplate),
                                 nullptr, PlainDialogProc, 0);
    ASSERT_NE(dialog_, nullptr);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when an assertion in SetUp failed, so the dialog may be null
    // here.
    if (dialog_) DestroyWindow(dialog_);
    LinkTest::TearDown();
  }
  int Fill(const char* const* list, const char* selected) {
    return link.Call(T().HostFillComboBox, dialog_, static_cast<uint32_t>(kComboPackage), list,
                     selected);
  }
  // Reads the combo box text through the host and checks that the byte just past the stated size
  // is untouched. The size must stay below 300, because buffer[size] is read: with the default
  // 260, byte 260 must still be 0xBD.
  std::string Text(uint32_t size = 260, int control = kComboPackage,
                   Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    char buffer[300];
    memset(buffer, 0xBD, sizeof buffer);
    link.Call(T().HostGetComboBoxText, dialog_, static_cast<uint32_t>(control), buffer, size);
    EXPECT_EQ(static_cast<unsigned char>(buffer[size]), 0xBD);
    return buffer;
  }
  LRESULT Count() { return SendDlgItemMessageA(dialog_, kComboPackage, CB_GETCOUNT, 0, 0); }

  HWND dialog_ = nullptr;
};

TEST_F(ComboBoxes, FillReplacesTheListAndSelectsTheText) {
  const char* const three[] = {"Alpha", "Bravo", "Charlie", nullptr};
  const char* const one[] = {"X-ray", nullptr};
  // The rows run in order on the same control, so each one also checks that the previous list is
  // gone: "X-ray" after the three names must give a count of 1, not 4.
  static const struct {
    const char* const* list;
    const char* selected;
    LRESULT count;
    const char* text;
  } cases[] = {
      {three, "Bravo", 3, "Bravo"},
      {one, "Bravo", 1, ""},  // not in the new list: nothing selected
      {three, nullptr, 3, ""},
      {nullptr, "Alpha", 0, ""},
      {three, "Charlie", 3, "Charlie"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(index++);
    EXPECT_EQ(Fill(c.list, c.selected), 1);
    EXPECT_EQ(Count(), c.count);
    EXPECT_EQ(Text(), c.text);
  }
}

// The size includes the terminator: "Bravo" needs 6 bytes, 5 leave "Brav", and 1 leaves room for
// the terminator alone.
TEST_F(ComboBoxes, TextIsCutToTheBuffer) {
  const char* const list[] = {"Bravo", nullptr};
  Fill(list, "Bravo");
  EXPECT_EQ(Text(6), "Bravo");
  EXPECT_EQ(Text(5), "Brav");
  EXPECT_EQ(Text(1), "");
}

TEST_F(ComboBoxes, MissingControlIsRefused) {
  const char* const list[] = {"Bravo", nullptr};
  EXPECT_EQ(link.Call(T().HostFillComboBox, dialog_, 4242u, list, "Bravo"), 0);
  // The buffer was filled with 0xBD beforehand, so an empty text shows that the host writes a
  // terminator even when it refuses the control.
  EXPECT_EQ(Text(260, 4242), "");
}

// The script runs inside the page's message loop; `userData` is the test's.
struct Script {
  std::function<void(HWND page, uint32_t handle)> body;
  // A plain callback cannot carry captures, so the Script travels as userData and must outlive the
  // page. An empty body would make the call throw.
  static void WINAPI Run(HWND page, uint32_t handle, void* userData) {
    static_cast<Script*>(userData)->body(page, handle);
  }
};

// Registers one service with the host and answers its page messages through link.onPage. Tests
// give a script for the page, show it, then read what the handler left in commands_ and applied_.
class SetupPage : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    handle_ = link.CreateService(service_);
    ASSERT_NE(handle_, 0u);
    // The page fills its package list through the host when it opens and
    // reads the choice back on OK, as the links' pages do.
    link.onPage = [this](uint32_t, FakeService*, HWND page, UINT message, WPARAM word) {
      static const char* const packages[] = {"Pkg A", "Pkg B", nullptr};
      if (message == WM_INITDIALOG) {
        link.Call(T().HostFillComboBox, page, static_cast<uint32_t>(kComboPackage), packages,
                  "Pkg A");
        return static_cast<INT_PTR>(1);
      }
      if (message == WM_COMMAND) {
        // Commands (high word 0) and the script's selection change; the
        // controls' focus notifications are left out.
        if (HIWORD(word) == 0 || word == MAKEWPARAM(kComboPackage, CBN_SELCHANGE)) {
          commands_.push_back(word);
        }
        if (LOWORD(word) == IDOK) {
          char buffer[260];
          link.Call(T().HostGetComboBoxText, page, static_cast<uint32_t>(kComboPackage), buffer,
                    static_cast<uint32_t>(sizeof buffer));
          applied_ = buffer;
        }
        return static_cast<INT_PTR>(1);
      }
      return static_cast<INT_PTR>(0);
    };
  }
  // The host gets a pointer to the fixture's own script_, which stays valid for the whole test; a
  // later call replaces the body behind the same pointer.
  void UseScript(std::function<void(HWND, uint32_t)> body) {
    script_.body = std::move(body);
    HostSim_SetSetupPageScript(Script::Run, &script_);
  }
  uint32_t ShowPage() { return T().HostSetup(link.context(), handle_, 0); }
  HostSimSetupPageStats Stats() {
    HostSimSetupPageStats stats{};
    HostSim_GetSetupPageStats(&stats);
    return stats;
  }

  FakeService service_{"Paged"};
  uint32_t handle_ = 0;
  Script script_;
  std::vector<WPARAM> commands_;
  std::string applied_;
};

TEST_F(SetupPage, ScriptSetsControlsAndEndsThePage) {
  HWND seen = nullptr;
  UseScript([&](HWND page, uint32_t handle, Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    seen = page;
    EXPECT_EQ(handle, handle_);
    // Two entries prove that the script runs after WM_INITDIALOG has filled the list.
    EXPECT_EQ(SendDlgItemMessageA(page, kComboPackage, CB_GETCOUNT, 0, 0), 2);
    SendDlgItemMessageA(page, kComboPackage, CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL does not send CBN_SELCHANGE by itself, so the script sends the notification
    // that a user's choice would cause.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(kComboPackage, CBN_SELCHANGE), 0);
    SendMessageA(page, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(ShowPage(), static_cast<uint32_t>(IDOK));
  EXPECT_NE(seen, nullptr);
  EXPECT_FALSE(IsWindow(seen));  // the host closed it
  EXPECT_EQ(applied_, "Pkg B");
  ASSERT_EQ(commands_.size(), 2u);
  EXPECT_EQ(commands_[0], MAKEWPARAM(kComboPackage, CBN_SELCHANGE));
  EXPECT_EQ(link.pageMessages.front(), static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(Stats().pagesShown, 1u);
  EXPECT_EQ(Stats().lastTemplate, kPageTemplate);
  EXPECT_EQ(Stats().lastEndCode, IDOK);
}

// A page still open after its script, or without one, gets the default command. Command 4321
// reaches the handler but does not close the page, so the host ends it with IDCANCEL; the count of
// 1 shows that this cancel is not sent to the page as a command.
TEST_F(SetupPage, PageLeftOpenGetsTheDefaultCommand) {
  static const struct {
    const char* what;
    bool script;
    uint32_t defaultCommand;
    uint32_t result;
    size_t commands;
  } cases[] = {
      {"no script", false, IDOK, IDOK, 1},
      {"script that does nothing", true, IDCANCEL, IDCANCEL, 1},
      {"default that does not close", false, 4321, IDCANCEL, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    commands_.clear();
    if (c.script) {
      UseScript([](HWND, uint32_t) {});
    } else {
      HostSim_SetSetupPageScript(nullptr, nullptr);
    }
    HostSim_SetSetupPageDefaultCommand(c.defaultCommand);
    EXPECT_EQ(ShowPage(), c.result);
    EXPECT_EQ(commands_.size(), c.commands);
  }
}

// When the page is just shown, the result is 1 for OK and Cancel alike. In both answer modes the
// scripted answer 0 is returned instead, even if the page was shown and accepted with OK.
TEST_F(SetupPage, RunServiceSetupShowsThePageOrAnswers) {
  static const struct {
    const char* what;
    uint32_t mode;
    int answer;
    uint32_t endCommand;
    int result;
    uint32_t shown;
  } cases[] = {
      {"shown, accepted", kHostSimRunSetupShow, 0, IDOK, 1, 1},
      {"shown, cancelled", kHostSimRunSetupShow, 0, IDCANCEL, 1, 1},
      {"answer only", kHostSimRunSetupAnswerOnly, 0, IDOK, 0, 0},
      {"shown with an answer", kHostSimRunSetupShowAndAnswer, 0, IDOK, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The count of shown pages grows across the rows, so each row compares the difference.
    uint32_t before = Stats().pagesShown;
    HostSim_SetRunServiceSetup(c.mode, c.answer);
    uint32_t end = c.endCommand;
    UseScript([end](HWND page, uint32_t) { SendMessageA(page, WM_COMMAND, end, 0); });
    EXPECT_EQ(link.Call(T().HostRunServiceSetup, handle_), c.result);
    EXPECT_EQ(Stats().pagesShown - before, c.shown);
    if (c.shown) {
      EXPECT_EQ(Stats().lastOwner, HostSim_GetMainWindow());
    }
  }
}

TEST_F(SetupPage, PageWithoutATemplateIsNotShown) {
  static const struct {
    uint32_t templateId;
  } cases[] = {{0}, {777}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.templateId);
    // The fake link reads templateId whenever it is asked, so changing it after the service was
    // created still takes effect. With 0 it reports no template at all; with 777 it reports one
    // that cannot be shown.
    service_.templateId = c.templateId;
    EXPECT_EQ(ShowPage(), 0u);
    EXPECT_EQ(link.Call(T().HostRunServiceSetup, handle_), 0);
  }
  EXPECT_EQ(Stats().pagesShown, 0u);
  // Two rows with two attempts each, one through HostSetup and one through HostRunServiceSetup,
  // make four refusals.
  EXPECT_EQ(Stats().pagesRefused, 4u);
  EXPECT_TRUE(link.pageMessages.empty());
}

}  // namespace
}  // namespace hostsim_test

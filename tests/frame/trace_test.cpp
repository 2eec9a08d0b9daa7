// The trace channel, opened with a test module's handle, against a viewer
// window that this test creates on its own thread (SendMessage to it is a
// direct call, so every record has arrived when the write returns).
#include "frame/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devkit/paths.h"
#include "tests/kit/caller.h"
#include "tests/kit/trace_test_kit.h"

namespace {

using testkit::Caller;
using testkit::CallerTrace;

using tracetest::kProbeShortName;

struct Delivery {
  WPARAM word;
  ULONG_PTR tag;
  DWORD size;
  TraceRecord record;
};

// A window of the viewer's class that keeps what it is sent.
class TestViewer {
 public:
  TestViewer() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Proc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kTraceWindowClass;
    RegisterClassA(&windowClass);
    window_ = CreateWindowExA(0, kTraceWindowClass, "test viewer", WS_OVERLAPPED, 0, 0, 0, 0,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    current_ = this;
  }
  ~TestViewer() {
    current_ = nullptr;
    if (window_ != nullptr) DestroyWindow(window_);
    UnregisterClassA(kTraceWindowClass, GetModuleHandleA(nullptr));
  }
  TestViewer(const TestViewer&) = delete;
  TestViewer& operator=(const TestViewer&) = delete;

  HWND window() const { return window_; }
  const std::vector<Delivery>& deliveries() const { return deliveries_; }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM word, LPARAM data) {
    if (message == WM_COPYDATA && current_ != nullptr) {
      const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(data);
      Delivery delivery{word, copy->dwData, copy->cbData, {}};
      memcpy(&delivery.record, copy->lpData, std::min<DWORD>(copy->cbData, sizeof(TraceRecord)));
      current_->deliveries_.push_back(delivery);
      return TRUE;
    }
    return DefWindowProcA(window, message, word, data);
  }

  static TestViewer* current_;
  HWND window_ = nullptr;
  std::vector<Delivery> deliveries_;
};

TestViewer* TestViewer::current_ = nullptr;

class ModuleTraceChannel : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(probe_.handle(), nullptr); }
  void TearDown() override {
    // Leave the channel off for the next test.
    key_.SetDword(kTraceSendMessagesValue, 0);
    TraceOpen(probe_.handle());
  }

  void ExpectDelivery(const Delivery& delivery, uint32_t kind, const std::string& text,
                      Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    EXPECT_EQ(delivery.word, kind);
    EXPECT_EQ(delivery.tag, kind);
    EXPECT_EQ(delivery.size, 265u);
    // Copies: the packed fields cannot be bound to references.
    uint32_t format = delivery.record.format;
    uint32_t module = delivery.record.module;
    uint32_t process = delivery.record.process;
    EXPECT_EQ(format, 1u);
    EXPECT_EQ(module, reinterpret_cast<uintptr_t>(probe_.handle()));
    EXPECT_EQ(process, GetCurrentProcessId());
    EXPECT_EQ(std::string(delivery.record.text), text);
  }

  std::optional<DWORD> Switch() const {
    auto value = key_.Read(kTraceSendMessagesValue);
    if (!value || value->first != REG_DWORD || value->second.size() != sizeof(DWORD)) {
      return std::nullopt;
    }
    DWORD number;
    memcpy(&number, value->second.data(), sizeof(number));
    return number;
  }

  void ExpectRegistered(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    EXPECT_EQ(Switch(), std::optional<DWORD>(0));
    auto fileName = key_.Read(kTraceModuleFileNameValue);
    ASSERT_TRUE(fileName.has_value());
    EXPECT_EQ(fileName->first, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(fileName->second, probe_.path() + '\0');
  }

  tracetest::ProbeModule probe_;
  tracetest::ScopedModuleKey key_{kProbeShortName};
};

TEST_F(ModuleTraceChannel, FirstLoadRegistersTheModuleAndStaysOff) {
  TestViewer viewer;
  EXPECT_EQ(TraceOpen(probe_.handle()), nullptr);
  EXPECT_FALSE(TraceEnabled());
  ExpectRegistered();
  TraceLine("nothing %d", 1);
  TraceClose();
  EXPECT_TRUE(viewer.deliveries().empty());
}

TEST_F(ModuleTraceChannel, SwitchWithoutViewerStaysOffUntilALoadFindsOne) {
  ASSERT_TRUE(key_.SetDword(kTraceSendMessagesValue, 1));
  EXPECT_EQ(TraceOpen(probe_.handle()), nullptr);
  EXPECT_FALSE(TraceEnabled());
  EXPECT_EQ(Switch(), std::optional<DWORD>(1));
  EXPECT_FALSE(key_.Read(kTraceModuleFileNameValue).has_value());

  TestViewer viewer;
  TraceLine("before the next load");
  EXPECT_TRUE(viewer.deliveries().empty());
  EXPECT_EQ(TraceOpen(probe_.handle()), viewer.window());
  EXPECT_TRUE(TraceEnabled());
  ASSERT_EQ(viewer.deliveries().size(), 1u);
  ExpectDelivery(viewer.deliveries()[0], kTraceKindOpen, kProbeShortName);
}

TEST_F(ModuleTraceChannel, UnreadableSwitchIsWrittenAgain) {
  static const struct {
    const char* name;
    DWORD type;
    std::string data;
  } cases[] = {
      {"string of eight bytes", REG_SZ, std::string("enabled") + '\0'},
      {"five binary bytes", REG_BINARY, std::string("\x01\x00\x00\x00\x01", 5)},
  };
  TestViewer viewer;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(key_.SetRaw(kTraceSendMessagesValue, c.type, c.data.data(),
                            static_cast<DWORD>(c.data.size())));
    EXPECT_EQ(TraceOpen(probe_.handle()), nullptr);
    EXPECT_FALSE(TraceEnabled());
    ExpectRegistered();
  }
  EXPECT_TRUE(viewer.deliveries().empty());
}

TEST_F(ModuleTraceChannel, ViewerReceivesOpeningLinesAndClosing) {
  ASSERT_TRUE(key_.SetDword(kTraceSendMessagesValue, 1));
  TestViewer viewer;
  ASSERT_EQ(TraceOpen(probe_.handle()), viewer.window());
  TraceLine("Service %s created: %d", "Notes", 1);
  EXPECT_EQ(TraceWrite(nullptr), TRUE);
  TraceClose();
  TraceWrite("after the close");

  const std::vector<Delivery>& got = viewer.deliveries();
  ASSERT_EQ(got.size(), 5u);
  ExpectDelivery(got[0], kTraceKindOpen, kProbeShortName);
  ExpectDelivery(got[1], kTraceKindLine, "Service Notes created: 1");
  ExpectDelivery(got[2], kTraceKindLine, "");
  ExpectDelivery(got[3], kTraceKindClose, "");
  ExpectDelivery(got[4], kTraceKindLine, "after the close");
}

// A viewer that stops answering costs the module one wait: the opening
// record is dropped, the channel closes, and no later line is sent.
TEST_F(ModuleTraceChannel, HungViewerClosesTheChannel) {
  ASSERT_TRUE(key_.SetDword(kTraceSendMessagesValue, 1));
  tracetest::HungViewer viewer;
  ASSERT_NE(viewer.window(), nullptr);
  EXPECT_EQ(TraceOpen(probe_.handle()), nullptr);
  EXPECT_FALSE(TraceEnabled());
  TraceLine("Service %s created: %d", "Notes", 1);
  EXPECT_EQ(TraceWrite("a line nobody waits for"), 0);
  TraceClose();
  EXPECT_LE(viewer.Finish(), 1);
}

// A line that does not fit is cut, its record still 265 bytes with the text
// ended inside it.
TEST_F(ModuleTraceChannel, LongLinesAreCutInsideTheRecord) {
  const std::string longText(300, 'x');
  static const struct {
    const char* name;
    bool formatted;  // through the 128-byte line buffer
    size_t kept;
  } cases[] = {{"TraceLine", true, 127}, {"TraceWrite", false, 255}};
  ASSERT_TRUE(key_.SetDword(kTraceSendMessagesValue, 1));
  TestViewer viewer;
  ASSERT_NE(TraceOpen(probe_.handle()), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t before = viewer.deliveries().size();
    if (c.formatted) {
      TraceLine("%s", longText.c_str());
    } else {
      TraceWrite(longText.c_str());
    }
    TraceWrite("short");
    ASSERT_EQ(viewer.deliveries().size(), before + 2);
    const Delivery& cut = viewer.deliveries()[before];
    ExpectDelivery(cut, kTraceKindLine, longText.substr(0, c.kept));
    // The next, shorter line carries no tail of the long one.
    const Delivery& next = viewer.deliveries()[before + 1];
    ExpectDelivery(next, kTraceKindLine, "short");
    EXPECT_EQ(std::string(next.record.text, sizeof(next.record.text)),
              std::string("short") + std::string(sizeof(next.record.text) - 5, '\0'));
  }
}

// ---------------------------------------------------------------------------
// The short name.

TEST(TraceShortName, CutsAtTheFirstPointAndToTheBuffer) {
  static const struct {
    const char* chosen;
    size_t size;
    const char* expected;
  } cases[] = {
      {"ocrrelay", 260, "ocrrelay"},
      {"ocrrelay.dll", 260, "ocrrelay"},
      {"link.v2.dll", 260, "link"},
      {".hidden", 260, ""},
      {"", 260, ""},
      {"ocrrelay.dll", 4, "ocr"},
      {"ocrrelay", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.chosen) + " in " + std::to_string(c.size));
    char out[300];
    memset(out, 0xBD, sizeof(out));
    ShortNameBeforePoint(c.chosen, out, c.size);
    EXPECT_STREQ(out, c.expected);
    EXPECT_EQ(static_cast<unsigned char>(out[c.size]), 0xBD);
  }
}

// Files copied into the temporary directory under other names: the version
// block's internal name wins over the file name, which is the fallback.
class TraceModuleFiles : public ::testing::Test {
 protected:
  std::string CopyAs(const std::string& source, const char* name) {
    char directory[MAX_PATH];
    GetTempPathA(sizeof(directory), directory);
    std::string target = std::string(directory) + name;
    if (!source.empty() && CopyFileA(source.c_str(), target.c_str(), FALSE)) {
      copies_.push_back(target);
    }
    return target;
  }
  void TearDown() override {
    for (const std::string& copy : copies_) DeleteFileA(copy.c_str());
  }
  std::vector<std::string> copies_;
};

TEST_F(TraceModuleFiles, InternalNameElseFileNameWithoutExtension) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, sizeof(self));
  std::string probe = devkit::BinPath("trace_probe.dll");
  static const struct {
    const char* source;  // "probe", "self" (no version block) or "" (no file)
    const char* copyName;
    const char* expected;
  } cases[] = {
      {"probe", "renamed.copy.dll", "traceprobe"},
      {"self", "unversioned.module.exe", "unversioned"},
      {"self", "nopoint", "nopoint"},
      {"", "absent.module.dll", "absent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copyName);
    std::string source = std::string(c.source) == "probe" ? probe
                         : std::string(c.source) == "self" ? std::string(self)
                                                           : std::string();
    std::string path = CopyAs(source, c.copyName);
    char name[260];
    GetModuleInternalName(path.c_str(), name, sizeof(name));
    EXPECT_STREQ(name, c.expected);
  }
}

TEST(TraceKeyPath, NamesTheModuleUnderLinkDebugOrRefuses) {
  char path[260];
  EXPECT_TRUE(TraceModuleKeyPath("ocrrelay", path, sizeof(path)));
  EXPECT_STREQ(path, "SOFTWARE\\Brightmoor\\Docklyn\\LinkDebug\\Modules\\ocrrelay");
  EXPECT_FALSE(TraceModuleKeyPath("", path, sizeof(path)));
  EXPECT_STREQ(path, "");
  EXPECT_FALSE(TraceModuleKeyPath(std::string(250, 'n').c_str(), path, sizeof(path)));
  EXPECT_STREQ(path, "");
}

}  // namespace

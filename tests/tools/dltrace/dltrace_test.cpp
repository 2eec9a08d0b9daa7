// The trace viewer: its record lines on their own, and dltrace.exe as a real
// process that this test traces to, playing the link module.
#include "frame/trace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "devkit/paths.h"
#include "frame/unique_handle.h"
#include "tests/kit/caller.h"
#include "tests/kit/trace_test_kit.h"
#include "tools/dltrace/trace_lines.h"

namespace {

using testkit::Caller;
using testkit::CallerTrace;

using dltrace::ReceivedRecord;

SYSTEMTIME At(WORD hour, WORD minute, WORD second, WORD milliseconds) {
  SYSTEMTIME time{};
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = second;
  time.wMilliseconds = milliseconds;
  return time;
}

TEST(DltraceLines, OneReadableLinePerRecord) {
  static const struct {
    SYSTEMTIME time;
    const char* module;
    ReceivedRecord record;
    const char* expected;
  } cases[] = {
      {At(9, 5, 7, 42), "ocrrelay", {1, 0x10000000, 36, "ocrrelay"},
       "09:05:07.042  ocrrelay  pid 36  open   ocrrelay"},
      {At(23, 59, 59, 999), "ocrrelay", {0, 0x10000000, 36, "Service Notes created"},
       "23:59:59.999  ocrrelay  pid 36  line   Service Notes created"},
      {At(0, 0, 0, 0), "ocrrelay", {2, 0x10000000, 4294967295u, ""},
       "00:00:00.000  ocrrelay  pid 4294967295  close  "},
      {At(12, 0, 0, 5), "0x10000000", {7, 0x10000000, 36, "odd"},
       "12:00:00.005  0x10000000  pid 36  kind 7  odd"},
      // Trace lines end with a line break; tabs and other controls stay on one line.
      {At(1, 2, 3, 4), "ocrrelay", {0, 0x10000000, 36, "Created successfully.\n"},
       "01:02:03.004  ocrrelay  pid 36  line   Created successfully."},
      {At(1, 2, 3, 4), "ocrrelay", {0, 0x10000000, 36, "\t\"C:\\t.txt\"\r\n"},
       "01:02:03.004  ocrrelay  pid 36  line     \"C:\\t.txt\""},
      {At(1, 2, 3, 4), "ocrrelay", {0, 0x10000000, 36, "a\nb\x01"},
       "01:02:03.004  ocrrelay  pid 36  line   a\\x0Ab\\x01"},
      // The module's name comes from a record too: it stays on the line as well.
      {At(1, 2, 3, 4), "ocr\nrelay\x1B", {1, 0x10000000, 36, "ocr\nrelay\x1B"},
       "01:02:03.004  ocr\\x0Arelay\\x1B  pid 36  open   ocr\\x0Arelay\\x1B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(dltrace::FormatRecordLine(c.time, c.module, c.record), c.expected);
  }
}

TEST(DltraceLines, ModuleNameComesFromTheOpeningRecordOfTheSameSender) {
  dltrace::ModuleNames names;
  EXPECT_EQ(names.NameFor({0, 0x10000000, 36, "early"}), "0x10000000");
  EXPECT_EQ(names.NameFor({1, 0x10000000, 36, "ocrrelay"}), "ocrrelay");
  EXPECT_EQ(names.NameFor({0, 0x10000000, 36, "line"}), "ocrrelay");
  // Same handle in another process: another module load.
  EXPECT_EQ(names.NameFor({0, 0x10000000, 40, "line"}), "0x10000000");
  EXPECT_EQ(names.NameFor({2, 0x10000000, 36, ""}), "ocrrelay");
  EXPECT_EQ(names.open(), 0u);
  EXPECT_EQ(names.NameFor({0, 0x10000000, 36, "late"}), "0x10000000");
}

TEST(DltraceLines, OnlyWholeTraceRecordsAreRead) {
  TraceRecord raw{};
  raw.format = kTraceRecordFormat;
  raw.module = 0x10000000;
  raw.process = 36;
  memset(raw.text, 'a', sizeof(raw.text));  // no terminator in the field
  ReceivedRecord record;
  ASSERT_TRUE(dltrace::ParseRecord(kTraceKindLine, &raw, sizeof(raw), &record));
  EXPECT_EQ(record.text, std::string(sizeof(raw.text), 'a'));
  EXPECT_EQ(record.module, 0x10000000u);
  EXPECT_EQ(record.process, 36u);

  EXPECT_FALSE(dltrace::ParseRecord(kTraceKindLine, &raw, sizeof(raw) - 1, &record));
  EXPECT_FALSE(dltrace::ParseRecord(kTraceKindLine, nullptr, sizeof(raw), &record));
  raw.format = 2;
  EXPECT_FALSE(dltrace::ParseRecord(kTraceKindLine, &raw, sizeof(raw), &record));
}

// ---------------------------------------------------------------------------

std::string Quoted(const std::string& text) {
  std::string quoted(1, '"');
  quoted.append(text).push_back('"');
  return quoted;
}

class DltraceProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(probe_.handle(), nullptr);
    char directory[MAX_PATH];
    GetTempPathA(sizeof(directory), directory);
    log_ = std::string(directory) + "dltrace_test.log";
    DeleteFileA(log_.c_str());
  }
  void TearDown() override {
    key_.SetDword(kTraceSendMessagesValue, 0);
    TraceOpen(probe_.handle());
    if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.get(), 1);
    }
    DeleteFileA(log_.c_str());
  }

  void StartViewer(const std::string& arguments, Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    UniqueFile null(CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                nullptr));
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = null.get();
    std::string command = Quoted(devkit::BinPath("dltrace.exe"));
    command.append(" ").append(arguments);
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, &started))
        << command;
    process_.reset(started.hProcess);
    UniqueHandle thread(started.hThread);
  }

  HWND WaitForViewerWindow() {
    for (int tries = 0; tries < 600; ++tries) {
      if (HWND window = FindWindowA(kTraceWindowClass, nullptr)) return window;
      if (WaitForSingleObject(process_.get(), 50) == WAIT_OBJECT_0) break;
    }
    return nullptr;
  }

  std::vector<std::string> LogLines() {
    std::ifstream file(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  tracetest::ProbeModule probe_;
  tracetest::ScopedModuleKey key_{tracetest::kProbeShortName};
  UniqueHandle process_;
  std::string log_;
};

TEST_F(DltraceProcess, LogsEveryRecordOfAModuleLoadAndStopsAfterItsClose) {
  ASSERT_EQ(FindWindowA(kTraceWindowClass, nullptr), nullptr) << "a trace viewer runs already";
  StartViewer("--log " + Quoted(log_) + " --exit-after-close 1 --timeout 60");
  HWND viewer = WaitForViewerWindow();
  ASSERT_NE(viewer, nullptr);

  ASSERT_TRUE(key_.SetDword(kTraceSendMessagesValue, 1));
  ASSERT_EQ(TraceOpen(probe_.handle()), viewer);
  TraceLine("Service %s created", "Notes");
  TraceLine("Deleted temporary file %s", "C:\\temp\\OCR0001.txt");
  TraceClose();

  ASSERT_EQ(WaitForSingleObject(process_.get(), 30000), WAIT_OBJECT_0);
  DWORD exitCode = 1;
  GetExitCodeProcess(process_.get(), &exitCode);
  EXPECT_EQ(exitCode, 0u);

  std::string sender = "  traceprobe  pid " + std::to_string(GetCurrentProcessId()) + "  ";
  const std::string expected[] = {
      sender + "open   traceprobe",
      sender + "line   Service Notes created",
      sender + "line   Deleted temporary file C:\\temp\\OCR0001.txt",
      sender + "close  ",
  };
  std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), std::size(expected));
  const std::regex clock("[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}");
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    ASSERT_GE(lines[i].size(), 12u);
    EXPECT_TRUE(std::regex_match(lines[i].substr(0, 12), clock));
    EXPECT_EQ(lines[i].substr(12), expected[i]);
  }
}

}  // namespace

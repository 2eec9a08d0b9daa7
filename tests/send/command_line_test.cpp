// The word processor's command line: program and file, quoted where a blank
// would otherwise split them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "send/command_line.h"
#include "send/send_steps.h"

namespace {

TEST(CommandLine, QuotesPathsWithBlanksOnly) {
  static const struct {
    const char* program;
    bool programIsFile;
    const char* file;
    const char* expected;
  } cases[] = {
      {"C:\\WP\\wp.exe", true, "C:\\T\\OCR0001.txt", "C:\\WP\\wp.exe C:\\T\\OCR0001.txt"},
      {"C:\\Program Files\\Accessories\\wordpad.exe", true, "C:\\T\\OCR0001.rtf",
       "\"C:\\Program Files\\Accessories\\wordpad.exe\" C:\\T\\OCR0001.rtf"},
      {"notepad.exe", true, "C:\\My Temp\\OCR0002.txt", "notepad.exe \"C:\\My Temp\\OCR0002.txt\""},
      // A typed command with its own arguments is not a file: left as typed.
      {"write.exe /p", false, "C:\\T\\OCR0003.txt", "write.exe /p C:\\T\\OCR0003.txt"},
      // Already quoted: not quoted twice.
      {"\"C:\\Program Files\\wp.exe\"", true, "C:\\T\\a.txt",
       "\"C:\\Program Files\\wp.exe\" C:\\T\\a.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    char line[kCommandLineSize];
    ASSERT_TRUE(BuildCommandLine(c.program, c.programIsFile, c.file, line, sizeof(line)));
    EXPECT_STREQ(line, c.expected);
  }
}

TEST(CommandLine, LongestPartsFitAndALineThatDoesNotIsRefusedUncut) {
  std::string program = "C:\\" + std::string(250, 'p') + " x.exe";  // 259 characters
  std::string file = "C:\\" + std::string(250, 'f') + " x.txt";
  char line[kCommandLineSize];
  ASSERT_TRUE(BuildCommandLine(program.c_str(), true, file.c_str(), line, sizeof(line)));
  EXPECT_EQ(strlen(line), program.size() + file.size() + 5);

  char small[32];
  memset(small, 0xbd, sizeof(small));
  EXPECT_FALSE(BuildCommandLine(program.c_str(), true, file.c_str(), small, sizeof(small) - 4));
  EXPECT_STREQ(small, "");
  for (size_t i = sizeof(small) - 4; i < sizeof(small); ++i) {
    EXPECT_EQ(static_cast<unsigned char>(small[i]), 0xbd) << i;
  }
}

}  // namespace

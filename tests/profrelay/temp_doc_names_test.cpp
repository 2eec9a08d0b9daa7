// The rules of profrelay's temporary file names as pure functions: where
// the directory comes from, how a name is formed, and how the search for a
// free number ends.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "profrelay/temp_doc_names.h"

namespace {

using temp_doc_names::DirectorySource;
using temp_doc_names::Probe;

TEST(TempDocNames, DirectoryComesFromTempOnlyWithADriveColon) {
  static const struct {
    // A colon in second place is what the rows turn on: "d:" alone is enough, while ":x" has its
    // colon too early and "C" has none. A set but unusable value leads to kSystemTemp; an empty
    // one counts as missing, like nullptr.
    const char* temp;
    DirectorySource source;
  } cases[] = {
      {"C:\\TEMP", DirectorySource::kTempValue},
      {"d:", DirectorySource::kTempValue},
      {"\\\\server\\share", DirectorySource::kSystemTemp},
      {"temp", DirectorySource::kSystemTemp},
      {":x", DirectorySource::kSystemTemp},
      {"C", DirectorySource::kSystemTemp},
      {"", DirectorySource::kWindowsDirectory},
      {nullptr, DirectorySource::kWindowsDirectory},
  };
  for (const auto& c : cases) {
    // The nullptr row needs a printable label of its own.
    SCOPED_TRACE(c.temp ? c.temp : "(missing)");
    EXPECT_EQ(temp_doc_names::ChooseDirectorySource(c.temp), c.source);
  }
}

TEST(TempDocNames, NameHasFourDigitsAndIsRefusedWhenItDoesNotFit) {
  char out[32];
  ASSERT_TRUE(temp_doc_names::FormatPath("C:\\T\\", "DOC", 7, ".rtf", out, sizeof(out)));
  EXPECT_STREQ(out, "C:\\T\\DOC0007.rtf");
  ASSERT_TRUE(temp_doc_names::FormatPath("C:\\T\\", "DOCX", 9999, ".tmpx", out, sizeof(out)));
  EXPECT_STREQ(out, "C:\\T\\DOC9999.tmp");  // prefix and extension are held to their room

  // "C:\T\DOC0001.rtf" is 16 characters: 17 bytes fit, 16 do not.
  char guarded[20];
  memset(guarded, 0xbd, sizeof(guarded));
  EXPECT_TRUE(temp_doc_names::FormatPath("C:\\T\\", "DOC", 1, ".rtf", guarded, 17));
  // Filling again wipes the path and the terminator that the 17-byte call left at index 16, so the
  // checks below see only what the refused call wrote.
  memset(guarded, 0xbd, sizeof(guarded));
  EXPECT_FALSE(temp_doc_names::FormatPath("C:\\T\\", "DOC", 1, ".rtf", guarded, 16));
  // A refused call leaves an empty string, not a cut-off path.
  EXPECT_STREQ(guarded, "");
  EXPECT_EQ(static_cast<unsigned char>(guarded[16]), 0xbd);

  // Both paths would fit in out, so it is the number that is refused: 1 to 9999 is the valid
  // range.
  EXPECT_FALSE(temp_doc_names::FormatPath("C:\\", "DOC", 0, ".rtf", out, sizeof(out)));
  EXPECT_FALSE(temp_doc_names::FormatPath("C:\\", "DOC", 10000, ".rtf", out, sizeof(out)));
}

// A directory whose numbers are taken, busy or failing as a test says.
struct FakeDirectory {
  // The sets are looked up in the order taken, passing, failing, and a number in none of them is
  // claimed.
  std::set<int> taken;
  std::set<int> passing;
  std::set<int> failing;
  int probes = 0;
  Probe operator()(int n) {
    ++probes;
    if (taken.count(n)) return Probe::kTaken;
    if (passing.count(n)) return Probe::kPassing;
    if (failing.count(n)) return Probe::kFailed;
    return Probe::kClaimed;
  }
};

// Both ends are included, so Range(1, 3) holds 1, 2 and 3.
std::set<int> Range(int first, int last) {
  std::set<int> numbers;
  for (int n = first; n <= last; ++n) numbers.insert(n);
  return numbers;
}

TEST(TempDocNames, SearchTakesTheFirstFreeNumberAndGivesUpSoundly) {
  static const struct {
    const char* what;
    int start;
    // At most 1000 passing answers are skipped in one search. With 1 to 500 taken and 501 to 1500
    // passing, exactly 1000 are passing, so 1501 is still reached.
    std::set<int> taken, passing, failing;
    // 0 stands for no number found, which works because valid numbers start at 1.
    int found;
  } cases[] = {
      {"empty directory, start 0 means 1", 0, {}, {}, {}, 1},
      {"a given start", 42, {}, {}, {}, 42},
      {"first three taken", 0, Range(1, 3), {}, {}, 4},
      {"9999 is the last number", 9999, {}, {}, {}, 9999},
      {"every number taken: 9999 is never taken over", 0, Range(1, 9999), {}, {}, 0},
      {"a failure ends the search", 0, {1}, {}, {2}, 0},
      {"1000 passing failures are skipped", 0, {}, Range(1, 1000), {}, 1001},
      {"the next passing failure ends the search", 0, {}, Range(1, 1001), {}, 0},
      {"taken numbers do not count as passing", 0, Range(1, 500), Range(501, 1500), {}, 1501},
      {"a start past the last number", 10000, {}, {}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDirectory directory{c.taken, c.passing, c.failing};
    // std::ref lets the search probe this object itself instead of a copy of its sets.
    EXPECT_EQ(temp_doc_names::FindFreeNumber(c.start, std::ref(directory)), c.found);
  }
}

}  // namespace

// The frame's pure path joining, and the copy of the host's reply table, with
// the frame linked into the test itself so the copy can be read back.
#include "frame/link_frame.h"
#include "tests/kit/idle_handlers.h"

#include <gtest/gtest.h>

#include <string>

#include "devkit/paths.h"
#include "devkit/scoped_registry.h"
#include "hostsim/hostsim_api.h"

namespace {

// Each row gives a directory, a name and a capacity. The rows cover a directory with and without
// its trailing backslash, an empty directory (which adds no separator) and an empty name (which
// still adds one).
TEST(JoinLibraryPath, JoinsWithExactlyOneBackslashOrRefuses) {
  // The drive root is three characters, so 197 more make 200 with no backslash at the end. A name
  // of 59 then needs 200 + 1 + 59 + 1 = 261 bytes and is refused at 260.
  const std::string dir200 = "C:\\" + std::string(197, 'd');
  static const struct {
    std::string directory;
    std::string name;
    size_t capacity;
    bool fits;
    std::string expected;
  } cases[] = {
      {"C:\\Host", "ZEZIROD3.DLL", 260, true, "C:\\Host\\ZEZIROD3.DLL"},
      {"C:\\Host\\", "ZEZIROD3.DLL", 260, true, "C:\\Host\\ZEZIROD3.DLL"},
      {"C:\\", "ZEZIROD3.DLL", 260, true, "C:\\ZEZIROD3.DLL"},
      {"", "ZEZIROD3.DLL", 260, true, "ZEZIROD3.DLL"},
      {"C:\\Host", "", 260, true, "C:\\Host\\"},
      // 200 + 1 + 58 = 259 bytes and the terminator.
      {dir200, std::string(58, 'n'), 260, true, dir200 + "\\" + std::string(58, 'n')},
      {dir200 + "\\", std::string(58, 'n'), 260, true, dir200 + "\\" + std::string(58, 'n')},
      {dir200, std::string(59, 'n'), 260, false, ""},
      {dir200 + "\\", std::string(59, 'n'), 260, false, ""},
      {std::string(259, 'd'), "Z", 260, false, ""},
      {std::string(300, 'd'), "Z", 260, false, ""},
      {"C:\\Host", "ZEZIROD3.DLL", 8, false, ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(i);
    constexpr size_t kGuard = 16;
    // The largest capacity in the table is 260, so the guard check reads up to byte 275 of 316. A
    // row with a capacity above 300 would need a larger array.
    char buffer[300 + kGuard];
    // The fill is neither a terminator nor a character of the test paths, so an untouched byte can
    // be told from a written one.
    memset(buffer, 0xbd, sizeof(buffer));
    bool fits = link_frame::JoinLibraryPath(c.directory.c_str(), c.name.c_str(), buffer,
                                            c.capacity);
    EXPECT_EQ(fits, c.fits);
    // A refused join must still leave an empty text. The filled array holds no terminator of its
    // own to stop this read.
    EXPECT_EQ(std::string(buffer), c.expected);
    // Checking starts at the capacity passed in, not at the end of the array: the row with
    // capacity 8 checks bytes 8 to 23.
    for (size_t g = c.capacity; g < c.capacity + kGuard; ++g) {
      EXPECT_EQ(buffer[g], '\xbd') << "byte " << g << " written past the buffer";
    }
  }
}

// With no room at all, even the terminator must stay unwritten, so the first byte is compared and
// the buffer is not read as text.
TEST(JoinLibraryPath, WritesNothingIntoAZeroBuffer) {
  char buffer[4];
  memset(buffer, 0xbd, sizeof(buffer));
  EXPECT_FALSE(link_frame::JoinLibraryPath("C:\\Host", "Z.DLL", buffer, 0));
  EXPECT_EQ(buffer[0], '\xbd');
}

class TableCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    link_frame::RecordModuleInstance(GetModuleHandleA(nullptr));
    HostSim_Reset();
    ASSERT_TRUE(libraryName_.SetString("ZEZIROD3.DLL"));
    ASSERT_TRUE(utilities_.SetString(devkit::BinDirectory()));
  }
  void TearDown() override {
    link_frame::Uninitialize();
    HostSim_Reset();
  }

  devkit::ScopedRegistryValue libraryName_{
      HKEY_CURRENT_USER, "Software\\Brightmoor\\Docklyn\\ZezIrod32DllName", "ZezIrod32DllName"};
  devkit::ScopedRegistryValue utilities_{
      HKEY_LOCAL_MACHINE, "Software\\Brightmoor\\Docklyn\\Directories", "OrbUtilities"};
};

TEST_F(TableCopy, KeepsTheSmallerOfTheTableAndTheModulesCapacity) {
  static const struct {
    uint32_t capacity;
    uint32_t tableSize;
    uint32_t expectedSize;
  } cases[] = {
      {kOcrRelayTableCapacity, 228, 228},  {kOcrRelayTableCapacity, 300, 300},
      {kOcrRelayTableCapacity, 504, 504},  {kOcrRelayTableCapacity, 600, 504},
      {kProfRelayTableCapacity, 228, 228}, {kProfRelayTableCapacity, 496, 496},
      {kProfRelayTableCapacity, 504, 496}, {kProfRelayTableCapacity, 600, 496},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tableSize << " bytes into " << c.capacity);
    HostSim_Reset();
    HostSim_SetTableSize(c.tableSize);
    const LinkFrameOptions options{kOcrRelayInterfaceVersion, c.capacity,
                                   testkit::kIdleHandlers};
    ASSERT_EQ(link_frame::Initialize(options), 0);
    const HostServiceTable& copy = link_frame::HostTable();
    EXPECT_EQ(copy.size, c.expectedSize);
    EXPECT_NE(copy.HostInitLink, nullptr);
    // Nothing of the host's table beyond the copied length is kept.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&copy);
    for (uint32_t at = c.expectedSize; at < sizeof(HostServiceTable); ++at) {
      ASSERT_EQ(bytes[at], 0) << "byte " << at << " copied beyond the length";
    }
    if (c.expectedSize <= kHostGetItemNameAt) {
      EXPECT_EQ(copy.HostGetItemName, nullptr);
    }
    EXPECT_EQ(link_frame::Uninitialize(), 0);
    EXPECT_EQ(link_frame::HostTable().size, 0u);  // every service missing again
  }
}

}  // namespace

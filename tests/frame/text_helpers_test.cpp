// The bounded text helpers and the registry text read beneath the frame:
// what fits, what is cut or refused, and that nothing is written past the
// room a caller gives.
#include "frame/bounded_text.h"
#include "frame/registry_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "devkit/scoped_registry.h"
#include "devkit/scratch_files.h"
#include "frame/unique_handle.h"

namespace {

// This differs from the terminator and from the fills used below, 'x' and 'Q', so overwriting a
// guard with any of them shows.
constexpr char kGuard = '\xbd';
// An overrun is seen only within this many bytes after the buffer.
constexpr size_t kGuardBytes = 16;

// A buffer of `size` bytes filled with `fill`, followed by guard bytes.
class GuardedTextBuffer {
 public:
  GuardedTextBuffer(size_t size, char fill) : size_(size), bytes_(size + kGuardBytes, kGuard) {
    std::fill(bytes_.begin(), bytes_.begin() + static_cast<ptrdiff_t>(size), fill);
  }
  char* data() { return bytes_.data(); }
  // The text up to its terminator, which must lie inside the buffer.
  std::string text() const {
    const void* end = memchr(bytes_.data(), '\0', size_);
    if (end == nullptr) return "<unterminated>";
    return std::string(bytes_.data(), static_cast<const char*>(end));
  }
  bool GuardsIntact() const {
    for (size_t i = size_; i < bytes_.size(); ++i) {
      if (bytes_[i] != kGuard) return false;
    }
    return true;
  }

 private:
  size_t size_;
  std::vector<char> bytes_;
};

enum class Op { kCopy, kAppend, kFormat };

TEST(BoundedText, FitsCutsAndNeverWritesPastTheCapacity) {
  static const struct {
    const char* name;
    Op op;
    size_t capacity;
    const char* start;  // the text already there (Append); null: unterminated
    const char* src;
    bool fits;
    const char* expected;
  } cases[] = {
      {"copy fits", Op::kCopy, 8, "", "abc", true, "abc"},
      {"copy fills exactly", Op::kCopy, 8, "", "abcdefg", true, "abcdefg"},
      {"copy one over is cut", Op::kCopy, 8, "", "abcdefgh", false, "abcdefg"},
      {"copy of null is empty", Op::kCopy, 8, "", nullptr, true, ""},
      {"copy into one byte", Op::kCopy, 1, "", "a", false, ""},
      {"append fills exactly", Op::kAppend, 8, "abc", "defg", true, "abcdefg"},
      {"append one over is cut", Op::kAppend, 8, "abc", "defgh", false, "abcdefg"},
      {"append to a full text", Op::kAppend, 8, "abcdefg", "h", false, "abcdefg"},
      {"append to an unterminated text", Op::kAppend, 8, nullptr, "a", false, "xxxxxxx"},
      {"format fits", Op::kFormat, 8, "", "abc", true, "abc-1"},
      {"format is cut", Op::kFormat, 8, "", "abcdef", false, "abcdef-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GuardedTextBuffer buffer(c.capacity, 'x');
    if (c.start != nullptr) memcpy(buffer.data(), c.start, strlen(c.start) + 1);
    bool fits = false;
    switch (c.op) {
      case Op::kCopy: fits = text::Copy(buffer.data(), c.capacity, c.src); break;
      case Op::kAppend: fits = text::Append(buffer.data(), c.capacity, c.src); break;
      case Op::kFormat: fits = text::Format(buffer.data(), c.capacity, "%s-%d", c.src, 1); break;
    }
    EXPECT_EQ(fits, c.fits);
    EXPECT_EQ(buffer.text(), c.expected);
    EXPECT_TRUE(buffer.GuardsIntact());
  }
}

TEST(BoundedText, ZeroCapacityWritesNothing) {
  for (Op op : {Op::kCopy, Op::kAppend, Op::kFormat}) {
    SCOPED_TRACE(static_cast<int>(op));
    GuardedTextBuffer buffer(0, 'x');
    bool fits = op == Op::kCopy     ? text::Copy(buffer.data(), 0, "a")
                : op == Op::kAppend ? text::Append(buffer.data(), 0, "a")
                                    : text::Format(buffer.data(), 0, "%s", "a");
    EXPECT_FALSE(fits);
    EXPECT_TRUE(buffer.GuardsIntact());
  }
}

// The formatter is the modules' own; each conversion they use, and the
// flags, widths and precisions around it, give what printf gives.
TEST(BoundedText, FormatsEachConversionAsPrintfDoes) {
  using Formatter = bool (*)(char* buffer, size_t capacity);
  static const struct {
    const char* name;
    size_t capacity;
    Formatter format;
    bool fits;
    const char* expected;
  } cases[] = {
      {"text", 32, [](char* b, size_t n) { return text::Format(b, n, "[%s]", "abc"); }, true,
       "[abc]"},
      {"text cut by a precision", 32,
       [](char* b, size_t n) { return text::Format(b, n, "%.3s|%.4s", "DOCX", ".rtf"); }, true,
       "DOC|.rtf"},
      {"text precision from an argument", 32,
       [](char* b, size_t n) { return text::Format(b, n, "%.*s", 2, "abc"); }, true, "ab"},
      {"text right and left in a width", 32,
       [](char* b, size_t n) { return text::Format(b, n, "%5s|%-5s|", "ab", "cd"); }, true,
       "   ab|cd   |"},
      {"signed numbers", 32,
       [](char* b, size_t n) { return text::Format(b, n, "%d %i %d", 0, -42, INT_MIN); }, true,
       "0 -42 -2147483648"},
      {"zero padding after the sign", 32,
       [](char* b, size_t n) { return text::Format(b, n, "%05d|%04d", -42, 7); }, true,
       "-0042|0007"},
      {"minimum digits", 32,
       [](char* b, size_t n) { return text::Format(b, n, "%.3d|%.0d|", 5, 0); }, true, "005||"},
      {"width and left alignment", 32,
       [](char* b, size_t n) { return text::Format(b, n, "%4d|%-4d|%*d|", 42, 42, -3, 1); }, true,
       "  42|42  |1  |"},
      {"unsigned", 32,
       [](char* b, size_t n) { return text::Format(b, n, "%u %04u", 4294967295u, 12u); }, true,
       "4294967295 0012"},
      {"hexadecimal", 32,
       [](char* b, size_t n) { return text::Format(b, n, "0x%08X %x %02x", 0x1A2Bu, 0xABCu, 5u); },
       true, "0x00001A2B abc 05"},
      {"long", 32, [](char* b, size_t n) { return text::Format(b, n, "%lX %ld", 0xFFul, -7l); },
       true, "FF -7"},
      {"character and percent sign", 32,
       [](char* b, size_t n) { return text::Format(b, n, "%c%%%c", 'a', 'b'); }, true, "a%b"},
      {"temporary name", 32,
       [](char* b, size_t n) { return text::Format(b, n, "OCR%04d.%s", 12, "rtf"); }, true,
       "OCR0012.rtf"},
      {"a number cut at the capacity", 8,
       [](char* b, size_t n) { return text::Format(b, n, "%s%05d", "abcde", 42); }, false,
       "abcde00"},
      {"widths past every buffer", 8,
       [](char* b, size_t n) { return text::Format(b, n, "%2000000d%*s", 1, -3000000, ""); },
       false, "       "},
      {"a conversion it does not format is refused", 32,
       [](char* b, size_t n) { return text::Format(b, n, "a%fb", 1.5); }, false, ""},
      {"a long text is refused", 32,
       [](char* b, size_t n) { return text::Format(b, n, "%ls", L"ab"); }, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GuardedTextBuffer buffer(c.capacity, 'x');
    EXPECT_EQ(c.format(buffer.data(), c.capacity), c.fits);
    EXPECT_EQ(buffer.text(), c.expected);
    EXPECT_TRUE(buffer.GuardsIntact());
  }
}

TEST(RegistryTextEnd, ARoomOfZeroBytesIsNeverWritten) {
  for (size_t got : {0, 1, 5}) {
    SCOPED_TRACE(got);
    GuardedTextBuffer out(0, 'x');
    EXPECT_FALSE(TerminateRegistryText(out.data(), got, 0));
    EXPECT_TRUE(out.GuardsIntact());
  }
}

// Values of every shape read into a room of four bytes.
class RegistryText : public ::testing::Test {
 protected:
  std::string path_ = "Software\\Brightmoor\\DocklynTests\\" + devkit::UniqueName("RegText");
  devkit::ScratchKey key_{HKEY_CURRENT_USER, path_};
};

TEST_F(RegistryText, ReadsWhatFitsWithItsTerminatorAndRefusesTheRest) {
  static const struct {
    const char* name;
    DWORD type;
    std::string data;
    RegistryTextRead expected;
    const char* text;
  } cases[] = {
      {"string fits", REG_SZ, std::string("abc", 4), RegistryTextRead::kRead, "abc"},
      {"string one over", REG_SZ, std::string("abcd", 5), RegistryTextRead::kTooLong, ""},
      {"bytes with a spare byte", REG_BINARY, "abc", RegistryTextRead::kRead, "abc"},
      {"bytes filling the room", REG_BINARY, "abcd", RegistryTextRead::kTooLong, ""},
      {"empty value", REG_BINARY, "", RegistryTextRead::kRead, ""},
  };
  ASSERT_TRUE(key_.valid());
  UniqueKey key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_ALL_ACCESS, key.put()),
            ERROR_SUCCESS);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(RegSetValueExA(key.get(), "Value", 0, c.type,
                             reinterpret_cast<const BYTE*>(c.data.data()),
                             static_cast<DWORD>(c.data.size())),
              ERROR_SUCCESS);
    GuardedTextBuffer out(4, 'Q');
    EXPECT_EQ(QueryRegistryValueText(key.get(), "Value", out.data(), 4), c.expected);
    EXPECT_EQ(out.text(), c.text);
    EXPECT_TRUE(out.GuardsIntact());
  }
  GuardedTextBuffer out(4, 'Q');
  EXPECT_EQ(QueryRegistryValueText(key.get(), "Absent", out.data(), 4),
            RegistryTextRead::kMissing);
  EXPECT_EQ(out.text(), "");
  EXPECT_TRUE(out.GuardsIntact());
}

}  // namespace

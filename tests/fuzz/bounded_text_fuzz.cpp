// fuzz-sources: frame/bounded_text.cpp
//
// Asserts: Copy, Append and Format never write past their capacity (guard
// bytes follow the buffer), always leave a terminated text when the capacity
// is not 0, report "fitted" exactly when the whole text fitted and then hold
// it whole; Format writes what the native printf writes; BoundedLength never reads past its
// capacity. (The part of a path after its last backslash is ansi::After's,
// which ansi_text_fuzz checks in every code page.)
#include <cstdio>
#include <memory>
#include <string>

#include "frame/bounded_text.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// The fitted flag and the text left in the buffer, for a text that would
// be `whole` without a limit.
void CheckWritten(GuardedFuzzBuffer& buffer, bool fitted, const std::string& whole) {
  Require(buffer.GuardsIntact());
  if (buffer.capacity() == 0) {
    Require(!fitted);
    return;
  }
  Require(buffer.Terminated());
  Require(fitted == (whole.size() < buffer.capacity()));
  const std::string left = buffer.Text();
  if (fitted) {
    Require(left == whole);
  } else {
    Require(left.size() <= buffer.capacity() - 1 && whole.compare(0, left.size(), left) == 0);
  }
}

void CheckCopy(size_t capacity, const std::string& old, const std::string& source) {
  GuardedFuzzBuffer buffer(capacity, old);
  CheckWritten(buffer, text::Copy(buffer.data(), capacity, source.c_str()), source);
}

void CheckAppend(size_t capacity, const std::string& old, const std::string& source) {
  GuardedFuzzBuffer buffer(capacity, old);
  const bool oldFits = old.size() < capacity;
  const bool fitted = text::Append(buffer.data(), capacity, source.c_str());
  if (oldFits) {
    CheckWritten(buffer, fitted, old + source);
    return;
  }
  // An unterminated text is cut to the capacity and reported as not fitted.
  Require(buffer.GuardsIntact() && !fitted);
  if (capacity > 0) Require(buffer.Terminated() && buffer.Text() == old.substr(0, capacity - 1));
}

// The text a printf format gives without a limit.
template <class... Args>
std::string Printed(const char* format, Args... args) {
  const int needed = snprintf(nullptr, 0, format, args...);
  std::string whole(static_cast<size_t>(needed) + 1, '\0');
  snprintf(whole.data(), whole.size(), format, args...);
  whole.resize(static_cast<size_t>(needed));
  return whole;
}

template <class... Args>
void CheckFormatOf(size_t capacity, const char* format, Args... args) {
  GuardedFuzzBuffer buffer(capacity, "old");
  CheckWritten(buffer, text::Format(buffer.data(), capacity, format, args...),
               Printed(format, args...));
}

// A text alone, and texts with numbers before and after, as the modules
// format them; then every conversion, flag, width and precision that the
// formatter takes, against the native printf.
void CheckFormat(size_t capacity, int number, const std::string& source) {
  const char* text = source.c_str();
  const unsigned word = static_cast<unsigned>(number);
  CheckFormatOf(capacity, "%s", text);
  CheckFormatOf(capacity, "%d\\%s", number, text);
  CheckFormatOf(capacity, "%s%08X", text, word);
  CheckFormatOf(capacity, "%s%.3s%04u%.4s", text, text, word % 10000, text);
  CheckFormatOf(capacity, "OCR%04d.%s", number, text);
  CheckFormatOf(capacity, "%i|%u|%x|%X|%c|%%", number, word, word, word,
                'a' + static_cast<int>(word % 26));
  CheckFormatOf(capacity, "%-9d|%9d|%09d|%.5d|%.0d", number, number, number, number, number % 2);
  CheckFormatOf(capacity, "%*d|%-*s|%.*s", number % 40, number, number % 40, text, number % 40,
                text);
  CheckFormatOf(capacity, "%lX|%ld|%08lx", static_cast<unsigned long>(word),
                static_cast<long>(number), static_cast<unsigned long>(word));
}

void CheckBoundedLength(const std::string& bytes) {
  // Exactly the bytes, without a terminator after them.
  std::unique_ptr<char[]> exact(new char[bytes.size()]);
  memcpy(exact.get(), bytes.data(), bytes.size());
  const size_t length = text::BoundedLength(exact.get(), bytes.size());
  const size_t zero = bytes.find('\0');
  Require(length == (zero == std::string::npos ? bytes.size() : zero));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const size_t capacity = input.Below(300);
  const int number = static_cast<int>(input.Word());
  const std::string old = input.Text();
  const std::string source = input.Text();
  const std::string rest = input.Rest();

  CheckCopy(capacity, old, source);
  CheckAppend(capacity, old, source);
  CheckFormat(capacity, number, source);
  CheckBoundedLength(rest);
  return 0;
}

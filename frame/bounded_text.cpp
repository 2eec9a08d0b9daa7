#include "frame/bounded_text.h"

#include <algorithm>
#include <cstring>

#include "frame/banned_calls.h"

namespace {

// Where a formatted text goes: the characters that fit before the last byte,
// which is kept for the terminator, and the count of all of them.
struct FormatSink {
  char* dst;
  size_t capacity;
  size_t length = 0;

  void Put(char c) {
    if (length + 1 < capacity) dst[length] = c;
    ++length;
  }
  void Put(const char* chars, size_t count) {
    for (size_t i = 0; i < count; ++i) Put(chars[i]);
  }
  void Repeat(char c, size_t count) {
    for (size_t i = 0; i < count; ++i) Put(c);
  }
};

// One conversion: %[-0][width][.precision][l]conversion, width and
// precision as digits or *.
struct Conversion {
  bool leftAlign = false;
  bool zeroPad = false;
  size_t width = 0;
  int precision = -1;  // none given
  bool isLong = false;
  char kind = '\0';
};

// The characters of a field with the blanks that make up its width, before
// them or, aligned left, after them.
void PutPadded(FormatSink& sink, const Conversion& c, const char* chars, size_t count) {
  const size_t blanks = c.width > count ? c.width - count : 0;
  if (!c.leftAlign) sink.Repeat(' ', blanks);
  sink.Put(chars, count);
  if (c.leftAlign) sink.Repeat(' ', blanks);
}

void PutText(FormatSink& sink, const Conversion& c, const char* value) {
  if (value == nullptr) value = "(null)";
  size_t count = 0;
  while ((c.precision < 0 || count < static_cast<size_t>(c.precision)) && value[count] != '\0') {
    ++count;
  }
  PutPadded(sink, c, value, count);
}

// A number as its sign, the zeros that the precision or the 0 flag ask for,
// and its digits, padded with blanks to the width.
void PutNumber(FormatSink& sink, const Conversion& c, unsigned long magnitude, bool negative) {
  const unsigned base = (c.kind == 'x' || c.kind == 'X') ? 16 : 10;
  const char* digitSet = c.kind == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[24];  // least significant first
  size_t count = 0;
  for (; magnitude != 0; magnitude /= base) digits[count++] = digitSet[magnitude % base];
  // Precision 0 writes no digit for the value 0.
  if (count == 0 && c.precision != 0) digits[count++] = '0';

  const size_t signLength = negative ? 1 : 0;
  const size_t minimum = c.precision > 0 ? static_cast<size_t>(c.precision) : 0;
  size_t zeros = minimum > count ? minimum - count : 0;
  if (c.zeroPad && !c.leftAlign && c.precision < 0 && c.width > signLength + count) {
    zeros = c.width - signLength - count;
  }
  const size_t length = signLength + zeros + count;
  const size_t blanks = c.width > length ? c.width - length : 0;
  if (!c.leftAlign) sink.Repeat(' ', blanks);
  if (negative) sink.Put('-');
  sink.Repeat('0', zeros);
  while (count > 0) sink.Put(digits[--count]);
  if (c.leftAlign) sink.Repeat(' ', blanks);
}

// Widths and precisions larger than any buffer are held at this limit, which
// changes no result: the text does not fit either way.
constexpr int kCountLimit = 1 << 20;

// A width or precision written in digits.
int ReadCount(const char*& format) {
  int count = 0;
  for (; *format >= '0' && *format <= '9'; ++format) {
    count = std::min(count * 10 + (*format - '0'), kCountLimit);
  }
  return count;
}

// Reads the flags, width, precision and length of a conversion from *format
// (just after its %), and its kind.
void ReadConversion(const char*& format, va_list& args, Conversion& c) {
  for (;; ++format) {
    if (*format == '-') {
      c.leftAlign = true;
    } else if (*format == '0') {
      c.zeroPad = true;
    } else {
      break;
    }
  }
  if (*format == '*') {
    const int width = va_arg(args, int);
    if (width < 0) c.leftAlign = true;
    const unsigned magnitude =
        width < 0 ? 0u - static_cast<unsigned>(width) : static_cast<unsigned>(width);
    c.width = std::min<size_t>(magnitude, kCountLimit);
    ++format;
  } else {
    c.width = static_cast<size_t>(ReadCount(format));
  }
  if (*format == '.') {
    ++format;
    if (*format == '*') {
      const int precision = va_arg(args, int);
      c.precision = precision < 0 ? -1 : std::min(precision, kCountLimit);
      ++format;
    } else {
      c.precision = ReadCount(format);
    }
  }
  if (*format == 'l') {
    c.isLong = true;
    ++format;
  }
  c.kind = *format;
  if (*format != '\0') ++format;
}

// Takes the value of one conversion and writes it; false for a kind that
// these helpers do not format.
bool PutConversion(FormatSink& sink, const Conversion& c, va_list& args) {
  switch (c.kind) {
    case 'd':
    case 'i': {
      const long value = c.isLong ? va_arg(args, long) : va_arg(args, int);
      const unsigned long magnitude =
          value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
      PutNumber(sink, c, magnitude, value < 0);
      return true;
    }
    case 'u':
    case 'x':
    case 'X':
      PutNumber(sink, c, c.isLong ? va_arg(args, unsigned long) : va_arg(args, unsigned), false);
      return true;
    case 's':
      PutText(sink, c, va_arg(args, const char*));
      return true;
    case 'c': {
      const char value = static_cast<char>(va_arg(args, int));
      PutPadded(sink, c, &value, 1);
      return true;
    }
    case '%':
      sink.Put('%');
      return true;
    default:
      return false;
  }
}

// The whole format into the sink; false when it holds a conversion that
// these helpers do not format.
bool FormatInto(FormatSink& sink, const char* format, va_list& args) {
  while (*format != '\0') {
    if (*format != '%') {
      sink.Put(*format++);
      continue;
    }
    ++format;
    Conversion c;
    ReadConversion(format, args, c);
    if (c.isLong && (c.kind == 's' || c.kind == 'c' || c.kind == '%')) return false;
    if (!PutConversion(sink, c, args)) return false;
  }
  return true;
}

}  // namespace

namespace text {

bool Copy(char* dst, size_t capacity, const char* src) {
  if (capacity == 0) return false;
  if (src == nullptr) src = "";
  size_t length = BoundedLength(src, capacity);
  bool fits = length < capacity;
  size_t copied = fits ? length : capacity - 1;
  memmove(dst, src, copied);
  dst[copied] = '\0';
  return fits;
}

bool Append(char* dst, size_t capacity, const char* src) {
  size_t used = BoundedLength(dst, capacity);
  if (used >= capacity) {
    // A text already unterminated is cut, so the caller still holds a text.
    if (capacity > 0) dst[capacity - 1] = '\0';
    return false;
  }
  return Copy(dst + used, capacity - used, src);
}

bool FormatV(char* dst, size_t capacity, const char* format, va_list args) {
  if (capacity == 0) return false;
  FormatSink sink{dst, capacity};
  va_list own;
  va_copy(own, args);
  const bool known = FormatInto(sink, format, own);
  va_end(own);
  if (!known) {
    dst[0] = '\0';
    return false;
  }
  dst[sink.length < capacity ? sink.length : capacity - 1] = '\0';
  return sink.length < capacity;
}

bool Format(char* dst, size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  bool fits = FormatV(dst, capacity, format, args);
  va_end(args);
  return fits;
}

size_t BoundedLength(const char* src, size_t capacity) {
  const void* end = memchr(src, '\0', capacity);
  return end ? static_cast<const char*>(end) - src : capacity;
}

}  // namespace text

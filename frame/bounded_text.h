// Bounded writes into fixed character buffers. Each helper always leaves a
// terminated text (when the capacity is not 0) and reports whether the whole
// text fitted; a caller that must not use a cut text refuses it. Only
// standard headers: this builds natively too.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace text {

// Copies src (null counts as "") into dst of capacity bytes.
bool Copy(char* dst, size_t capacity, const char* src);
// Appends src to the text already in dst.
bool Append(char* dst, size_t capacity, const char* src);
// printf-style formatting into dst; the result is cut to fit. The modules'
// own formatter, not the run-time's printf: conversions d i u x X s c and %,
// the flags - and 0, a width and a precision (digits or *) and the length l.
// A format with any other conversion gives "" and false.
bool Format(char* dst, size_t capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
bool FormatV(char* dst, size_t capacity, const char* format, va_list args);

// Length of a text that may not be terminated within capacity bytes.
size_t BoundedLength(const char* src, size_t capacity);

template <size_t N>
bool Copy(char (&dst)[N], const char* src) {
  return Copy(dst, N, src);
}
template <size_t N>
bool Append(char (&dst)[N], const char* src) {
  return Append(dst, N, src);
}

}  // namespace text

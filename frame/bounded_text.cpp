#include "frame/bounded_text.h"

#include <cstdio>
#include <cstring>

#include "frame/banned_calls.h"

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
  int needed = vsnprintf(dst, capacity, format, args);
  if (needed < 0) {
    dst[0] = '\0';
    return false;
  }
  dst[capacity - 1] = '\0';
  return static_cast<size_t>(needed) < capacity;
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

const char* AfterLastBackslash(const char* path) {
  const char* last = strrchr(path, '\\');
  return last ? last + 1 : path;
}

}  // namespace text

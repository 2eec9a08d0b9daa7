// What the fuzz targets share: an input read as small numbers and texts
// (parts up to the next zero byte, so seed files stay readable), buffers of
// exactly the size a call is given (AddressSanitizer sees every byte past
// them) or followed by guard bytes, and the check that stops a run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

inline void Require(bool property) {
  if (!property) abort();
}

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}

  bool empty() const { return at_ == end_; }
  // The next byte; 0 once the input is used up.
  uint8_t Byte() { return empty() ? 0 : *at_++; }
  // A number from 0 to limit - 1 from the next two bytes.
  size_t Below(size_t limit) {
    size_t value = Byte();
    value = value << 8 | Byte();
    return limit == 0 ? 0 : value % limit;
  }
  uint32_t Word() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
    return value;
  }
  // The bytes up to the next zero byte, which is consumed.
  std::string Text() {
    const uint8_t* stop = static_cast<const uint8_t*>(memchr(at_, 0, end_ - at_));
    std::string text(reinterpret_cast<const char*>(at_), (stop ? stop : end_) - at_);
    at_ = stop ? stop + 1 : end_;
    return text;
  }
  // The next count bytes, fewer when the input ends first.
  std::string Bytes(size_t count) {
    count = std::min<size_t>(count, end_ - at_);
    std::string bytes(reinterpret_cast<const char*>(at_), count);
    at_ += count;
    return bytes;
  }
  // Every byte that is left, zero bytes included.
  std::string Rest() {
    std::string rest(reinterpret_cast<const char*>(at_), end_ - at_);
    at_ = end_;
    return rest;
  }

 private:
  const uint8_t* at_;
  const uint8_t* end_;
};

inline constexpr size_t kGuardSize = 16;
inline constexpr unsigned char kGuardByte = 0xA5;

// capacity bytes for a call, followed by guard bytes that must stay as they
// are; the whole block is a heap block of its own.
class GuardedFuzzBuffer {
 public:
  explicit GuardedFuzzBuffer(size_t capacity, const std::string& contents = "")
      : capacity_(capacity), bytes_(capacity + kGuardSize, static_cast<char>(kGuardByte)) {
    memcpy(bytes_.data(), contents.data(), std::min(contents.size(), capacity));
    if (contents.size() < capacity) bytes_[contents.size()] = '\0';
  }
  char* data() { return bytes_.data(); }
  size_t capacity() const { return capacity_; }
  bool GuardsIntact() const {
    for (size_t i = capacity_; i < bytes_.size(); ++i) {
      if (static_cast<unsigned char>(bytes_[i]) != kGuardByte) return false;
    }
    return true;
  }
  bool Terminated() const { return memchr(bytes_.data(), 0, capacity_) != nullptr; }
  std::string Text() const { return std::string(bytes_.data()); }

 private:
  size_t capacity_;
  std::vector<char> bytes_;
};

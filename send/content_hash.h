// The content hash of the edit check: 64-bit XXH3 of the xxHash package
// (its header, taken from the package at build time and inlined), over a
// file's bytes in pieces. It runs on the host's UI thread over the whole OCR
// output, at memory speed: processors with SSE2 get the hash's vector form,
// the others its plain one; both give the same value. Only standard headers
// and the package's: this builds natively too.
#pragma once

#include <cstddef>
#include <cstdint>

class ContentHash {
 public:
  ContentHash();
  ContentHash(const ContentHash&) = delete;
  ContentHash& operator=(const ContentHash&) = delete;

  void Update(const void* bytes, size_t size);
  uint64_t Digest() const;

  // The room of the hash's state, which the package's forms fill.
  static constexpr size_t kStateSize = 640;
  struct Forms {
    void (*reset)(void* state);
    void (*update)(void* state, const void* bytes, size_t size);
    uint64_t (*digest)(const void* state);
  };

 private:
  const Forms* forms_;
  alignas(64) unsigned char state_[kStateSize];
};

// The forms of the hash, each compiled for its own instruction set.
extern const ContentHash::Forms kPlainContentHash;
extern const ContentHash::Forms kVectorContentHash;
// Whether this processor runs the vector form.
bool ProcessorHasVectorHash();

// The content hash of the edit check: 64-bit XXH3 of the xxHash package
// (its header, taken from the package at build time and inlined), over a
// file's bytes in pieces. It runs on the host's UI thread over the whole OCR
// output, at memory speed: processors with AVX2 get the hash's AVX2 form,
// those with SSE2 its SSE2 form, the others its plain one; all give the same
// value. Only standard headers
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
extern const ContentHash::Forms kVectorContentHash;  // SSE2
extern const ContentHash::Forms kAvx2ContentHash;
// Whether this processor runs the SSE2 form.
bool ProcessorHasVectorHash();
// Whether this processor runs the AVX2 form, and the system keeps its
// registers across thread switches.
bool ProcessorHasAvx2Hash();

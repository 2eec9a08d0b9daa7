// fuzz-sources: send/content_hash.cpp send/content_hash_vector.cpp send/content_hash_avx2.cpp@-mavx2
//
// Asserts: the edit check's content hash of a text fed in pieces of any
// sizes, in every form (plain, SSE2 and, where the processor has it, AVX2),
// is the xxHash package's one-shot XXH3 of the whole text: the hash of a
// file read piece by piece does not depend on where the pieces end, nor on
// the processor.
// The package's own one-shot hash, inlined as the modules inline theirs.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <vector>

#include "send/content_hash.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

uint64_t InPieces(const ContentHash::Forms& forms, const std::vector<uint8_t>& bytes,
                  const std::vector<size_t>& cuts) {
  alignas(64) unsigned char state[ContentHash::kStateSize];
  forms.reset(state);
  size_t at = 0;
  for (size_t cut : cuts) {
    const size_t length = std::min(cut, bytes.size() - at);
    forms.update(state, bytes.data() + at, length);
    at += length;
  }
  forms.update(state, bytes.data() + at, bytes.size() - at);
  return forms.digest(state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  std::vector<size_t> cuts;
  for (size_t count = input.Below(8); count > 0; --count) cuts.push_back(input.Below(1024));
  const std::string text = input.Text();
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  const uint64_t whole = XXH3_64bits(bytes.data(), bytes.size());
  Require(InPieces(kPlainContentHash, bytes, cuts) == whole);
  Require(InPieces(kVectorContentHash, bytes, cuts) == whole);
  if (ProcessorHasAvx2Hash()) Require(InPieces(kAvx2ContentHash, bytes, cuts) == whole);
  ContentHash hash;
  hash.Update(bytes.data(), bytes.size());
  Require(hash.Digest() == whole);
  return 0;
}

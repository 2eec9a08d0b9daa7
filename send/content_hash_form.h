// One form of the content hash: included once by each of the two sources
// that compile it for their instruction set (content_hash.cpp and
// content_hash_vector.cpp), with the package's functions inlined into each.
#pragma once

#define XXH_INLINE_ALL
#define XXH_NO_STDLIB
#include <xxhash.h>

#include "send/content_hash.h"

// Internal to each source that includes it: the two forms must never be
// merged into one by the link.
namespace content_hash_form {
namespace {

static_assert(sizeof(XXH3_state_t) <= ContentHash::kStateSize);
static_assert(alignof(XXH3_state_t) <= 64);

XXH3_state_t* State(void* state) { return static_cast<XXH3_state_t*>(state); }

constexpr ContentHash::Forms kForms{
    [](void* state) { XXH3_64bits_reset(State(state)); },
    [](void* state, const void* bytes, size_t size) {
      XXH3_64bits_update(State(state), bytes, size);
    },
    [](const void* state) -> uint64_t {
      return XXH3_64bits_digest(static_cast<const XXH3_state_t*>(state));
    },
};

}  // namespace
}  // namespace content_hash_form

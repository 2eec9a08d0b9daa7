#include "send/content_hash.h"

// The plain form: no vector instructions, whatever the target has.
#define XXH_VECTOR 0
#include "send/content_hash_form.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

const ContentHash::Forms kPlainContentHash = content_hash_form::kForms;

bool ProcessorHasVectorHash() {
#if defined(__x86_64__)
  return true;
#elif defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE2) != 0;
#else
  return false;
#endif
}

namespace {

// Chosen once, when the module loads.
const ContentHash::Forms* const kChosenForms =
    ProcessorHasVectorHash() ? &kVectorContentHash : &kPlainContentHash;

}  // namespace

ContentHash::ContentHash() : forms_(kChosenForms) { forms_->reset(state_); }

void ContentHash::Update(const void* bytes, size_t size) { forms_->update(state_, bytes, size); }

uint64_t ContentHash::Digest() const { return forms_->digest(state_); }

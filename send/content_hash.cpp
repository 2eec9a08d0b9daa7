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

bool ProcessorHasAvx2Hash() {
#if defined(__i386__) || defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) return false;
  // The system saves the SSE and AVX halves of the registers (XCR0 bits 1
  // and 2); xgetbv by its bytes, so that no source needs -mxsave.
  unsigned low = 0, high = 0;
  __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 0x6) != 0x6) return false;
  return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & bit_AVX2) != 0;
#else
  return false;
#endif
}

namespace {

// Chosen once, when the module loads.
const ContentHash::Forms* const kChosenForms = ProcessorHasAvx2Hash()     ? &kAvx2ContentHash
                                               : ProcessorHasVectorHash() ? &kVectorContentHash
                                                                          : &kPlainContentHash;

}  // namespace

ContentHash::ContentHash() : forms_(kChosenForms) { forms_->reset(state_); }

void ContentHash::Update(const void* bytes, size_t size) { forms_->update(state_, bytes, size); }

uint64_t ContentHash::Digest() const { return forms_->digest(state_); }

// The content hash compiled for SSE2 (the build gives this source -msse2),
// run only where the processor has it.
#define XXH_VECTOR 1
#include "send/content_hash_form.h"

const ContentHash::Forms kVectorContentHash = content_hash_form::kForms;

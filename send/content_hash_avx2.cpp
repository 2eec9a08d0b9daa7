// The content hash compiled for AVX2 (the build gives this source -mavx2),
// run only where the processor and the system have it.
#define XXH_VECTOR 2
#include "send/content_hash_form.h"

const ContentHash::Forms kAvx2ContentHash = content_hash_form::kForms;

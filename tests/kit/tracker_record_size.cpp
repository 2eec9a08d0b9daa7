// Apart from the tests' other sources, whose names of the host's numbers
// would meet the module's own here.
#include "ocrrelay/temp_file_tracker.h"

namespace bothlinks {

size_t TrackerRecordSize() { return sizeof(TempFileRecord); }

}  // namespace bothlinks

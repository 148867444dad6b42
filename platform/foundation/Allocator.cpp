#include "platform/foundation/Allocator.h"

#include <malloc.h>

namespace platform {

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Blocks up to 64 MiB come from the heap, and up to 256 MiB of free heap top is kept.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

}  // namespace platform

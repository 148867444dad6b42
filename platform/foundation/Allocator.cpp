#include "platform/foundation/Allocator.h"

#include <malloc.h>

namespace platform {

// The sanitizers bring their own allocators; GCC names them with __SANITIZE_*__, clang
// answers __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FL_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define FL_OWN_ALLOCATOR 1
#endif
#endif

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__) && !defined(FL_OWN_ALLOCATOR)
    // Blocks up to 64 MiB come from the heap, and up to 256 MiB of free heap top is kept.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

}  // namespace platform

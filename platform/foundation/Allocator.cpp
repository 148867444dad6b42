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
    // Blocks below 1 MiB (the charts' series) come from the heap, and 16 MiB of free heap
    // top is kept for them. Larger blocks (pictures, window surfaces) are mapped and go back
    // to the system when freed, and the heap gives back what lies free beyond that: a long
    // use does not keep the memory of its largest moment. Four arenas at most, so that the
    // threads' freed blocks are reused rather than spread over an arena each.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_ARENA_MAX, 4);
#endif
}

}  // namespace platform

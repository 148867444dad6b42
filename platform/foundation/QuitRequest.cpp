#include "platform/foundation/QuitRequest.h"

#include <atomic>

namespace platform {

namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void QuitRequest::note() {
    requested.store(true, std::memory_order_relaxed);
}

bool QuitRequest::pending() {
    return requested.load(std::memory_order_relaxed);
}

void QuitRequest::clear() {
    requested.store(false, std::memory_order_relaxed);
}

}  // namespace platform

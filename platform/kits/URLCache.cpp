/*
 * Keeps responses by address in entries_, their store order in order_ and their total bytes in
 * usage_, which must change together; a lookup leaves the order alone.
 */
#include "platform/kits/URLCache.h"

#include <algorithm>

namespace platform {

std::shared_ptr<CachedURLResponse> URLCache::cachedResponseForRequest(const URLRequest& r) {
    auto it = entries_.find(r.url);
    return it == entries_.end() ? nullptr : it->second;
}

void URLCache::storeCachedResponse(const CachedURLResponse& response, const URLRequest& r) {
    // Too big to fit even alone; evicting for it would empty the cache in vain.
    if (response.data.size() > capacity_) return;
    if (auto it = entries_.find(r.url); it != entries_.end()) {
        usage_ -= it->second->data.size();
        entries_.erase(it);
        order_.remove(r.url);
    }
    // With capacity 100 and usage 90, storing 30 drops a 25-byte front entry: 65 + 30 fits.
    while (usage_ + response.data.size() > capacity_ && !order_.empty()) {
        auto old = entries_.find(order_.front());
        if (old != entries_.end()) {
            usage_ -= old->second->data.size();
            entries_.erase(old);
        }
        order_.pop_front();
    }
    entries_[r.url] = std::make_shared<CachedURLResponse>(response);
    order_.push_back(r.url);
    usage_ += response.data.size();
}

}  // namespace platform

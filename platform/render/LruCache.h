// LruCache: a map of at most N entries by text key that lets go of the entry used least
// lately when a new one comes in. The text drawing and measuring keep their layouts and sizes
// in it: a screen that keeps showing new texts (a chat flood) then drops one old layout per new
// one, instead of dropping them all at once and laying out everything on screen again in one
// frame. One per thread (no locking).
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace platform {

template <typename Value>
class LruCache {
  public:
    explicit LruCache(size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

    // The entry of the key, now the latest used, or null.
    Value* find(std::string_view key) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->second;
    }

    // Keeps a value under a key that is not kept yet, letting go of the least used entry when
    // full; the value stays valid until that entry goes.
    Value& insert(std::string key, Value value) {
        if (index_.size() >= capacity_) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
        order_.emplace_front(std::move(key), std::move(value));
        index_.emplace(order_.front().first, order_.begin());
        return order_.front().second;
    }

    size_t size() const { return index_.size(); }

  private:
    using Entry = std::pair<std::string, Value>;
    size_t capacity_;
    std::list<Entry> order_;  // latest used first
    // By the key held in the entry (list nodes stay where they are).
    std::unordered_map<std::string_view, typename std::list<Entry>::iterator> index_;
};

}  // namespace platform

// LruCache: a map of at most N entries by text key, and of at most a given weight (bytes kept,
// as the caller counts them), that lets go of the entries used least lately when a new one
// comes in. The text drawing and measuring keep their layouts and sizes in it: a screen that
// keeps showing new texts (a chat flood) then drops one old layout per new one, instead of
// dropping them all at once and laying out everything on screen again in one frame; and a
// field that grows by one character a keystroke keeps a few of its long texts, not hundreds.
// One per thread (no locking).
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace platform {

template <typename Value>
class LruCache {
  public:
    explicit LruCache(size_t capacity, size_t budget = SIZE_MAX)
        : capacity_(capacity > 0 ? capacity : 1), budget_(budget) {}

    // The entry of the key, now the latest used, or null.
    Value* find(std::string_view key) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->value;
    }

    // Keeps a value under a key that is not kept yet, letting go of the least used entries
    // while the cache is full or would weigh more than its budget. An entry weighs its key's
    // length plus `weight`. The new value stays valid until its entry goes (an entry heavier
    // than the whole budget goes with the next insert).
    Value& insert(std::string key, Value value, size_t weight = 0) {
        const size_t w = key.size() + weight;
        while (!order_.empty() && (index_.size() >= capacity_ || weight_ + w > budget_)) {
            weight_ -= order_.back().weight;
            index_.erase(order_.back().key);
            order_.pop_back();
        }
        order_.push_front(Entry{std::move(key), std::move(value), w});
        index_.emplace(order_.front().key, order_.begin());
        weight_ += w;
        return order_.front().value;
    }

    size_t size() const { return index_.size(); }
    // What the entries kept weigh together.
    size_t weight() const { return weight_; }

  private:
    struct Entry {
        std::string key;
        Value value;
        size_t weight;
    };
    size_t capacity_;
    size_t budget_;
    size_t weight_ = 0;
    std::list<Entry> order_;  // latest used first
    // By the key held in the entry (list nodes stay where they are).
    std::unordered_map<std::string_view, typename std::list<Entry>::iterator> index_;
};

}  // namespace platform

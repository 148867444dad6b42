#include "core/net/ReceiveBuffer.h"

#include <algorithm>
#include <cstring>

ReceiveBuffer::ReceiveBuffer(size_t capacity) {
    storage_.reserve(capacity);
}

void ReceiveBuffer::append(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return;
    if (head_ == storage_.size()) {
        storage_.clear();
        head_ = 0;
    } else if (head_ > 0 && head_ * 2 >= storage_.size()) {
        // Every byte moved here was preceded by at least as many consumed ones.
        const size_t live = storage_.size() - head_;
        if (live > 0) std::memmove(storage_.data(), storage_.data() + head_, live);
        storage_.resize(live);
        head_ = 0;
    }
    storage_.insert(storage_.end(), bytes.begin(), bytes.end());
}

void ReceiveBuffer::clear() {
    // The bytes themselves go at the next append (see the header).
    head_ = storage_.size();
}

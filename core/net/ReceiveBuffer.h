// A link's receive buffer: bytes are appended at the back as reads arrive and
// packets are cut from the front. Cutting only moves a read position, and the
// unread bytes are moved to the front only when at least half of the storage
// has been consumed, so a read holding many packets costs O(bytes), not
// O(packets x bytes). Bytes stay where they are until the next append, even
// once consumed or cleared: a packet cut as a view of them (Utils::cutPacket)
// is readable up to then. Used by the packet codec on the main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class ReceiveBuffer {
  public:
    explicit ReceiveBuffer(size_t capacity = 10);

    void append(std::span<const uint8_t> bytes);
    void append(const uint8_t* bytes, size_t count) { append({bytes, count}); }

    // The unread bytes, valid until the next append.
    [[nodiscard]] std::span<const uint8_t> bytes() const {
        return {storage_.data() + head_, storage_.size() - head_};
    }
    [[nodiscard]] size_t size() const { return storage_.size() - head_; }
    [[nodiscard]] bool empty() const { return size() == 0; }

    // Drops `count` bytes from the front (at most size()).
    void consume(size_t count) { head_ += count < size() ? count : size(); }
    // Drops every unread byte.
    void clear();

  private:
    std::vector<uint8_t> storage_;
    size_t head_ = 0;
};

// Byte buffers of the transports: CProBuffer (one allocation with head and
// tail room) and CProSendPool (the TCP transport's queue of outgoing blocks,
// written from the front). Owned by one transport, used under its state mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>

#include "liveaudio/transport/ProCopyDisabled.h"

class CProBuffer : public CProCopyDisabled {
  public:
    ~CProBuffer() override { Free(); }

    // Frees the old storage and allocates headRoom + size + tailRoom bytes;
    // the rooms are zero-filled. False for size 0 or when allocation fails.
    [[nodiscard]] bool Resize(size_t size, size_t headRoom = 0, size_t tailRoom = 0);
    void Free();
    uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

  private:
    uint8_t* m_storage = nullptr;
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_headRoom = 0;
    size_t m_tailRoom = 0;
};

class CProSendPool : public CProCopyDisabled {
  public:
    ~CProSendPool() override { Clear(); }

    // Copies the bytes into a new block at the end.
    [[nodiscard]] bool Fill(const void* buf, size_t size);
    // The unsent part of the first block (null, 0 when empty or all sent).
    const uint8_t* PreSend(size_t& size) const;
    // Advances the send position when it stays inside the first block.
    void Flush(size_t size);
    bool IsFrontSent() const;
    void PopFront();
    void Clear();
    bool Empty() const { return m_blocks.empty(); }

  private:
    std::list<CProBuffer*> m_blocks;
    size_t m_sent = 0;  // bytes of the first block already sent
};

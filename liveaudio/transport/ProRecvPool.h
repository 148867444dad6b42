// Receive ring of a transport: bytes are read from the socket into its largest
// contiguous free region and inspected and consumed in place by the observer
// (peek, then flush). No lock of its own: the transport fills it under its
// state mutex on the reactor thread, the observer reads it inside OnRecv on
// the same thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "liveaudio/transport/ProBuffer.h"
#include "liveaudio/transport/ProTransport.h"

class CProRecvPool : public IProRecvPool, public CProCopyDisabled {
  public:
    [[nodiscard]] bool Create(size_t size);
    void Destroy();
    // Where the next read goes and how many bytes fit there (0 when full).
    uint8_t* ContinuousIdleBuf(size_t& size) const;
    // Commits n bytes just written at the idle region.
    void Fill(size_t n);
    size_t GetFreeSize() const { return m_free; }

    size_t PeekDataSize() const override { return m_held; }
    void PeekData(void* buf, size_t size) const override;
    void Flush(size_t size) override;

  private:
    CProBuffer m_storage;
    uint8_t* m_begin = nullptr;
    uint8_t* m_end = nullptr;
    uint8_t* m_read = nullptr;  // null while empty
    size_t m_held = 0;
    uint8_t* m_write = nullptr;  // null while full
    size_t m_free = 0;
};

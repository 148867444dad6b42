// CSmartBuffer: a fixed-capacity byte ring. The codec layer keeps its PCM input
// in one, the live client its capture and mix rings, the playout buffer its 5 s
// of audio. It does not lock: its users lock around it (the live client's mutex).
#pragma once

#include <cstdint>

class CSmartBuffer {
  public:
    // Allocates the whole storage now; a capacity of 0 gives a ring that takes nothing.
    explicit CSmartBuffer(uint32_t capacity);
    virtual ~CSmartBuffer();
    CSmartBuffer(const CSmartBuffer&) = delete;
    CSmartBuffer& operator=(const CSmartBuffer&) = delete;

    // All or nothing: fails for a null source, zero bytes or too little free room.
    [[nodiscard]] bool Write(const void* source, uint32_t bytes);
    // All or nothing: fails for a null destination, zero bytes or fewer bytes held.
    [[nodiscard]] bool Read(void* destination, uint32_t bytes);

    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetDataSize() const { return m_dataSize; }
    uint32_t GetFreeSize() const { return m_capacity - m_dataSize; }
    // Forgets the content.
    void Clear();

  private:
    uint8_t* m_storage;
    uint32_t m_capacity;
    uint32_t m_readPos = 0;
    uint32_t m_dataSize = 0;
    uint32_t m_writePos = 0;
};

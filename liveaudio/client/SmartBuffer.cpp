/*
 * Moves bytes through one heap array used as a ring. Equal positions can mean full or empty, so
 * m_dataSize is kept separately to tell the two apart.
 */
#include "liveaudio/client/SmartBuffer.h"

#include <cstring>

CSmartBuffer::CSmartBuffer(uint32_t capacity)
    : m_storage(capacity > 0 ? new uint8_t[capacity] : nullptr), m_capacity(capacity) {}

CSmartBuffer::~CSmartBuffer() {
    delete[] m_storage;
}

bool CSmartBuffer::Write(const void* source, uint32_t bytes) {
    // m_dataSize never exceeds m_capacity, so the subtraction cannot wrap. A capacity of 0 is
    // refused here, before the modulo below would divide by it.
    if (source == nullptr || bytes == 0 || bytes > m_capacity - m_dataSize) {
        return false;
    }
    const auto* src = static_cast<const uint8_t*>(source);
    // With capacity 10, position 6 and 8 bytes, 4 go up to the end and 4 to the start.
    const uint32_t first = bytes < m_capacity - m_writePos ? bytes : m_capacity - m_writePos;
    std::memcpy(m_storage + m_writePos, src, first);
    std::memcpy(m_storage, src + first, bytes - first);
    m_writePos = (m_writePos + bytes) % m_capacity;
    m_dataSize += bytes;
    return true;
}

bool CSmartBuffer::Read(void* destination, uint32_t bytes) {
    if (destination == nullptr || bytes == 0 || bytes > m_dataSize) {
        return false;
    }
    auto* dst = static_cast<uint8_t*>(destination);
    const uint32_t first = bytes < m_capacity - m_readPos ? bytes : m_capacity - m_readPos;
    std::memcpy(dst, m_storage + m_readPos, first);
    std::memcpy(dst + first, m_storage, bytes - first);
    m_readPos = (m_readPos + bytes) % m_capacity;
    m_dataSize -= bytes;
    return true;
}

void CSmartBuffer::Clear() {
    m_readPos = 0;
    m_writePos = 0;
    m_dataSize = 0;
}

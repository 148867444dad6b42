/*
 * Manages a byte ring over one buffer, where m_held + m_free equals the buffer size. A writer asks
 * ContinuousIdleBuf for space, writes there and commits with Fill; a reader copies with PeekData
 * and consumes with Flush. Requests that are too large are ignored whole, not cut down.
 */
#include "liveaudio/transport/ProRecvPool.h"

#include <algorithm>
#include <cstring>

bool CProRecvPool::Create(size_t size) {
    if (!m_storage.Resize(size)) {
        return false;
    }
    m_begin = m_storage.Data();
    m_end = m_begin + size;
    m_read = nullptr;
    m_held = 0;
    m_write = m_begin;
    m_free = size;
    return true;
}

void CProRecvPool::Destroy() {
    m_storage.Free();
    m_begin = m_end = m_read = m_write = nullptr;
    m_held = 0;
    m_free = 0;
}

uint8_t* CProRecvPool::ContinuousIdleBuf(size_t& size) const {
    if (m_write == nullptr) {
        size = 0;
        return nullptr;
    }
    // Offers only the run up to the buffer's end: with size 100, reading at 20 and writing at 90,
    // 30 bytes are free but 10 are offered.
    size = std::min(static_cast<size_t>(m_end - m_write), m_free);
    return m_write;
}

void CProRecvPool::Fill(size_t n) {
    size_t idle = 0;
    ContinuousIdleBuf(idle);
    if (n == 0 || n > idle) {
        return;
    }
    if (m_held == 0) {
        m_read = m_write;
    }
    m_held += n;
    // Tested before advancing, because a full ring's write position would coincide with the read
    // position.
    if (n == m_free) {
        m_write = nullptr;
    } else {
        m_write += n;
        if (m_write == m_end) {
            m_write = m_begin;
        }
    }
    m_free -= n;
}

void CProRecvPool::PeekData(void* buf, size_t size) const {
    if (buf == nullptr || size == 0 || size > m_held) {
        return;
    }
    // The copy may take two parts: 90 bytes from offset 20 of 100 are 80 up to the end, then 10
    // from the start.
    const size_t first = std::min(size, static_cast<size_t>(m_end - m_read));
    memcpy(buf, m_read, first);
    if (first < size) {
        memcpy(static_cast<uint8_t*>(buf) + first, m_begin, size - first);
    }
}

void CProRecvPool::Flush(size_t size) {
    if (size == 0 || size > m_held) {
        return;
    }
    if (m_write == nullptr) {
        // In a full ring the freed space begins at the oldest byte, so this must happen before
        // m_read moves.
        m_write = m_read;
    }
    m_free += size;
    if (size == m_held) {
        m_read = nullptr;
        // Starting over at the beginning makes the whole buffer one contiguous run for the next
        // read.
        m_write = m_begin;
        m_free = m_end - m_begin;
        m_held = 0;
        return;
    }
    m_read += size;
    if (m_read >= m_end) {
        m_read = m_begin + (m_read - m_end);
    }
    m_held -= size;
}

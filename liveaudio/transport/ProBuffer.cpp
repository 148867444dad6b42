/*
 * Resize lays out one allocation as head room, payload and tail room, and the send pool queues
 * such blocks while m_sent tracks progress through the first. The send cycle is PreSend, Flush
 * with the bytes written, then PopFront once IsFrontSent holds. PreSend stays null on a finished
 * block until it is popped, even if more blocks are queued.
 */
#include "liveaudio/transport/ProBuffer.h"

#include <cstring>
#include <new>

bool CProBuffer::Resize(size_t size, size_t headRoom, size_t tailRoom) {
    if (size == 0) {
        return false;
    }
    Free();
    // Resize(100, 4, 2) allocates 106 bytes with Data() at offset 4; the 100 payload bytes stay
    // uninitialised.
    m_storage = new (std::nothrow) uint8_t[headRoom + size + tailRoom];
    if (m_storage == nullptr) {
        return false;
    }
    memset(m_storage, 0, headRoom);
    memset(m_storage + headRoom + size, 0, tailRoom);
    m_data = m_storage + headRoom;
    m_size = size;
    m_headRoom = headRoom;
    m_tailRoom = tailRoom;
    return true;
}

void CProBuffer::Free() {
    delete[] m_storage;
    m_storage = nullptr;
    m_data = nullptr;
    m_size = 0;
    m_headRoom = 0;
    m_tailRoom = 0;
}

bool CProSendPool::Fill(const void* buf, size_t size) {
    auto* block = new CProBuffer;
    if (!block->Resize(size)) {
        delete block;
        return false;
    }
    memcpy(block->Data(), buf, size);
    m_blocks.push_back(block);
    if (m_blocks.size() == 1) {
        m_sent = 0;
    }
    return true;
}

const uint8_t* CProSendPool::PreSend(size_t& size) const {
    if (m_blocks.empty() || m_sent >= m_blocks.front()->Size()) {
        size = 0;
        return nullptr;
    }
    // With a 1000-byte block and 400 bytes sent, this gives 600 bytes from offset 400.
    size = m_blocks.front()->Size() - m_sent;
    return m_blocks.front()->Data() + m_sent;
}

void CProSendPool::Flush(size_t size) {
    if (!m_blocks.empty() && m_sent + size <= m_blocks.front()->Size()) {
        m_sent += size;
    }
}

bool CProSendPool::IsFrontSent() const {
    return !m_blocks.empty() && m_sent == m_blocks.front()->Size();
}

void CProSendPool::PopFront() {
    if (m_blocks.empty()) {
        return;
    }
    delete m_blocks.front();
    m_blocks.pop_front();
    m_sent = 0;
}

void CProSendPool::Clear() {
    for (CProBuffer* block : m_blocks) {
        delete block;
    }
    m_blocks.clear();
    m_sent = 0;
}

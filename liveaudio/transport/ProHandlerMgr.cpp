/*
 * Keeps one handler and the union of its requested event bits for each socket. AddHandler takes a
 * reference only when it creates an entry; RemoveHandler passes that reference to the caller when
 * the last bit goes, and the destructor releases those still held.
 */
#include "liveaudio/transport/ProHandlerMgr.h"

CProHandlerMgr::~CProHandlerMgr() {
    for (auto& [sockId, entry] : m_entries) {
        entry.handler->Release();
    }
}

bool CProHandlerMgr::AddHandler(int sockId, CProEventHandler* handler, uint32_t mask) {
    if (sockId == -1 || handler == nullptr || mask == 0) {
        return false;
    }
    auto found = m_entries.find(sockId);
    if (found != m_entries.end()) {
        if (found->second.handler != handler) {
            return false;
        }
        // No second AddRef here: adding mask 2 and then 1 gives mask 3 with one reference.
        found->second.mask |= mask;
        return true;
    }
    handler->AddRef();
    m_entries[sockId] = Entry{handler, mask};
    return true;
}

bool CProHandlerMgr::RemoveHandler(int sockId, uint32_t mask, CProEventHandler** released) {
    *released = nullptr;
    auto found = m_entries.find(sockId);
    if (found == m_entries.end()) {
        return false;
    }
    // Removing 2 from mask 3 leaves 1 and the entry stays; removing 1 as well empties it.
    found->second.mask &= ~mask;
    if (found->second.mask == 0) {
        *released = found->second.handler;
        m_entries.erase(found);
    }
    return true;
}

int CProHandlerMgr::GetMaxSockId() const {
    return m_entries.empty() ? -1 : m_entries.rbegin()->first;
}

CProHandlerMgr::Entry CProHandlerMgr::FindHandler(int sockId) const {
    auto found = m_entries.find(sockId);
    return found == m_entries.end() ? Entry{} : found->second;
}

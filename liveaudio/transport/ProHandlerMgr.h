// Socket -> {handler, mask} map of one reactor (ascending socket order). Holds
// one reference per registered handler. Used under the reactor's mutex.
#pragma once

#include <cstdint>
#include <map>

#include "liveaudio/transport/ProEventHandler.h"

class CProHandlerMgr : public CProCopyDisabled {
  public:
    struct Entry {
        CProEventHandler* handler = nullptr;
        uint32_t mask = 0;
    };

    ~CProHandlerMgr() override;

    // False for socket -1, null handler, mask 0, or a socket registered with
    // another handler; otherwise ORs the mask in.
    [[nodiscard]] bool AddHandler(int sockId, CProEventHandler* handler, uint32_t mask);
    // Clears the bits; when none is left the entry is erased and its handler
    // returned in *released for the caller to release outside its lock.
    // False when the socket is absent.
    bool RemoveHandler(int sockId, uint32_t mask, CProEventHandler** released);
    int GetMaxSockId() const;
    size_t GetHandlerCount() const { return m_entries.size(); }
    Entry FindHandler(int sockId) const;
    const std::map<int, Entry>& Entries() const { return m_entries; }

  private:
    std::map<int, Entry> m_entries;
};

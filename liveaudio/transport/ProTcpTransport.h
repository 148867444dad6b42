// TCP transport: one connected socket as an event-driven byte pipe. Reads go
// into the receive ring on the socket's I/O reactor thread; one block at a time
// is copied into the send pool and written when the socket is writable. Reports
// to one IProTransportObserver. Made by ProCreateTcpTransport, ended by
// ProDeleteTransport (Fini, then release); the last release closes the socket.
// Lock order: callback mutex, state mutex, reactor and timer locks.
#pragma once

#include <netinet/in.h>

#include "liveaudio/transport/ProBuffer.h"
#include "liveaudio/transport/ProTransportBase.h"

inline constexpr size_t PRO_TCP_RECV_POOL_SIZE = 66560;

class CProTcpTransport : public CProTransportBase {
  public:
    CProTcpTransport() = default;

    // False for null observer or reactor, socket -1, a transport already set
    // up, or a failed allocation or registration (the socket stays with the
    // caller). recvPoolSize 0 means 66560. Makes the socket non-blocking.
    [[nodiscard]] bool Init(IProTransportObserver* observer, CProTpReactorTask* reactor, int sockId,
                            size_t recvPoolSize);

    int GetType() const override { return 1; }
    bool SendData(const void* buf, size_t size, const sockaddr_in* remoteAddr,
                  size_t remoteAddrLen) override;

    void OnInput(int sockId) override;
    void OnOutput(int sockId) override;

  protected:
    ~CProTcpTransport() override;

  private:
    CProSendPool m_sendPool;
};

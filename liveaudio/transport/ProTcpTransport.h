// TCP transport: one connected socket as an event-driven byte pipe. Reads go
// into the receive ring on the socket's I/O reactor thread; one block at a time
// is copied into the send pool and written when the socket is writable. Reports
// to one IProTransportObserver. Made by ProCreateTcpTransport, ended by
// ProDeleteTransport (Fini, then release); the last release closes the socket.
// Lock order: callback mutex, state mutex, reactor and timer locks.
#pragma once

#include <netinet/in.h>

#include "liveaudio/transport/ProBuffer.h"
#include "liveaudio/transport/ProEventHandler.h"
#include "liveaudio/transport/ProRecvPool.h"
#include "liveaudio/transport/ProTransport.h"

class CProTpReactorTask;

inline constexpr size_t PRO_TCP_RECV_POOL_SIZE = 66560;

class CProTcpTransport : public IProTransport, public CProEventHandler {
  public:
    CProTcpTransport() = default;

    // False for null observer or reactor, socket -1, a transport already set
    // up, or a failed allocation or registration (the socket stays with the
    // caller). recvPoolSize 0 means 66560. Makes the socket non-blocking.
    [[nodiscard]] bool Init(IProTransportObserver* observer, CProTpReactorTask* reactor, int sockId,
                            size_t recvPoolSize);
    // Cancels the heartbeat, unregisters, forgets reactor and observer.
    void Fini();

    int GetType() const override { return 1; }
    int GetSockId() const override;
    const char* GetLocalIp(char* text) const override;
    uint16_t GetLocalPort() const override;
    const char* GetRemoteIp(char* text) const override;
    uint16_t GetRemotePort() const override;
    IProRecvPool* GetRecvPool() override { return &m_recvPool; }
    bool SendData(const void* buf, size_t size, const sockaddr_in* remoteAddr,
                  size_t remoteAddrLen) override;
    void RequestOnSend() override;
    void SuspendRecv() override;
    void ResumeRecv() override;
    void StartHeartbeat(uint32_t seconds) override;
    void StopHeartbeat() override;

    void OnInput(int sockId) override;
    void OnOutput(int sockId) override;
    void OnTimer(uint32_t timerId) override;

  protected:
    ~CProTcpTransport() override;

  private:
    void UnregisterWriteLocked();
    // Fini's work under the mutex: returns the observer's reference to release (null
    // when detached already).
    IProTransportObserver* DetachLocked();

    int m_sockId = -1;
    sockaddr_in m_localAddr{};
    sockaddr_in m_remoteAddr{};
    IProTransportObserver* m_observer = nullptr;
    CProTpReactorTask* m_reactor = nullptr;
    bool m_sendPending = false;
    bool m_writeUnregistered = true;
    bool m_onSendRequested = false;
    CProRecvPool m_recvPool;
    CProSendPool m_sendPool;
    uint32_t m_heartbeatTimerId = 0;
    mutable CProThreadMutex m_mutex;
    bool m_open = true;  // guarded by the callback mutex
    CProThreadMutex m_callbackMutex;
};

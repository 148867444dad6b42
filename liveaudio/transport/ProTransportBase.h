// What the TCP, UDP and multicast transports share: the socket and its two
// addresses, the observer and reactor they are attached to, the receive ring,
// the write registration behind SendData and RequestOnSend, the heartbeat, the
// getters and the detach of Fini. Subclasses open the socket (Init) and move the
// bytes (OnInput, OnOutput, SendData). Threads as ProTransport.h; lock order:
// callback mutex, state mutex, reactor and timer locks.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <optional>

#include "liveaudio/transport/ProEventHandler.h"
#include "liveaudio/transport/ProRecvPool.h"
#include "liveaudio/transport/ProThreadMutex.h"
#include "liveaudio/transport/ProTransport.h"

class CProTpReactorTask;

class CProTransportBase : public IProTransport, public CProEventHandler {
  public:
    // Cancels the heartbeat, unregisters, forgets reactor and observer (then
    // releases it). Any number of calls.
    virtual void Fini();

    int GetSockId() const override;
    const char* GetLocalIp(char* text) const override;
    uint16_t GetLocalPort() const override;
    const char* GetRemoteIp(char* text) const override;
    uint16_t GetRemotePort() const override;
    IProRecvPool* GetRecvPool() override { return &m_recvPool; }
    void RequestOnSend() override;
    void SuspendRecv() override;
    void ResumeRecv() override;
    void SetRecvLowWater(size_t bytes) override;
    void StartHeartbeat(uint32_t seconds) override;
    void StopHeartbeat() override;

    void OnTimer(uint32_t timerId) override;

  protected:
    CProTransportBase() = default;
    // Closes the socket and frees the ring; the subclass has detached already.
    ~CProTransportBase() override;

    // Fini's work under the state mutex: returns the observer's reference to
    // release (null when detached already).
    IProTransportObserver* DetachLocked();
    // Attached and registered for write (registers when not yet). State mutex
    // held.
    bool RegisterWriteLocked();
    void UnregisterWriteLocked();
    // After an OnSend: unregisters for write when nothing is pending or
    // requested. State mutex held.
    void UnregisterWriteWhenIdleLocked();
    // Attached, and sockId is our socket. State mutex held.
    bool IsAttachedLocked(int sockId) const;
    // Reads what the socket holds into the ring's free run: the byte count, 0
    // for an orderly close, or negative with error set; nullopt when the ring
    // is full (the data waits in the socket). from receives a datagram's
    // sender; null for a stream. State mutex held.
    std::optional<ssize_t> ReadToRingLocked(sockaddr_in* from, int& error);
    // Registers the socket for read and takes one reference on the observer.
    // State mutex held.
    bool AttachLocked(IProTransportObserver* observer, CProTpReactorTask* reactor);

    int m_sockId = -1;
    sockaddr_in m_localAddr{};
    sockaddr_in m_remoteAddr{};
    IProTransportObserver* m_observer = nullptr;
    CProTpReactorTask* m_reactor = nullptr;
    CProRecvPool m_recvPool;
    uint32_t m_heartbeatTimerId = 0;
    mutable CProThreadMutex m_mutex;
    bool m_sendPending = false;
    bool m_writeUnregistered = true;
    bool m_onSendRequested = false;
    bool m_open = true;  // guarded by the callback mutex
    CProThreadMutex m_callbackMutex;
};

// UDP and multicast transports: the datagram members of the transport family,
// same interface, observer, receive ring, heartbeat and locking as the TCP
// transport. Each datagram is read into the ring and reported with its sender;
// the observer consumes it inside OnRecv. SendData sends at once (the result of
// the send is not reported); OnSend follows on the next writable event.
#pragma once

#include <netinet/in.h>

#include "liveaudio/transport/ProEventHandler.h"
#include "liveaudio/transport/ProRecvPool.h"
#include "liveaudio/transport/ProTransport.h"

class CProTpReactorTask;

inline constexpr size_t PRO_UDP_RECV_POOL_SIZE = 66560;

class CProUdpTransport : public IProTransport, public CProEventHandler {
  public:
    CProUdpTransport() = default;

    // Address texts null or empty mean "0.0.0.0"; buffer sizes 0 mean 57344.
    [[nodiscard]] bool Init(IProTransportObserver* observer, CProTpReactorTask* reactor,
                            const char* localIp, uint16_t localPort, const char* remoteIp,
                            uint16_t remotePort, uint32_t recvBufSize, uint32_t sendBufSize);
    virtual void Fini();

    int GetType() const override { return 2; }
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
    ~CProUdpTransport() override;

    // Opens, configures and binds the socket into m_sockId (under m_mutex).
    bool OpenLocked(uint32_t localIp, uint16_t localPort, uint32_t recvBufSize,
                    uint32_t sendBufSize);
    // Registers for read and takes the observer (under m_mutex).
    bool AttachLocked(IProTransportObserver* observer, CProTpReactorTask* reactor);
    void FiniUdp();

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

// Joined to a group (224.0.0.0 to 239.255.255.255) on the local interface;
// time-to-live 32, loopback off; the default destination is the group.
class CProMcastTransport : public CProUdpTransport {
  public:
    [[nodiscard]] bool Init(IProTransportObserver* observer, CProTpReactorTask* reactor,
                            const char* groupIp, uint16_t port, uint32_t recvBufSize,
                            uint32_t sendBufSize, const char* localIp);
    // Leaves the group, then as the UDP transport.
    void Fini() override;
    int GetType() const override { return 3; }

  protected:
    ~CProMcastTransport() override;

  private:
    bool m_joined = false;
};

// UDP and multicast transports: the datagram members of the transport family,
// same interface, observer, receive ring, heartbeat and locking as the TCP
// transport. Each datagram is read into the ring and reported with its sender;
// the observer consumes it inside OnRecv. SendData sends at once (the result of
// the send is not reported); OnSend follows on the next writable event.
#pragma once

#include <netinet/in.h>

#include "liveaudio/transport/ProTransportBase.h"

inline constexpr size_t PRO_UDP_RECV_POOL_SIZE = 66560;

class CProUdpTransport : public CProTransportBase {
  public:
    CProUdpTransport() = default;

    // Address texts null or empty mean "0.0.0.0"; buffer sizes 0 mean 57344.
    [[nodiscard]] bool Init(IProTransportObserver* observer, CProTpReactorTask* reactor,
                            const char* localIp, uint16_t localPort, const char* remoteIp,
                            uint16_t remotePort, uint32_t recvBufSize, uint32_t sendBufSize);

    int GetType() const override { return 2; }
    bool SendData(const void* buf, size_t size, const sockaddr_in* remoteAddr,
                  size_t remoteAddrLen) override;

    void OnInput(int sockId) override;
    void OnOutput(int sockId) override;

  protected:
    ~CProUdpTransport() override;

    // Opens, configures and binds the socket into m_sockId (under m_mutex).
    bool OpenLocked(uint32_t localIp, uint16_t localPort, uint32_t recvBufSize,
                    uint32_t sendBufSize);
    // Closes the socket that OpenLocked opened and frees the ring (under m_mutex).
    void CloseLocked();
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

#include "liveaudio/transport/ProUdpTransport.h"

#include <arpa/inet.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "liveaudio/transport/ProReactor.h"
#include "liveaudio/transport/ProSocket.h"
#include "liveaudio/transport/ProTpReactorTask.h"

namespace {

uint32_t TextOrAny(const char* text) {
    return (text == nullptr || text[0] == '\0') ? INADDR_ANY : ProGetIpByName(text);
}

}  // namespace

CProUdpTransport::~CProUdpTransport() {
    FiniUdp();
    ProCloseSockId(m_sockId);
    m_recvPool.Destroy();
}

bool CProUdpTransport::OpenLocked(uint32_t localIp, uint16_t localPort, uint32_t recvBufSize,
                                  uint32_t sendBufSize) {
    if (localIp == PRO_NO_ADDRESS || !m_recvPool.Create(PRO_UDP_RECV_POOL_SIZE)) {
        return false;
    }
    const int sockId = ProSocket(AF_INET, SOCK_DGRAM, 0);
    if (sockId == -1) {
        m_recvPool.Destroy();
        return false;
    }
    const int on = 1;
    const int rcv = static_cast<int>(recvBufSize == 0 ? 57344 : recvBufSize);
    const int snd = static_cast<int>(sendBufSize == 0 ? 57344 : sendBufSize);
    sockaddr_in addr{};
    ProMakeAddr(addr, localIp, localPort);
    if (ProSetNonBlocking(sockId, FIONBIO, true) != 0 ||
        ProSetSockOpt(sockId, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof(rcv)) != 0 ||
        ProSetSockOpt(sockId, SOL_SOCKET, SO_SNDBUF, &snd, sizeof(snd)) != 0 ||
        ProSetSockOpt(sockId, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0 ||
        ProBind(sockId, &addr, false) != 0 || ProGetSockName(sockId, &m_localAddr) != 0) {
        ProCloseSockId(sockId);
        m_recvPool.Destroy();
        return false;
    }
    m_sockId = sockId;
    return true;
}

bool CProUdpTransport::AttachLocked(IProTransportObserver* observer, CProTpReactorTask* reactor) {
    if (!reactor->AddHandler(m_sockId, this, PRO_MASK_READ)) {
        return false;
    }
    observer->AddRef();
    m_observer = observer;
    m_reactor = reactor;
    return true;
}

bool CProUdpTransport::Init(IProTransportObserver* observer, CProTpReactorTask* reactor,
                            const char* localIp, uint16_t localPort, const char* remoteIp,
                            uint16_t remotePort, uint32_t recvBufSize, uint32_t sendBufSize) {
    if (observer == nullptr || reactor == nullptr) {
        return false;
    }
    const uint32_t local = TextOrAny(localIp);
    const uint32_t remote = TextOrAny(remoteIp);
    CProThreadMutexGuard guard(m_mutex);
    if (m_observer != nullptr || m_sockId != -1 || remote == PRO_NO_ADDRESS) {
        return false;
    }
    if (!OpenLocked(local, localPort, recvBufSize, sendBufSize)) {
        return false;
    }
    ProMakeAddr(m_remoteAddr, remote, remotePort);
    if (!AttachLocked(observer, reactor)) {
        ProCloseSockId(m_sockId);
        m_sockId = -1;
        m_recvPool.Destroy();
        return false;
    }
    return true;
}

void CProUdpTransport::Fini() {
    FiniUdp();
}

void CProUdpTransport::FiniUdp() {
    IProTransportObserver* observer = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_observer == nullptr || m_reactor == nullptr) {
            return;
        }
        m_reactor->CancelTimer(m_heartbeatTimerId);
        m_heartbeatTimerId = 0;
        m_reactor->RemoveHandler(m_sockId, this, PRO_MASK_READ | PRO_MASK_WRITE);
        m_writeUnregistered = true;
        m_reactor = nullptr;
        observer = m_observer;
        m_observer = nullptr;
    }
    observer->Release();
}

int CProUdpTransport::GetSockId() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_sockId;
}

const char* CProUdpTransport::GetLocalIp(char* text) const {
    CProThreadMutexGuard guard(m_mutex);
    return ProIpToText(m_localAddr.sin_addr.s_addr, text);
}

uint16_t CProUdpTransport::GetLocalPort() const {
    CProThreadMutexGuard guard(m_mutex);
    return ProNtoh16(m_localAddr.sin_port);
}

const char* CProUdpTransport::GetRemoteIp(char* text) const {
    CProThreadMutexGuard guard(m_mutex);
    return ProIpToText(m_remoteAddr.sin_addr.s_addr, text);
}

uint16_t CProUdpTransport::GetRemotePort() const {
    CProThreadMutexGuard guard(m_mutex);
    return ProNtoh16(m_remoteAddr.sin_port);
}

bool CProUdpTransport::SendData(const void* buf, size_t size, const sockaddr_in* remoteAddr,
                                size_t remoteAddrLen) {
    if (buf == nullptr || size == 0) {
        return false;
    }
    CProThreadMutexGuard guard(m_mutex);
    if (m_observer == nullptr || m_reactor == nullptr || m_sendPending) {
        return false;
    }
    if (m_writeUnregistered) {
        if (!m_reactor->AddHandler(m_sockId, this, PRO_MASK_WRITE)) {
            return false;
        }
        m_writeUnregistered = false;
    }
    const sockaddr_in* to = (remoteAddr != nullptr && remoteAddrLen == sizeof(sockaddr_in))
                                ? remoteAddr
                                : &m_remoteAddr;
    (void)ProSendTo(m_sockId, buf, size, to);
    m_sendPending = true;
    return true;
}

void CProUdpTransport::RequestOnSend() {
    CProThreadMutexGuard guard(m_mutex);
    if (m_observer == nullptr || m_reactor == nullptr) {
        return;
    }
    if (m_writeUnregistered) {
        if (!m_reactor->AddHandler(m_sockId, this, PRO_MASK_WRITE)) {
            return;
        }
        m_writeUnregistered = false;
    }
    m_onSendRequested = true;
}

void CProUdpTransport::SuspendRecv() {
    CProThreadMutexGuard guard(m_mutex);
    if (m_reactor != nullptr) {
        m_reactor->RemoveHandler(m_sockId, this, PRO_MASK_READ);
    }
}

void CProUdpTransport::ResumeRecv() {
    CProThreadMutexGuard guard(m_mutex);
    if (m_reactor != nullptr && m_observer != nullptr) {
        (void)m_reactor->AddHandler(m_sockId, this, PRO_MASK_READ);
    }
}

void CProUdpTransport::StartHeartbeat(uint32_t seconds) {
    CProThreadMutexGuard guard(m_mutex);
    if (m_reactor == nullptr || m_observer == nullptr || m_heartbeatTimerId != 0) {
        return;
    }
    const uint64_t span = static_cast<uint64_t>(seconds == 0 ? 10 : seconds) * 1000u;
    m_heartbeatTimerId = m_reactor->SetupTimer(this, span, true);
}

void CProUdpTransport::StopHeartbeat() {
    CProThreadMutexGuard guard(m_mutex);
    if (m_reactor != nullptr) {
        m_reactor->CancelTimer(m_heartbeatTimerId);
    }
    m_heartbeatTimerId = 0;
}

void CProUdpTransport::OnInput(int sockId) {
    CProThreadMutexGuard callback(m_callbackMutex);
    if (sockId == -1) {
        return;
    }
    IProTransportObserver* observer = nullptr;
    ssize_t n = 0;
    int error = 0;
    sockaddr_in from{};
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_observer == nullptr || m_reactor == nullptr || sockId != m_sockId) {
            return;
        }
        size_t idle = 0;
        uint8_t* at = m_recvPool.ContinuousIdleBuf(idle);
        if (idle == 0) {
            return;
        }
        n = ProRecvFrom(sockId, at, idle, &from);
        if (n >= 1) {
            m_recvPool.Fill(static_cast<size_t>(n));
        } else if (n < 0) {
            error = ProGetSocketError();
        }
        observer = m_observer;
        observer->AddRef();
    }
    if (n < 0 && error != EWOULDBLOCK) {
        if (m_open) {
            m_open = false;
            observer->OnClose(this, error);
        }
    } else if (n >= 1 && m_open) {
        observer->OnRecv(this, &from, sizeof(sockaddr_in));
    }
    observer->Release();
    if (!m_open) {
        Fini();
    }
}

void CProUdpTransport::OnOutput(int sockId) {
    CProThreadMutexGuard callback(m_callbackMutex);
    IProTransportObserver* observer = nullptr;
    bool notify = false;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_observer == nullptr || m_reactor == nullptr || sockId != m_sockId) {
            return;
        }
        notify = m_sendPending || m_onSendRequested;
        m_sendPending = false;
        m_onSendRequested = false;
        observer = m_observer;
        observer->AddRef();
    }
    if (notify && m_open) {
        observer->OnSend(this);
    }
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_reactor != nullptr && !m_sendPending && !m_onSendRequested && !m_writeUnregistered) {
            m_reactor->RemoveHandler(m_sockId, this, PRO_MASK_WRITE);
            m_writeUnregistered = true;
        }
    }
    observer->Release();
}

void CProUdpTransport::OnTimer(uint32_t timerId) {
    CProThreadMutexGuard callback(m_callbackMutex);
    IProTransportObserver* observer = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (timerId == 0 || timerId != m_heartbeatTimerId || m_observer == nullptr ||
            m_reactor == nullptr) {
            return;
        }
        observer = m_observer;
        observer->AddRef();
    }
    if (m_open) {
        observer->OnHeartbeat(this);
    }
    observer->Release();
}

CProMcastTransport::~CProMcastTransport() {
    Fini();
}

bool CProMcastTransport::Init(IProTransportObserver* observer, CProTpReactorTask* reactor,
                              const char* groupIp, uint16_t port, uint32_t recvBufSize,
                              uint32_t sendBufSize, const char* localIp) {
    if (observer == nullptr || reactor == nullptr || groupIp == nullptr || groupIp[0] == '\0') {
        return false;
    }
    in_addr group{};
    if (inet_pton(AF_INET, groupIp, &group) != 1) {
        return false;
    }
    const uint32_t hostOrder = ProNtoh32(group.s_addr);
    if (hostOrder < 0xE0000000u || hostOrder > 0xEFFFFFFFu) {
        return false;
    }
    const uint32_t local = TextOrAny(localIp);
    CProThreadMutexGuard guard(m_mutex);
    if (m_observer != nullptr || m_sockId != -1) {
        return false;
    }
    // Bound to the group port on any address so that group datagrams arrive;
    // the local address chooses the interface for joining and sending.
    if (!OpenLocked(INADDR_ANY, port, recvBufSize, sendBufSize)) {
        return false;
    }
    ip_mreq membership{};
    membership.imr_multiaddr = group;
    membership.imr_interface.s_addr = local;
    const int ttl = 32;
    const unsigned char loop = 0;
    in_addr iface{};
    iface.s_addr = local;
    if (ProSetSockOpt(m_sockId, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)) !=
        0) {
        ProCloseSockId(m_sockId);
        m_sockId = -1;
        m_recvPool.Destroy();
        return false;
    }
    m_joined = true;
    ProSetSockOpt(m_sockId, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl));
    ProSetSockOpt(m_sockId, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof(loop));
    ProSetSockOpt(m_sockId, IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof(iface));
    m_localAddr.sin_addr.s_addr = local;
    ProMakeAddr(m_remoteAddr, group.s_addr, port);
    if (!AttachLocked(observer, reactor)) {
        ProSetSockOpt(m_sockId, IPPROTO_IP, IP_DROP_MEMBERSHIP, &membership, sizeof(membership));
        m_joined = false;
        ProCloseSockId(m_sockId);
        m_sockId = -1;
        m_recvPool.Destroy();
        return false;
    }
    return true;
}

void CProMcastTransport::Fini() {
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_joined && m_sockId != -1) {
            ip_mreq membership{};
            membership.imr_multiaddr = m_remoteAddr.sin_addr;
            membership.imr_interface = m_localAddr.sin_addr;
            ProSetSockOpt(m_sockId, IPPROTO_IP, IP_DROP_MEMBERSHIP, &membership,
                          sizeof(membership));
            m_joined = false;
        }
    }
    FiniUdp();
}

/*
 * Carries datagrams between a non-blocking IPv4 socket and an observer, driven by a reactor's
 * readable and writable events. Both Init methods open the socket through OpenLocked, record the
 * default destination and attach to the reactor last, closing the socket again if attaching fails.
 * SendData writes straight to the socket, then refuses further sends until OnOutput has run.
 * m_mutex guards the socket and the send flags; OnInput and OnOutput take m_callbackMutex before
 * it and hold that one across observer calls, so an observer can call SendData from inside a
 * callback. The multicast variant adds group membership around the same path.
 */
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

// For a multicast object this is the second shutdown, since its own destructor has already run
// Fini, so the base Fini has to tolerate repeated calls.
CProUdpTransport::~CProUdpTransport() {
    CProTransportBase::Fini();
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
    // The chain stops at the first failure. ProGetSockName comes after the bind, so with localPort
    // 0 m_localAddr receives the port the system picked. m_sockId is still -1 here, which leaves a
    // failed object open to another Init.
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

void CProUdpTransport::CloseLocked() {
    ProCloseSockId(m_sockId);
    m_sockId = -1;
    m_recvPool.Destroy();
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
    // An object that already has an observer or a socket is refused. An unresolved remote address
    // is caught here, an unresolved local one in OpenLocked.
    if (m_observer != nullptr || m_sockId != -1 || remote == PRO_NO_ADDRESS) {
        return false;
    }
    if (!OpenLocked(local, localPort, recvBufSize, sendBufSize)) {
        return false;
    }
    ProMakeAddr(m_remoteAddr, remote, remotePort);
    if (!AttachLocked(observer, reactor)) {
        CloseLocked();
        return false;
    }
    return true;
}

bool CProUdpTransport::SendData(const void* buf, size_t size, const sockaddr_in* remoteAddr,
                                size_t remoteAddrLen) {
    if (buf == nullptr || size == 0) {
        return false;
    }
    CProThreadMutexGuard guard(m_mutex);
    // One send is allowed per writable event. Registering comes before sending, so when it fails
    // nothing has gone out and the caller may retry.
    if (m_sendPending || !RegisterWriteLocked()) {
        return false;
    }
    // An explicit destination counts only when its length is exactly sizeof(sockaddr_in); with
    // another length the datagram goes to the default destination.
    const sockaddr_in* to = (remoteAddr != nullptr && remoteAddrLen == sizeof(sockaddr_in))
                                ? remoteAddr
                                : &m_remoteAddr;
    (void)ProSendTo(m_sockId, buf, size, to);
    // Set whatever ProSendTo returned: the write registration is already in place, and OnOutput
    // clears the flag.
    m_sendPending = true;
    return true;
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
        if (!IsAttachedLocked(sockId)) {
            return;
        }
        const std::optional<ssize_t> read = ReadToRingLocked(&from, error);
        if (!read) {
            return;
        }
        n = *read;
        observer = m_observer;
        // This reference keeps the observer alive once m_mutex is released; the Release after the
        // callbacks balances it.
        observer->AddRef();
    }
    // EWOULDBLOCK matches neither branch and is ignored, as is an empty datagram (n == 0), which
    // does not mean end of stream as it would on TCP. m_open is cleared before OnClose so that the
    // close is reported once.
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
        // Called without m_mutex, because the multicast override locks it. The call is virtual, so
        // a multicast transport also leaves its group here.
        Fini();
    }
}

void CProUdpTransport::OnOutput(int sockId) {
    CProThreadMutexGuard callback(m_callbackMutex);
    IProTransportObserver* observer = nullptr;
    bool notify = false;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (!IsAttachedLocked(sockId)) {
            return;
        }
        // Both flags are cleared before OnSend, so a SendData made inside that callback is
        // accepted and sets m_sendPending anew.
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
        UnregisterWriteWhenIdleLocked();
    }
    observer->Release();
}

CProMcastTransport::~CProMcastTransport() {
    // Has to happen here: once the base destructor runs, a virtual call no longer reaches this
    // override and m_joined is gone.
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
    // Joining is the one option here whose failure ends Init; the results of the three below are
    // ignored.
    if (ProSetSockOpt(m_sockId, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)) !=
        0) {
        CloseLocked();
        return false;
    }
    m_joined = true;
    ProSetSockOpt(m_sockId, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl));
    ProSetSockOpt(m_sockId, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof(loop));
    ProSetSockOpt(m_sockId, IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof(iface));
    // The socket is bound to any address, so the interface is stored by hand. Fini rebuilds the
    // membership from this address and the group in m_remoteAddr, and both must match what was
    // joined.
    m_localAddr.sin_addr.s_addr = local;
    ProMakeAddr(m_remoteAddr, group.s_addr, port);
    if (!AttachLocked(observer, reactor)) {
        ProSetSockOpt(m_sockId, IPPROTO_IP, IP_DROP_MEMBERSHIP, &membership, sizeof(membership));
        m_joined = false;
        CloseLocked();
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
    // Runs after the block above has released m_mutex and while m_joined is false, so a second
    // Fini does not drop the membership again.
    CProUdpTransport::Fini();
}

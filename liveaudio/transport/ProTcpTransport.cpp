#include "liveaudio/transport/ProTcpTransport.h"

#include <sys/ioctl.h>

#include <cerrno>

#include "liveaudio/transport/ProReactor.h"
#include "liveaudio/transport/ProSocket.h"
#include "liveaudio/transport/ProTpReactorTask.h"

CProTcpTransport::~CProTcpTransport() {
    Fini();
    ProCloseSockId(m_sockId);
    m_recvPool.Destroy();
    m_sendPool.Clear();
}

bool CProTcpTransport::Init(IProTransportObserver* observer, CProTpReactorTask* reactor, int sockId,
                            size_t recvPoolSize) {
    if (observer == nullptr || reactor == nullptr || sockId == -1) {
        return false;
    }
    CProThreadMutexGuard guard(m_mutex);
    if (m_observer != nullptr || m_reactor != nullptr || m_sockId != -1) {
        return false;
    }
    if (!m_recvPool.Create(recvPoolSize == 0 ? PRO_TCP_RECV_POOL_SIZE : recvPoolSize)) {
        return false;
    }
    // A refused connect has no peer address: both stay zero then.
    ProGetSockName(sockId, &m_localAddr);
    ProGetPeerName(sockId, &m_remoteAddr);
    ProSetNonBlocking(sockId, FIONBIO, true);
    if (!reactor->AddHandler(sockId, this, PRO_MASK_READ)) {
        m_recvPool.Destroy();
        return false;
    }
    observer->AddRef();
    m_observer = observer;
    m_reactor = reactor;
    m_sockId = sockId;
    return true;
}

void CProTcpTransport::Fini() {
    IProTransportObserver* observer = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        observer = DetachLocked();
    }
    if (observer != nullptr) {
        observer->Release();
    }
}

IProTransportObserver* CProTcpTransport::DetachLocked() {
    if (m_observer == nullptr || m_reactor == nullptr) {
        return nullptr;
    }
    m_reactor->CancelTimer(m_heartbeatTimerId);
    m_heartbeatTimerId = 0;
    m_reactor->RemoveHandler(m_sockId, this, PRO_MASK_READ | PRO_MASK_WRITE);
    m_writeUnregistered = true;
    m_reactor = nullptr;
    IProTransportObserver* observer = m_observer;
    m_observer = nullptr;
    return observer;
}

int CProTcpTransport::GetSockId() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_sockId;
}

const char* CProTcpTransport::GetLocalIp(char* text) const {
    CProThreadMutexGuard guard(m_mutex);
    return ProIpToText(m_localAddr.sin_addr.s_addr, text);
}

uint16_t CProTcpTransport::GetLocalPort() const {
    CProThreadMutexGuard guard(m_mutex);
    return ProNtoh16(m_localAddr.sin_port);
}

const char* CProTcpTransport::GetRemoteIp(char* text) const {
    CProThreadMutexGuard guard(m_mutex);
    return ProIpToText(m_remoteAddr.sin_addr.s_addr, text);
}

uint16_t CProTcpTransport::GetRemotePort() const {
    CProThreadMutexGuard guard(m_mutex);
    return ProNtoh16(m_remoteAddr.sin_port);
}

bool CProTcpTransport::SendData(const void* buf, size_t size, const sockaddr_in* /*remoteAddr*/,
                                size_t /*remoteAddrLen*/) {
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
    if (!m_sendPool.Fill(buf, size)) {
        return false;
    }
    m_sendPending = true;
    return true;
}

void CProTcpTransport::RequestOnSend() {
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

void CProTcpTransport::SuspendRecv() {
    CProThreadMutexGuard guard(m_mutex);
    if (m_reactor != nullptr) {
        m_reactor->RemoveHandler(m_sockId, this, PRO_MASK_READ);
    }
}

void CProTcpTransport::ResumeRecv() {
    CProThreadMutexGuard guard(m_mutex);
    if (m_reactor != nullptr && m_observer != nullptr) {
        (void)m_reactor->AddHandler(m_sockId, this, PRO_MASK_READ);
    }
}

void CProTcpTransport::StartHeartbeat(uint32_t seconds) {
    CProThreadMutexGuard guard(m_mutex);
    if (m_reactor == nullptr || m_observer == nullptr || m_heartbeatTimerId != 0) {
        return;
    }
    const uint64_t span = static_cast<uint64_t>(seconds == 0 ? 10 : seconds) * 1000u;
    m_heartbeatTimerId = m_reactor->SetupTimer(this, span, true);
}

void CProTcpTransport::StopHeartbeat() {
    CProThreadMutexGuard guard(m_mutex);
    if (m_reactor != nullptr) {
        m_reactor->CancelTimer(m_heartbeatTimerId);
    }
    m_heartbeatTimerId = 0;
}

void CProTcpTransport::UnregisterWriteLocked() {
    m_reactor->RemoveHandler(m_sockId, this, PRO_MASK_WRITE);
    m_writeUnregistered = true;
}

void CProTcpTransport::OnInput(int sockId) {
    CProThreadMutexGuard callback(m_callbackMutex);
    if (sockId == -1) {
        return;
    }
    IProTransportObserver* observer = nullptr;
    IProTransportObserver* detached = nullptr;
    ssize_t n = 0;
    int error = 0;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_observer == nullptr || m_reactor == nullptr || sockId != m_sockId) {
            return;
        }
        size_t idle = 0;
        uint8_t* at = m_recvPool.ContinuousIdleBuf(idle);
        if (idle == 0) {
            return;  // ring full: the data waits in the socket
        }
        n = ProRecv(sockId, at, idle);
        if (n >= 1) {
            m_recvPool.Fill(static_cast<size_t>(n));
        } else if (n < 0) {
            error = ProGetSocketError();
        }
        observer = m_observer;
        observer->AddRef();
        if ((n == 0 || (n < 0 && error != EWOULDBLOCK)) && m_open) {
            // Detached before the close is reported: from the report on (on any
            // thread), the transport refuses to send.
            m_open = false;
            detached = DetachLocked();
        }
    }
    if (detached != nullptr) {
        observer->OnClose(this, error);  // 0: the peer closed in order
        detached->Release();
    } else if (n >= 1 && m_open) {
        observer->OnRecv(this, &m_remoteAddr, sizeof(sockaddr_in));
    }
    observer->Release();
    if (!m_open) {
        Fini();
    }
}

void CProTcpTransport::OnOutput(int sockId) {
    CProThreadMutexGuard callback(m_callbackMutex);
    if (sockId == -1) {
        return;
    }
    IProTransportObserver* observer = nullptr;
    IProTransportObserver* detached = nullptr;
    ssize_t n = 0;
    int error = 0;
    bool completed = false;
    bool requested = false;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_observer == nullptr || m_reactor == nullptr || sockId != m_sockId) {
            return;
        }
        size_t left = 0;
        const uint8_t* pending = m_sendPool.PreSend(left);
        if (pending != nullptr) {
            n = ProSend(sockId, pending, left);
            if (n >= 1) {
                m_sendPool.Flush(static_cast<size_t>(n));
                if (m_sendPool.IsFrontSent()) {
                    m_sendPool.PopFront();
                    m_sendPending = false;
                    completed = true;
                }
            } else if (n < 0) {
                error = ProGetSocketError();
            }
        } else {
            m_sendPending = false;
            if (!m_onSendRequested) {
                UnregisterWriteLocked();
            }
        }
        requested = m_onSendRequested;
        m_onSendRequested = false;
        observer = m_observer;
        observer->AddRef();
        if (n < 0 && error != EWOULDBLOCK && m_open) {
            m_open = false;  // detached before the close is reported, as in OnInput
            detached = DetachLocked();
        }
    }
    if (detached != nullptr) {
        observer->OnClose(this, error);
        detached->Release();
    }
    if (completed || requested) {
        if (m_open) {
            observer->OnSend(this);
        }
        CProThreadMutexGuard guard(m_mutex);
        if (m_reactor != nullptr && !m_sendPending && !m_onSendRequested && !m_writeUnregistered) {
            UnregisterWriteLocked();
        }
    }
    observer->Release();
    if (!m_open) {
        Fini();
    }
}

void CProTcpTransport::OnTimer(uint32_t timerId) {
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

/*
 * Holds the state the transports share and moves it between attached and detached. Attaching
 * registers the socket for read and takes a reference on the observer; detaching cancels the
 * heartbeat, removes the registrations and hands that reference back for release. Write
 * registration is switched on only while a send or a requested event needs it. The state mutex
 * guards these fields, and helpers ending in Locked expect it held. Observer callbacks run under
 * the callback mutex alone, so they can call back into the transport.
 */
#include "liveaudio/transport/ProTransportBase.h"

#include "liveaudio/transport/ProReactor.h"
#include "liveaudio/transport/ProSocket.h"
#include "liveaudio/transport/ProTpReactorTask.h"

CProTransportBase::~CProTransportBase() {
    // Fini leaves the socket open, so its number cannot pass to another socket while this object
    // still exists.
    ProCloseSockId(m_sockId);
    m_recvPool.Destroy();
}

void CProTransportBase::Fini() {
    IProTransportObserver* observer = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        observer = DetachLocked();
    }
    // Released outside the state mutex, because the last release may run an observer destructor
    // that calls back into this transport.
    if (observer != nullptr) {
        observer->Release();
    }
}

IProTransportObserver* CProTransportBase::DetachLocked() {
    // A repeated detach ends here with null, so the observer is released only once.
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

bool CProTransportBase::AttachLocked(IProTransportObserver* observer, CProTpReactorTask* reactor) {
    // Registration comes first: if it fails, no reference has been taken and nothing needs
    // undoing.
    if (!reactor->AddHandler(m_sockId, this, PRO_MASK_READ)) {
        return false;
    }
    observer->AddRef();
    m_observer = observer;
    m_reactor = reactor;
    return true;
}

bool CProTransportBase::RegisterWriteLocked() {
    if (m_observer == nullptr || m_reactor == nullptr) {
        return false;
    }
    // Already registered counts as success, so repeated send requests cost no further reactor
    // call.
    if (m_writeUnregistered) {
        if (!m_reactor->AddHandler(m_sockId, this, PRO_MASK_WRITE)) {
            return false;
        }
        m_writeUnregistered = false;
    }
    return true;
}

void CProTransportBase::UnregisterWriteLocked() {
    m_reactor->RemoveHandler(m_sockId, this, PRO_MASK_WRITE);
    m_writeUnregistered = true;
}

void CProTransportBase::UnregisterWriteWhenIdleLocked() {
    // A socket with free send space polls as writable on each pass, so staying registered with
    // nothing to send would keep waking the reactor.
    if (m_reactor != nullptr && !m_sendPending && !m_onSendRequested && !m_writeUnregistered) {
        UnregisterWriteLocked();
    }
}

bool CProTransportBase::IsAttachedLocked(int sockId) const {
    return m_observer != nullptr && m_reactor != nullptr && sockId == m_sockId;
}

std::optional<ssize_t> CProTransportBase::ReadToRingLocked(sockaddr_in* from, int& error) {
    size_t idle = 0;
    uint8_t* at = m_recvPool.ContinuousIdleBuf(idle);
    // Reading with length 0 would return 0 and look like an orderly close, so a full ring gets its
    // own result.
    if (idle == 0) {
        return std::nullopt;
    }
    const ssize_t n =
        from != nullptr ? ProRecvFrom(m_sockId, at, idle, from) : ProRecv(m_sockId, at, idle);
    if (n >= 1) {
        m_recvPool.Fill(static_cast<size_t>(n));
    } else if (n < 0) {
        // Fetched right after the failed call, before another call can overwrite it; error stays
        // unchanged for other results.
        error = ProGetSocketError();
    }
    return n;
}

int CProTransportBase::GetSockId() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_sockId;
}

const char* CProTransportBase::GetLocalIp(char* text) const {
    CProThreadMutexGuard guard(m_mutex);
    return ProIpToText(m_localAddr.sin_addr.s_addr, text);
}

uint16_t CProTransportBase::GetLocalPort() const {
    CProThreadMutexGuard guard(m_mutex);
    // The address fields are kept in network byte order and converted on the way out.
    return ProNtoh16(m_localAddr.sin_port);
}

const char* CProTransportBase::GetRemoteIp(char* text) const {
    CProThreadMutexGuard guard(m_mutex);
    return ProIpToText(m_remoteAddr.sin_addr.s_addr, text);
}

uint16_t CProTransportBase::GetRemotePort() const {
    CProThreadMutexGuard guard(m_mutex);
    return ProNtoh16(m_remoteAddr.sin_port);
}

void CProTransportBase::RequestOnSend() {
    CProThreadMutexGuard guard(m_mutex);
    // The flag is set only when the write registration stands, so a detached transport never holds
    // a request that cannot be served.
    if (RegisterWriteLocked()) {
        m_onSendRequested = true;
    }
}

void CProTransportBase::SuspendRecv() {
    CProThreadMutexGuard guard(m_mutex);
    if (m_reactor != nullptr) {
        // Write events and the heartbeat go on. If read was the only data bit, the task also drops
        // the binding, and ResumeRecv may land on another I/O reactor.
        m_reactor->RemoveHandler(m_sockId, this, PRO_MASK_READ);
    }
}

void CProTransportBase::SetRecvLowWater(size_t bytes) {
    CProThreadMutexGuard guard(m_mutex);
    if (m_sockId == -1 || GetType() != PRO_TRANS_TCP) {
        return;
    }
    // Clamped to 1..65536: 0 becomes 1 and 100000 becomes 65536.
    const int value = bytes < 1 ? 1 : bytes > 65536 ? 65536 : static_cast<int>(bytes);
    (void)setsockopt(m_sockId, SOL_SOCKET, SO_RCVLOWAT, &value, sizeof(value));
}

void CProTransportBase::ResumeRecv() {
    CProThreadMutexGuard guard(m_mutex);
    if (m_reactor != nullptr && m_observer != nullptr) {
        (void)m_reactor->AddHandler(m_sockId, this, PRO_MASK_READ);
    }
}

void CProTransportBase::StartHeartbeat(uint32_t seconds) {
    CProThreadMutexGuard guard(m_mutex);
    if (m_reactor == nullptr || m_observer == nullptr || m_heartbeatTimerId != 0) {
        return;
    }
    // Widened before multiplying: 5000000 seconds gives 5000000000 ms, which does not fit in 32
    // bits. Zero seconds gives 10000 ms.
    const uint64_t span = static_cast<uint64_t>(seconds == 0 ? 10 : seconds) * 1000u;
    m_heartbeatTimerId = m_reactor->SetupTimer(this, span, true);
}

void CProTransportBase::StopHeartbeat() {
    CProThreadMutexGuard guard(m_mutex);
    if (m_reactor != nullptr) {
        m_reactor->CancelTimer(m_heartbeatTimerId);
    }
    m_heartbeatTimerId = 0;
}

void CProTransportBase::OnTimer(uint32_t timerId) {
    CProThreadMutexGuard callback(m_callbackMutex);
    IProTransportObserver* observer = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        // Rejects a tick that was already under way when its timer was cancelled or replaced, as
        // the stored id no longer matches.
        if (timerId == 0 || timerId != m_heartbeatTimerId || m_observer == nullptr ||
            m_reactor == nullptr) {
            return;
        }
        observer = m_observer;
        // This extra reference keeps the observer alive if Fini runs during the callback, on this
        // thread or another.
        observer->AddRef();
    }
    if (m_open) {
        observer->OnHeartbeat(this);
    }
    observer->Release();
}

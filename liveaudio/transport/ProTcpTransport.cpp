/*
 * Moves bytes between one non-blocking stream socket and its observer, driven by reactor events.
 * SendData stores a block and asks for write events, OnOutput writes it out and then reports
 * OnSend, and OnInput reads into the ring and reports OnRecv. State changes under m_mutex, but the
 * observer is called with only m_callbackMutex held, so it may call SendData from a callback. End
 * of stream or a fatal error detaches first, then reports OnClose and ends in Fini.
 */
#include "liveaudio/transport/ProTcpTransport.h"

#include <sys/ioctl.h>

#include <cerrno>

#include "liveaudio/transport/ProReactor.h"
#include "liveaudio/transport/ProSocket.h"
#include "liveaudio/transport/ProTpReactorTask.h"

CProTcpTransport::~CProTcpTransport() {
    Fini();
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
    // AttachLocked is not passed the socket, so the member is set before the call and undone if it
    // fails.
    m_sockId = sockId;
    if (!AttachLocked(observer, reactor)) {
        m_sockId = -1;  // the socket stays with the caller
        m_recvPool.Destroy();
        return false;
    }
    return true;
}

bool CProTcpTransport::SendData(const void* buf, size_t size, const sockaddr_in* /*remoteAddr*/,
                                size_t /*remoteAddrLen*/) {
    if (buf == nullptr || size == 0) {
        return false;
    }
    CProThreadMutexGuard guard(m_mutex);
    // A second block is refused until OnOutput has written the first completely. Write events are
    // requested before the copy, but OnOutput needs this mutex too and cannot look at the pool in
    // between.
    if (m_sendPending || !RegisterWriteLocked()) {
        return false;
    }
    if (!m_sendPool.Fill(buf, size)) {
        return false;
    }
    m_sendPending = true;
    return true;
}

void CProTcpTransport::OnInput(int sockId) {
    // Held for the whole event, so OnInput and OnOutput never report to the observer at the same
    // time.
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
        if (!IsAttachedLocked(sockId)) {
            return;
        }
        const std::optional<ssize_t> read = ReadToRingLocked(nullptr, error);
        if (!read) {
            return;
        }
        n = *read;
        observer = m_observer;
        // Keeps the observer alive for the calls made below after m_mutex is released, even if the
        // transport is detached meanwhile.
        observer->AddRef();
        // A read of 0 closes with code 0, and -1 with ECONNRESET closes with that code; -1 with
        // EWOULDBLOCK only means there is nothing to read yet.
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
        if (!IsAttachedLocked(sockId)) {
            return;
        }
        size_t left = 0;
        const uint8_t* pending = m_sendPool.PreSend(left);
        if (pending != nullptr) {
            n = ProSend(sockId, pending, left);
            if (n >= 1) {
                // A write may be partial: if the socket takes 40000 of 65536 bytes, the block
                // stays at the front and the next write event continues with the other 25536.
                m_sendPool.Flush(static_cast<size_t>(n));
                if (m_sendPool.IsFrontSent()) {
                    m_sendPool.PopFront();
                    // Cleared before OnSend is reported, so the observer can queue its next block
                    // from inside that call.
                    m_sendPending = false;
                    completed = true;
                }
            } else if (n < 0) {
                error = ProGetSocketError();
            }
        } else {
            m_sendPending = false;
            // An idle socket is nearly always writable and poll would keep waking for it, so write
            // events are dropped here, or after the callback when an OnSend was requested.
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
        // Decided only after OnSend, which may have queued another block that still needs write
        // events.
        UnregisterWriteWhenIdleLocked();
    }
    observer->Release();
    if (!m_open) {
        Fini();
    }
}

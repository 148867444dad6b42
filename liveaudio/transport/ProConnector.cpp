/*
 * Init stores the addresses and sets two timers: the first runs StartConnect, which opens a
 * non-blocking socket and registers it, and the second bounds the whole attempt. Writability leads
 * to OnOutput, which hands the socket over, while a time-out, a readable or exception event or a
 * failed start leads to Fail. These endings and Fini all go through FinishLocked, which gives the
 * observer to the first caller only, so competing events cannot report twice. m_mutex guards the
 * shared state and is released before the observer is called.
 */
#include "liveaudio/transport/ProConnector.h"

#include <netinet/tcp.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "liveaudio/transport/ProReactor.h"
#include "liveaudio/transport/ProSocket.h"
#include "liveaudio/transport/ProTpReactorTask.h"

CProConnector::~CProConnector() {
    // Fini keeps the socket open, so it is closed afterwards, when its registration is gone; a
    // handed-over socket has already left m_sockId at -1.
    Fini();
    ProCloseSockId(m_sockId);
}

bool CProConnector::Init(IProConnectorObserver* observer, CProTpReactorTask* reactor,
                         const char* remoteIp, uint16_t remotePort, uint32_t recvBufSize,
                         uint32_t sendBufSize, uint32_t timeoutSeconds, const char* localIp) {
    if (observer == nullptr || reactor == nullptr || remoteIp == nullptr || remoteIp[0] == '\0' ||
        remotePort == 0) {
        return false;
    }
    CProThreadMutexGuard guard(m_mutex);
    if (m_observer != nullptr || m_reactor != nullptr) {
        return false;
    }
    observer->AddRef();
    m_observer = observer;
    m_reactor = reactor;
    const uint32_t local =
        (localIp == nullptr || localIp[0] == '\0') ? INADDR_ANY : ProGetIpByName(localIp);
    ProMakeAddr(m_localAddr, local, 0);
    // A name that does not resolve is not refused here: StartConnect finds PRO_NO_ADDRESS and the
    // observer gets OnConnect with -1.
    ProMakeAddr(m_remoteAddr, ProGetIpByName(remoteIp), remotePort);
    m_recvBufSize = recvBufSize == 0 ? 57344 : recvBufSize;
    m_sendBufSize = sendBufSize == 0 ? 8192 : sendBufSize;
    m_timeoutSeconds = timeoutSeconds == 0 ? 60 : timeoutSeconds;
    // The mutex is still held, so a span-0 timer that fires at once waits in OnTimer until its id
    // is stored.
    m_connectTimerId = reactor->SetupTimer(this, 0, false);
    // Widened to 64 bits first: from 4294968 seconds on, the product would overflow 32 bits.
    m_timeoutTimerId = reactor->SetupTimer(this, uint64_t{m_timeoutSeconds} * 1000u, false);
    return true;
}

void CProConnector::Fini() {
    IProConnectorObserver* observer = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        observer = FinishLocked();
    }
    if (observer != nullptr) {
        observer->Release();
    }
}

IProConnectorObserver* CProConnector::FinishLocked() {
    // Null means that another path has already finished or Init has not run; the caller then
    // reports nothing.
    if (m_observer == nullptr || m_reactor == nullptr) {
        return nullptr;
    }
    m_reactor->CancelTimer(m_connectTimerId);
    m_reactor->CancelTimer(m_timeoutTimerId);
    m_connectTimerId = 0;
    m_timeoutTimerId = 0;
    if (m_registered) {
        m_reactor->RemoveHandler(m_sockId, this, PRO_MASK_CONNECT);
        m_registered = false;
    }
    m_reactor = nullptr;
    IProConnectorObserver* observer = m_observer;
    // The member's reference passes to the caller, who must Release it after unlocking.
    m_observer = nullptr;
    return observer;
}

void CProConnector::Fail() {
    IProConnectorObserver* observer = nullptr;
    char text[16];
    uint16_t port = 0;
    {
        CProThreadMutexGuard guard(m_mutex);
        observer = FinishLocked();
        ProIpToText(m_remoteAddr.sin_addr.s_addr, text);
        port = ProNtoh16(m_remoteAddr.sin_port);
    }
    if (observer != nullptr) {
        observer->OnConnect(this, -1, text, port);
        observer->Release();
    }
}

void CProConnector::StartConnect() {
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_observer == nullptr || m_reactor == nullptr || m_sockId != -1) {
            return;
        }
        m_connectTimerId = 0;
        const int sockId = ProSocket(AF_INET, SOCK_STREAM, 0);
        if (sockId != -1) {
            m_sockId = sockId;
            const int on = 1;
            const int rcv = static_cast<int>(m_recvBufSize);
            const int snd = static_cast<int>(m_sendBufSize);
            ProSetNonBlocking(sockId, FIONBIO, true);
            ProSetSockOpt(sockId, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof(rcv));
            ProSetSockOpt(sockId, SOL_SOCKET, SO_SNDBUF, &snd, sizeof(snd));
            ProSetSockOpt(sockId, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            if (m_remoteAddr.sin_addr.s_addr != PRO_NO_ADDRESS &&
                m_localAddr.sin_addr.s_addr != PRO_NO_ADDRESS &&
                ProBind(sockId, &m_localAddr, false) == 0) {
                ProGetSockName(sockId, &m_localAddr);
                const int rc = ProConnect(sockId, &m_remoteAddr);
                // A non-blocking connect may finish at once or still be under way; both cases wait
                // for the reactor to report writability.
                if (rc == 0 || ProGetSocketError() == EWOULDBLOCK) {
                    if (m_reactor->AddHandler(sockId, this, PRO_MASK_CONNECT)) {
                        // Set under the mutex, so an event raised right after AddHandler cannot
                        // test m_registered too early.
                        m_registered = true;
                        return;  // completion comes through the reactor
                    }
                }
            }
        }
    }
    // Reached with the mutex released, because Fail locks it again and calls the observer.
    Fail();
}

void CProConnector::OnTimer(uint32_t timerId) {
    bool start = false;
    bool timeout = false;
    {
        CProThreadMutexGuard guard(m_mutex);
        // Cleared timer ids are 0, so an id of 0 would match a timer that is already finished.
        if (timerId == 0) {
            return;
        }
        start = timerId == m_connectTimerId;
        timeout = timerId == m_timeoutTimerId;
    }
    if (start) {
        StartConnect();
    } else if (timeout) {
        Fail();
    }
}

void CProConnector::OnInput(int sockId) {
    {
        CProThreadMutexGuard guard(m_mutex);
        if (sockId != m_sockId || !m_registered) {
            return;
        }
    }
    Fail();
}

void CProConnector::OnException(int sockId) {
    OnInput(sockId);
}

void CProConnector::OnOutput(int sockId) {
    IProConnectorObserver* observer = nullptr;
    char text[16];
    uint16_t port = 0;
    int handed = -1;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (sockId != m_sockId || !m_registered) {
            return;
        }
        observer = FinishLocked();
        handed = m_sockId;
        // Ownership leaves the connector here, so its destructor cannot close a socket the
        // observer now uses.
        m_sockId = -1;
        ProIpToText(m_remoteAddr.sin_addr.s_addr, text);
        port = ProNtoh16(m_remoteAddr.sin_port);
    }
    if (observer != nullptr) {
        observer->OnConnect(this, handed, text, port);
        observer->Release();
    } else {
        ProCloseSockId(handed);
    }
}

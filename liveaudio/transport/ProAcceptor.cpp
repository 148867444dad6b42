/*
 * Init builds a non-blocking listening socket and registers it with the reactor; a readable event
 * then enters OnInput, which accepts one connection and passes it to the observer. One mutex
 * guards the socket, address, observer and reactor fields, yet the observer is called and released
 * with that mutex free. Fini ends the registration and drops the observer, but the listening
 * socket stays open until destruction.
 */
#include "liveaudio/transport/ProAcceptor.h"

#include <netinet/tcp.h>
#include <sys/ioctl.h>

#include "liveaudio/transport/ProReactor.h"
#include "liveaudio/transport/ProSocket.h"
#include "liveaudio/transport/ProTpReactorTask.h"

CProAcceptor::~CProAcceptor() {
    // Deregister before closing, so the reactor is not left watching a descriptor number that the
    // system may already have reused.
    Fini();
    ProCloseSockId(m_sockId);
}

bool CProAcceptor::Init(IProAcceptorObserver* observer, CProTpReactorTask* reactor,
                        const char* localIp, uint16_t localPort, uint32_t recvBufSize,
                        uint32_t sendBufSize) {
    if (observer == nullptr || reactor == nullptr) {
        return false;
    }
    CProThreadMutexGuard guard(m_mutex);
    // Fini leaves m_sockId set, so an acceptor that was set up once cannot be set up again.
    if (m_observer != nullptr || m_reactor != nullptr || m_sockId != -1) {
        return false;
    }
    const uint32_t ip =
        (localIp == nullptr || localIp[0] == '\0') ? INADDR_ANY : ProGetIpByName(localIp);
    if (ip == PRO_NO_ADDRESS) {
        return false;
    }
    const int sockId = ProSocket(AF_INET, SOCK_STREAM, 0);
    if (sockId == -1) {
        return false;
    }
    const int on = 1;
    const int rcv = static_cast<int>(recvBufSize == 0 ? 57344 : recvBufSize);
    const int snd = static_cast<int>(sendBufSize == 0 ? 8192 : sendBufSize);
    sockaddr_in addr{};
    ProMakeAddr(addr, ip, localPort);
    // The order matters: the name is read after the bind, so a requested port 0 becomes the chosen
    // one, and registration comes last. An event that fires at once waits in OnInput for the mutex
    // held here. A failure closes the socket and stores nothing, so Init may be retried.
    if (ProSetNonBlocking(sockId, FIONBIO, true) != 0 ||
        ProSetSockOpt(sockId, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof(rcv)) != 0 ||
        ProSetSockOpt(sockId, SOL_SOCKET, SO_SNDBUF, &snd, sizeof(snd)) != 0 ||
        ProSetSockOpt(sockId, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) != 0 ||
        ProBind(sockId, &addr, true) != 0 || ProGetSockName(sockId, &addr) != 0 ||
        ProListen(sockId) != 0 || !reactor->AddHandler(sockId, this, PRO_MASK_ACCEPT)) {
        ProCloseSockId(sockId);
        return false;
    }
    observer->AddRef();
    m_sockId = sockId;
    m_localAddr = addr;
    m_observer = observer;
    m_reactor = reactor;
    return true;
}

void CProAcceptor::Fini() {
    IProAcceptorObserver* observer = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_observer == nullptr || m_reactor == nullptr) {
            return;
        }
        m_reactor->RemoveHandler(m_sockId, this, PRO_MASK_ACCEPT);
        m_reactor = nullptr;
        observer = m_observer;
        m_observer = nullptr;
    }
    observer->Release();
}

uint16_t CProAcceptor::GetLocalPort() const {
    CProThreadMutexGuard guard(m_mutex);
    return ProNtoh16(m_localAddr.sin_port);
}

void CProAcceptor::OnInput(int sockId) {
    IProAcceptorObserver* observer = nullptr;
    int accepted = -1;
    sockaddr_in remote{};
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_observer == nullptr || m_reactor == nullptr || sockId != m_sockId) {
            return;
        }
        accepted = ProAccept(sockId, &remote);
        if (accepted == -1) {
            return;  // nothing to accept, or a failure: stay registered
        }
        observer = m_observer;
        // This extra reference keeps the observer alive if Fini drops the acceptor's own before
        // the callback ends.
        observer->AddRef();
    }
    char text[16];
    observer->OnAccept(this, accepted, ProIpToText(remote.sin_addr.s_addr, text),
                       ProNtoh16(remote.sin_port));
    observer->Release();
}
